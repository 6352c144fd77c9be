/*
 * Checks script values and the value stack against a gMemory loaded from a definition file written
 * for the test. A constant has area 3 and carries its own value. A variable carries a type, an
 * area and an index, and goes to memory when it is read or written. The stack tests cover growth,
 * underflow, a save and load through TStateArchive, and hand-built damaged data. Failures are
 * compared as numeric codes through ErrorCode.
 */
#include "script/vm/script_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/variable_memory.h"
#include "tests/support/error_code.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace {

// The length is passed explicitly because stored values contain zero bytes, and a plain C string
// conversion would stop at the first of them.
std::string Bytes(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// Memory with 8 integers, 8 booleans and 8 strings in each area, all at their zero values.
class ScriptValueTest : public testing::Test {
  protected:
    // LoadDefinition gets a bare file name, so the base folder is set and the file written before
    // it runs. A failed ASSERT here is fatal, and the test body is then skipped.
    void SetUp() override {
        files_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("v.q8m", WriteMemoryDefinition(MemoryDefinitionOfSizes(8, 8, 8)));
        ASSERT_TRUE(memory_.LoadDefinition(u"v.q8m"));
    }

    // Declared first and so destroyed last: the folder outlives the file manager that points into
    // it and the memory loaded from it.
    TempFolder folder_;
    TFileManager files_;
    gMemory memory_;
};

TEST_F(ScriptValueTest, MakeScriptValueChoosesTheKindByAreaAndType) {
    // Types are 0 integer, 1 boolean and 2 string; area 3 means a constant. Wanted and given
    // values differ just for {1, 3}, which comes back as {0, 3}.
    struct Case {
        int32_t type, area;
        int32_t wantType, wantArea;
    };
    const Case cases[] = {
        {0, 3, 0, 3}, {1, 3, 0, 3},  // no boolean constant: an integer 0
        {2, 3, 2, 3}, {0, 0, 0, 0}, {1, 1, 1, 1},
        {2, 2, 2, 2}, {0, 9, 0, 9},  // a variable's area is not checked until it is used
    };
    for (const Case& c : cases) {
        auto value = MakeScriptValue(&memory_, c.type, c.area, 5);
        EXPECT_EQ(value->Type(), c.wantType) << c.type << "," << c.area;
        EXPECT_EQ(value->Area(), c.wantArea) << c.type << "," << c.area;
        // The index 5 passed above must not leak into a constant: an integer constant reads 0 and
        // a string constant reads empty.
        if (c.area == 3 && c.wantType == 0) {
            EXPECT_EQ(value->GetInt(), 0);
        } else if (c.area == 3) {
            EXPECT_EQ(value->GetString(), u"");
        } else {
            // The static_cast has no run-time check; it relies on a value outside area 3 being a
            // TVariableValue.
            EXPECT_EQ(static_cast<TVariableValue*>(value.get())->Index(), 5);
        }
    }
    // A bad type is refused at creation, even with the constant area, while a bad area is refused
    // at access: area 9 builds a value whose GetInt then raises 0x1012.
    EXPECT_EQ(ErrorCode([&] { MakeScriptValue(&memory_, 3, 0, 0); }), 0x100A);
    EXPECT_EQ(ErrorCode([&] { MakeScriptValue(&memory_, -1, 3, 0); }), 0x100A);
    EXPECT_EQ(ErrorCode([&] { MakeScriptValue(&memory_, 0, 9, 0)->GetInt(); }), 0x1012);
}

TEST_F(ScriptValueTest, StoredFormsUseTheCompactInt) {
    // The bytes are type, area, then the payload. An integer takes one byte if it fits, otherwise
    // 0x80 and four little-endian bytes: 200 becomes 80 C8 00 00 00. The short form still holds
    // -126 (0x82), but -127 already needs the long one. An empty string is a four-byte zero count.
    struct Case {
        std::function<std::unique_ptr<TScriptValue>()> make;
        std::string bytes;
    };
    const Case cases[] = {
        {[&] { return MakeScriptValue(&memory_, 1, 3, 0); }, std::string("\x00\x03\x00", 3)},
        {[] { return std::make_unique<TIntConstant>(200); }, std::string("\x00\x03\x80\xC8\x00\x00\x00", 7)},
        {[] { return std::make_unique<TIntConstant>(-126); }, std::string("\x00\x03\x82", 3)},
        {[] { return std::make_unique<TIntConstant>(-127); }, std::string("\x00\x03\x80\x81\xFF\xFF\xFF", 7)},
        {[&] { return MakeScriptValue(&memory_, 1, 2, 127); }, std::string("\x01\x02\x7F", 3)},
        {[] { return std::make_unique<TStringConstant>(u""); }, std::string("\x02\x03\x00\x00\x00\x00", 6)},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        // The first flag selects the direction: true stores, false loads.
        TStateArchive archive(&stream, true, false);
        c.make()->Store(archive);
        EXPECT_EQ(Bytes(stream), c.bytes);
    }
}

TEST_F(ScriptValueTest, EachKindRefusesWhatItCannotDo) {
    // These objects must outlive the cases below, whose lambdas capture them by reference.
    TIntConstant intConstant(4);
    TStringConstant stringConstant(u"s");
    TIntVariable intVariable(&memory_, 0, 1);
    TBoolVariable boolVariable(&memory_, 0, 1);
    TStringVariable stringVariable(&memory_, 0, 1);
    struct Case {
        const char* what;
        std::function<void()> action;
        int32_t code;
    };
    // The code tells which kind refused: 0x1004 from constants, for a wrong type and for a write
    // alike, 0x1006 from integer and boolean variables asked for text, 0x1003 from string
    // variables asked for a number.
    const Case cases[] = {
        {"int constant GetString", [&] { intConstant.GetString(); }, 0x1004},
        {"int constant Subscript", [&] { intConstant.Subscript(1); }, 0x1004},
        {"int constant SetString", [&] { intConstant.SetString(u"x"); }, 0x1004},
        {"int constant SetInt", [&] { intConstant.SetInt(1); }, 0x1004},
        {"string constant GetInt", [&] { stringConstant.GetInt(); }, 0x1004},
        {"string constant Subscript", [&] { stringConstant.Subscript(1); }, 0x1004},
        {"string constant SetString", [&] { stringConstant.SetString(u"x"); }, 0x1004},
        {"string constant SetInt", [&] { stringConstant.SetInt(1); }, 0x1004},
        {"int variable GetString", [&] { intVariable.GetString(); }, 0x1006},
        {"int variable SetString", [&] { intVariable.SetString(u"x"); }, 0x1006},
        {"bool variable GetString", [&] { boolVariable.GetString(); }, 0x1006},
        {"bool variable SetString", [&] { boolVariable.SetString(u"x"); }, 0x1006},
        {"string variable GetInt", [&] { stringVariable.GetInt(); }, 0x1003},
        {"string variable SetInt", [&] { stringVariable.SetInt(1); }, 0x1003},
        {"variable without memory", [] { TIntVariable(nullptr, 0, 0).GetInt(); }, 0x100A},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorCode(c.action), c.code) << c.what;
    // The refused writes above must have left both constants unchanged.
    EXPECT_EQ(intConstant.GetInt(), 4);
    EXPECT_EQ(stringConstant.GetString(), u"s");
}

TEST_F(ScriptValueTest, VariablesReadAndWriteMemoryWhenAsked) {
    TIntVariable counter(&memory_, 0, 10);
    // Subscript moves the index of the object itself and returns that same object, so steps add
    // up: 10 + 3 = 13, then 13 - 8 = 5.
    EXPECT_EQ(counter.Subscript(3), &counter);
    EXPECT_EQ(counter.Index(), 13);
    counter.Subscript(-8);
    EXPECT_EQ(counter.SetInt(-41), -41);
    TIntVariable other(&memory_, 0, 5);
    EXPECT_EQ(other.GetInt(), -41);  // no copy: a write through one reference shows in the other
    EXPECT_EQ(memory_.GetInt(0, 5), -41);

    TBoolVariable flag(&memory_, 1, 2);
    // SetInt returns the number it was given, not what was stored: memory keeps a plain true, so
    // the next GetInt gives 1 rather than 7.
    EXPECT_EQ(flag.SetInt(7), 7);
    EXPECT_TRUE(memory_.GetBool(1, 2));
    EXPECT_EQ(flag.GetInt(), 1);
    flag.SetInt(0);
    EXPECT_EQ(flag.GetInt(), 0);

    TStringVariable text(&memory_, 2, 7);
    text.SetString(u"\u540D\u524D");
    EXPECT_EQ(memory_.GetString(2, 7), u"\u540D\u524D");
    EXPECT_EQ(text.GetString(), u"\u540D\u524D");
    // Index 7 + 1 = 8 is out of range, yet Subscript does not complain; the error comes from the
    // read that follows.
    text.Subscript(1);
    EXPECT_EQ(ErrorCode([&] { text.GetString(); }), 0x1012);  // past the 8 strings: memory's check
}

TEST_F(ScriptValueTest, StackGrowsByHalfAndNeverShrinks) {
    ValueStack stack(&memory_);
    EXPECT_EQ(stack.Capacity(), 0u);
    std::vector<size_t> capacities;
    for (int i = 0; i < 7; ++i) {
        stack.PushInt(i);
        capacities.push_back(stack.Capacity());
    }
    // A full stack grows by half its capacity, rounded down, but by at least one slot: 0 to 1, 1
    // to 2, 2 to 3, 3 to 4, 4 to 6, 6 to 9. The sixth push still fits into 6.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 3, 4, 6, 6, 9}));
    // Drop discards the 6, Pop hands out the 5, and Top shows the 4 without removing it, which
    // leaves five values in nine slots.
    stack.Drop();
    EXPECT_EQ(stack.Pop()->GetInt(), 5);
    EXPECT_EQ(stack.Top()->GetInt(), 4);
    EXPECT_EQ(stack.Size(), 5u);
    EXPECT_EQ(stack.Capacity(), 9u);
}

TEST_F(ScriptValueTest, EmptyStackPopGivesZeroAndNotesTheUnderflow) {
    ValueStack stack(&memory_);
    EXPECT_EQ(stack.Top(), nullptr);
    // Drop on an empty stack does nothing and leaves no note; Pop is the call that records an
    // underflow.
    stack.Drop();
    EXPECT_FALSE(stack.TakeUnderflow());
    auto value = stack.Pop();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Type(), 0);
    EXPECT_EQ(value->Area(), 3);
    EXPECT_EQ(value->GetInt(), 0);
    // Reading the note also clears it, so the second call returns false.
    EXPECT_TRUE(stack.TakeUnderflow());
    EXPECT_FALSE(stack.TakeUnderflow());
    // The popped value is the caller's: it can go back on the stack.
    stack.PushValue(std::move(value));
    EXPECT_EQ(stack.Size(), 1u);
}

TEST_F(ScriptValueTest, StackSaveAndLoadKeepKindsValuesAndReferences) {
    ValueStack stack(&memory_);
    stack.PushInt(200);
    stack.PushString(u"\u3042\u3044");
    stack.PushVariable(1, 2, 4);
    // Top gives access to the element in place, so the saved index is 4 + 2 = 6.
    stack.Top()->Subscript(2);
    TMemoryStream stream;
    {
        // The inner scope ends the storing archive before the stream is rewound and read.
        TStateArchive out(&stream, true, false);
        stack.Serialize(out);
    }
    stream.Seek(0, kSeekBegin);
    ValueStack loaded(&memory_);
    TStateArchive in(&stream, false, false);
    loaded.Serialize(in);

    ASSERT_EQ(loaded.Size(), 3u);
    EXPECT_EQ(loaded.Capacity(), 3u);
    // Peek counts down from the top, so 2 is the first value pushed. A dynamic_cast to the wrong
    // kind gives null, which the ASSERT below catches before the pointers are used.
    auto* bottom = dynamic_cast<TIntConstant*>(loaded.Peek(2));
    auto* middle = dynamic_cast<TStringConstant*>(loaded.Peek(1));
    auto* top = dynamic_cast<TStringVariable*>(loaded.Peek(0));
    ASSERT_TRUE(bottom && middle && top);
    EXPECT_EQ(bottom->GetInt(), 200);
    EXPECT_EQ(middle->GetString(), u"\u3042\u3044");
    EXPECT_EQ(top->Area(), 1);
    EXPECT_EQ(top->Index(), 6);
    // The stored form holds no memory pointer; a loaded variable is bound to the memory of the
    // stack that loads it.
    EXPECT_EQ(top->Memory(), &memory_);
    memory_.SetString(1, 6, u"seen");
    EXPECT_EQ(top->GetString(), u"seen");
}

// The start of a "ValueStack" section written by hand: capacity, size, then raw value bytes; the
// data end there, without the closing marker, as in a cut-off save.
std::string StackSection(int32_t capacity, int32_t size, const std::string& values) {
    // Size and value bytes are independent arguments, so a case can claim more values than it
    // supplies.
    TMemoryStream stream;
    TStateArchive out(&stream, true, false);
    out.Marker(u"ValueStack");
    out.WriteInt(capacity);
    out.WriteInt(size);
    out.WriteBytes(values.data(), values.size());
    return Bytes(stream);
}

int32_t LoadError(ValueStack& stack, const std::string& bytes) {
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TStateArchive in(&stream, false, false);
    return ErrorCode([&] { stack.Serialize(in); });
}

TEST_F(ScriptValueTest, DamagedStacksFailTheLoad) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
    };
    // The codes separate a bad area (0x1012), a bad type (0x100A) and counts that the data cannot
    // back (0x100C). MakeScriptValue accepts a bad area, but a load refuses it straight away.
    const Case cases[] = {
        {"variable in area 7", StackSection(1, 1, std::string("\x00\x07\x05", 3)), 0x1012},
        {"variable in area 255", StackSection(1, 1, std::string("\x02\xFF\x05", 3)), 0x1012},
        {"type 3", StackSection(1, 1, std::string("\x03\x00\x05", 3)), 0x100A},
        {"negative size", StackSection(1, -1, ""), 0x100C},
        {"size past the data", StackSection(4, 3, std::string("\x00\x03\x01", 3)), 0x100C},
        {"huge capacity on a short archive", StackSection(0x7FFFFFFF, 2, std::string("\x00\x03\x01", 3)),
         0x100C},
    };
    for (const Case& c : cases) {
        // A fresh stack per case, so slots reserved by an earlier load cannot blur the
        // ReservedSlots check.
        ValueStack stack(&memory_);
        EXPECT_EQ(LoadError(stack, c.bytes), c.code) << c.what;
        EXPECT_LT(stack.ReservedSlots(), 64u) << c.what;  // nothing set aside beyond the data
    }
}

}  // namespace

/*
 * Checks gMemory from loading a definition file through access by index and by name to system
 * variables and saving. Tests fill a MemoryDefinition, turn it into bytes with
 * WriteMemoryDefinition and load those through the fixture. Negative indices lead to system
 * variables, which are answered by a TSystemVariableSource, here a fake one. The saving tests
 * write the game section (area 0) and the common section (area 1) through an archive and read them
 * back into memories of equal or different sizes. Loading a definition reports failure by
 * returning false, while element access and archive reads raise codes.
 */
#include "script/vm/variable_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "tests/support/error_code.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace {

class VariableMemoryTest : public testing::Test {
  protected:
    void SetUp() override { files_.SetBaseFolder(folder_.Win()); }
    // Each call overwrites the same file and loads into the same memory_, so a test can load
    // several definitions in turn and see what a later load leaves of an earlier one.
    bool Load(const std::string& bytes) {
        folder_.WriteHost("main.q8m", bytes);
        return memory_.LoadDefinition(u"main.q8m");
    }

    // Declared first and so destroyed last, after the file manager and the memory that use the
    // folder.
    TempFolder folder_;
    TFileManager files_;
    gMemory memory_;
};

TEST_F(VariableMemoryTest, RunsFillElementsFromZeroAndDropWhatDoesNotFit) {
    MemoryDefinition d;
    // Sizes, runs and names are indexed by area first, then by type: integer, boolean, string.
    d.sizes[0] = {5, 3, 4};
    // A positive count repeats the one value after it; a negative count is followed by that many
    // literal values. So 3, 7 gives 7 7 7, and -2, 1, 2 gives 1 2, which fills the five integers.
    d.runs[0][0] = {3, 7, -2, 1, 2};
    // Booleans are packed in words, lowest bit first: 5 is binary 101, so flags 0 and 2 are set.
    // Three declared flags plus 8 spare ones make 11.
    d.runs[0][1] = {1, 5};                               // one word applied once: flags 0 and 2 of 11 stored
    d.runs[0][2] = {2, u"twice", -3, u"a", u"b", u"c"};  // the last one does not fit
    d.sizes[1] = {2, 0, 0};
    // Just 10 and 11 fit into the two integers. The surplus 12 and 13 and the later 99 must be
    // read past without overwriting anything.
    d.runs[1][0] = {-4, 10, 11, 12, 13, 1, 99};  // literal run longer than the room, then a run past it
    d.sizes[2] = {0, 3, 0};
    d.runs[2][1] = {1, static_cast<int32_t>(0xFFFFF805u)};  // bits 11-31 fall past the 11 flags
    ASSERT_TRUE(Load(WriteMemoryDefinition(d)));

    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(memory_.GetInt(0, i), (std::array{7, 7, 7, 1, 2})[i]) << i;
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(memory_.GetBool(0, i), i == 0 || i == 2) << i;
    EXPECT_EQ(memory_.GetString(0, 0), u"twice");
    EXPECT_EQ(memory_.GetString(0, 1), u"twice");
    EXPECT_EQ(memory_.GetString(0, 2), u"a");
    EXPECT_EQ(memory_.GetString(0, 3), u"b");
    EXPECT_EQ(memory_.GetInt(1, 0), 10);
    EXPECT_EQ(memory_.GetInt(1, 1), 11);
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(memory_.GetBool(2, i), i == 0 || i == 2) << i;
}

TEST_F(VariableMemoryTest, NamesKeepFileOrderAndTheSystemVariablesFollow) {
    MemoryDefinition d;
    d.sizes[0][0] = 4;
    // A name record is index, name, element count. A plain variable has count 0, while items is an
    // array of 3 starting at index 1.
    d.names[0][0] = {{0, u"gold", 0}, {1, u"items", 3}, {3, u"gold", 0}};
    d.sizes[1][2] = 1;
    d.names[1][2] = {{0, u"\u540D\u524D", 0}};
    ASSERT_TRUE(Load(WriteMemoryDefinition(d)));

    const TVarNameEntry* gold = memory_.FindEntry(0, 0, u"gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->Index, 0) << "a name declared twice resolves to its first record";
    const TVarNameEntry* items = memory_.FindEntry(0, 0, u"items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Count, 3);
    // FindEntry takes the type before the area, the reverse of the definition's arrays:
    // names[1][2] is looked up as (2, 1).
    EXPECT_NE(memory_.FindEntry(2, 1, u"\u540D\u524D"), nullptr);
    EXPECT_EQ(memory_.FindEntry(0, 1, u"gold"), nullptr);

    // The definition declares no such name; loading adds the system variables itself, with
    // negative indices.
    const TVarNameEntry* result = memory_.FindEntry(0, 0, u"$RESULT");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Index, -1);
    const TVarNameEntry* exist = memory_.FindEntry(1, 0, u"$THREAD.EXIST");
    ASSERT_NE(exist, nullptr);
    EXPECT_EQ(exist->Count, 256);
    // The base of a block of 256 elements: slot k has index -11260 + k, so slot 5 is -11255.
    EXPECT_EQ(exist->Index, -11260);
    EXPECT_NE(memory_.FindEntry(0, 1, u"@RAND"), nullptr);
    EXPECT_NE(memory_.FindEntry(2, 0, u"$BGM.NAME"), nullptr);
}

TEST_F(VariableMemoryTest, ResetRestoresTheGameAreaOnly) {
    MemoryDefinition d;
    d.sizes[0] = {1, 1, 1};
    d.sizes[1] = {1, 0, 0};
    // The definition gives initial values for the integer and the string but none for the boolean,
    // so Reset must bring back 42, "start" and plain false.
    d.runs[0][0] = {1, 42};
    d.runs[0][2] = {1, u"start"};
    ASSERT_TRUE(Load(WriteMemoryDefinition(d)));

    memory_.SetInt(0, 0, 5);
    memory_.SetBool(0, 0, true);
    memory_.SetString(0, 0, u"changed");
    memory_.SetInt(1, 0, 9);
    memory_.Reset();
    EXPECT_EQ(memory_.GetInt(0, 0), 42);
    EXPECT_FALSE(memory_.GetBool(0, 0));
    EXPECT_EQ(memory_.GetString(0, 0), u"start");
    // Area 1 is outside the reset and keeps the 9 written above.
    EXPECT_EQ(memory_.GetInt(1, 0), 9);

    // Clear goes further than Reset: the names go, system ones included, and so do the elements,
    // so even index 0 is out of range.
    memory_.Clear();
    EXPECT_EQ(memory_.FindEntry(0, 0, u"$RESULT"), nullptr);
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(0, 0); }), 0x1012);
}

TEST_F(VariableMemoryTest, ElementAccessChecksAreaAndIndex) {
    MemoryDefinition d;
    d.sizes[0] = {10, 10, 1};
    ASSERT_TRUE(Load(WriteMemoryDefinition(d)));

    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(0, 9); }), 0);
    // With ten integers, index 9 is the last valid one. Ten booleans reach up to index 17 because
    // of the 8 spare flags.
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(0, 10); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.SetBool(0, 17, true); }), 0) << "booleans keep 8 flags more";
    EXPECT_EQ(ErrorCode([&] { memory_.GetBool(0, 18); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.GetString(0, gMemory::kNotFound); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(3, 0); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.SetString(-1, 0, u"x"); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.SetInt(TVarRef{}, 1); }), 0x1012) << "the not-found reference";
    // A negative index other than kNotFound is taken as a system variable, so an unknown one
    // raises 0x1005 instead of the range error 0x1012.
    EXPECT_EQ(ErrorCode([&] { memory_.SetInt(0, -10001, 1); }), 0x1005);
}

TEST_F(VariableMemoryTest, RefusesMissingWrongAndTruncatedFiles) {
    EXPECT_FALSE(memory_.LoadDefinition(u"absent.q8m"));

    MemoryDefinition d;
    // Something is present in the names and in the runs of each type, so the cuts below fall
    // inside different kinds of records.
    d.sizes[0] = {2, 1, 1};
    d.names[0][0] = {{0, u"x", 0}};
    d.runs[0][0] = {-2, 1, 2};
    d.runs[0][1] = {1, 1};
    d.runs[0][2] = {1, u"s"};
    const std::string full = WriteMemoryDefinition(d);
    // The full file has to load first; otherwise the refusals below could come from the definition
    // itself and not from the changed signature or the cut.
    ASSERT_TRUE(Load(full));

    for (const char* magic : {"Q8CD0461", "Q8MM0451", "Q8MM0462"}) {
        // Just the signature differs from the definition that has loaded above.
        MemoryDefinition wrong = d;
        wrong.signature = magic;
        EXPECT_FALSE(Load(WriteMemoryDefinition(wrong))) << magic;
    }
    // Every cut, from the header to the last run terminator, is refused and leaves nothing behind.
    for (size_t length = 0; length < full.size(); ++length) {
        EXPECT_FALSE(Load(full.substr(0, length))) << length;
        EXPECT_EQ(memory_.FindEntry(0, 0, u"x"), nullptr) << length;
    }
}

TEST_F(VariableMemoryTest, RefusesSizesNoMemoryCouldHold) {
    MemoryDefinition d;
    // Both bad sizes must come back as a plain false. Load is not wrapped in ErrorCode here, so an
    // exception would fail the test.
    d.sizes[2][2] = 0x7FFFFFFF;
    EXPECT_FALSE(Load(WriteMemoryDefinition(d)));
    MemoryDefinition negative;
    negative.sizes[0][0] = -1;
    EXPECT_FALSE(Load(WriteMemoryDefinition(negative)));
    // A name count beyond what the file holds.
    MemoryDefinition names;
    std::string bytes = WriteMemoryDefinition(names);
    // Offset of the first name count in a definition without names. Setting its fourth byte, the
    // highest in little-endian order, to 0x10 turns 0 into 0x10000000, about 268 million names.
    const size_t firstNameCount = names.signature.size() + names.header.size() + 1 + 4;
    bytes[firstNameCount + 3] = '\x10';
    EXPECT_FALSE(Load(bytes));
}

// ---- names ----

TEST_F(VariableMemoryTest, LookupsByNameTakeTheLowestAreaAndIgnoreUndeclaredNames) {
    // Two names are declared twice on purpose: gold as an integer in areas 0 and 1, mix as a
    // string in area 0 and as an integer in area 2. The first shows the order of areas, the second
    // that type comes before area.
    MemoryDefinition d;
    d.sizes[0] = {5, 1, 1};
    d.names[0][0] = {{1, u"gold", 0}, {2, u"items", 3}};
    d.names[0][2] = {{0, u"mix", 0}};
    d.sizes[1] = {1, 0, 0};
    d.names[1][0] = {{0, u"gold", 0}};
    d.sizes[2] = {1, 0, 0};
    d.names[2][0] = {{0, u"mix", 0}};
    // Five literals for area 0: gold at index 1 gets 10, and items, starting at index 2, gets 20,
    // 21, 22.
    d.runs[0][0] = {-5, 0, 10, 20, 21, 22};
    d.runs[1][0] = {1, 99};
    ASSERT_TRUE(Load(WriteMemoryDefinition(d)));

    const TVarRef gold = memory_.FindInt(u"gold");
    EXPECT_EQ(gold.Area, 0);
    EXPECT_EQ(gold.Index, 1);
    EXPECT_EQ(memory_.GetInt(u"gold", 0), 10);
    // A write by name goes to the same element that a read by name finds, so area 0 changes and
    // area 1 keeps its 99.
    memory_.SetInt(u"gold", 11);
    EXPECT_EQ(memory_.GetInt(0, 1), 11);
    EXPECT_EQ(memory_.GetInt(1, 0), 99) << "the common area's gold is shadowed";
    EXPECT_EQ(memory_.IntIndex(1, u"gold"), 0);
    // gold exists just as an integer, so the boolean lookup misses although the name is known.
    EXPECT_EQ(memory_.BoolIndex(0, u"gold"), gMemory::kNotFound);

    // The subscript is added to the index in the name record: 2 + 2 = 4, the last integer of the
    // area.
    memory_.SetInt(u"items", 2, 9);
    EXPECT_EQ(memory_.GetInt(0, 4), 9);
    EXPECT_EQ(memory_.GetInt(TVarRef{0, 2}.Offset(1)), 21);
    // 2 + INT_MAX does not fit in 32 bits. Wrapped, it would be negative and land among the system
    // indices, so the expected code is the range error 0x1012 and not 0x1005.
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(u"items", INT_MAX); }), 0x1012) << "no wrap onto other indices";

    // Types integer, boolean, string in turn, each over all areas.
    const TVarNameEntry* mix = memory_.FindEntry(u"mix");
    ASSERT_NE(mix, nullptr);
    // The integer in area 2 wins over the string in area 0, since all areas are searched for one
    // type before the next type is tried.
    EXPECT_EQ(mix->Type, 0);
    EXPECT_EQ(mix->Area, 2);
    ASSERT_NE(memory_.FindEntry(2, u"mix"), nullptr);
    EXPECT_EQ(memory_.FindEntry(2, u"mix")->Area, 0);
    EXPECT_EQ(memory_.FindInt(u"$RESULT").Index, -1);

    // A miss is returned as a reference with area -1 and index kNotFound, not as an error.
    const TVarRef none = memory_.FindBool(u"nothing");
    EXPECT_EQ(none.Area, -1);
    EXPECT_EQ(none.Index, gMemory::kNotFound);
    // Access by an unknown name is forgiving: reads give zero, false or an empty string, and
    // writes are dropped. Using a not-found reference directly raises 0x1012 instead.
    EXPECT_EQ(memory_.GetInt(u"nothing", 0), 0);
    EXPECT_FALSE(memory_.GetBool(u"nothing", 0));
    EXPECT_EQ(memory_.GetString(u"nothing", 0), u"");
    EXPECT_EQ(ErrorCode([&] {
                  memory_.SetInt(u"nothing", 5);
                  memory_.SetBool(u"nothing", 1, true);
                  memory_.SetString(u"nothing", u"x");
              }),
              0);
    // The dropped writes must not have landed on element 0 of the first area.
    EXPECT_EQ(memory_.GetInt(0, 0), 0);
    EXPECT_FALSE(memory_.GetBool(0, 0));
    EXPECT_EQ(memory_.GetString(0, 0), u"");
}

// ---- system variables ----

std::u16string Numbered(std::u16string_view prefix, int32_t k) {
    // The digits from std::to_string are plain ASCII, so widening them one by one gives valid
    // UTF-16: prefix "se" with 255 becomes "se255".
    std::u16string out(prefix);
    for (char c : std::to_string(k)) out += static_cast<char16_t>(c);
    return out;
}

// Distinct answers for every getter, so a variable wired to the wrong one reads wrong.
class FakeSource : public TSystemVariableSource {
  public:
    int32_t Result() override { return result; }
    void SetResult(int32_t value) override { result = value; }
    int32_t Select() override { return select; }
    void SetSelect(int32_t value) override { select = value; }
    // Counts its calls so that a test can prove that a read takes exactly one new number.
    uint32_t NextRandom() override {
        ++draws;
        return random;
    }
    uint32_t ClockMs() override { return 1234; }
    uint32_t PadState() override { return 0x10000010; }
    int32_t MouseX() override { return 320; }
    int32_t MouseY() override { return 240; }
    int32_t ThreadCount() override { return 3; }
    // True for one slot in the middle and for the last of the 256, so an index that is off by one
    // reads false.
    bool ThreadExists(int32_t slot) override { return slot == 5 || slot == 255; }
    int32_t PenX() override { return 40; }
    int32_t PenY() override { return 50; }
    int32_t FontSize() override { return 24; }
    int32_t FrameNo() override { return 2; }
    bool MenuComplete() override { return true; }
    bool ImageShown(int32_t flag) override { return flag == 32767; }
    bool SePlaying(int32_t channel) override { return channel == 255; }
    bool VoicePlaying() override { return false; }
    bool BgmPlaying() override { return true; }
    std::u16string ScriptName() override { return u"main.q8"; }
    // The channel number is part of the answer, which shows whether the subscript reached the
    // source unchanged.
    std::u16string SeName(int32_t channel) override { return Numbered(u"se", channel); }
    std::u16string VoiceName() override { return u"v01"; }
    std::u16string BgmName() override { return u"bgm01"; }

    int32_t result = 11;
    int32_t select = 12;
    // As a signed number this is -10, and @RAND is expected to read it as 10.
    uint32_t random = 0xFFFFFFF6u;
    int draws = 0;
};

class SystemVariableTest : public VariableMemoryTest {
  protected:
    void SetUp() override {
        // The base SetUp sets the folder from which the definition is then loaded. That definition
        // is empty, so the names found in these tests are the system ones.
        VariableMemoryTest::SetUp();
        ASSERT_TRUE(Load(WriteMemoryDefinition(MemoryDefinition{})));
        memory_.SetSystemSource(&source_);
    }
    FakeSource source_;
};

TEST_F(SystemVariableTest, EveryVariableReadsItsSourceAndOnlyResultAndSelectTakeWrites) {
    struct Case {
        std::u16string name;
        int type;  // 0 integer, 1 boolean, 2 string
        int32_t subscript;
        int32_t value;  // integers and booleans
        std::u16string text;
    };
    const Case cases[] = {
        {u"@RAND", 0, 0, 10, {}},
        {u"@TIMER", 0, 0, 1234, {}},
        {u"@PAD", 0, 0, 0x10000010, {}},
        {u"@MOUSE.X", 0, 0, 320, {}},
        {u"@MOUSE.Y", 0, 0, 240, {}},
        {u"$RESULT", 0, 0, 11, {}},
        {u"$SELECT", 0, 0, 12, {}},
        {u"$THREAD.NUM", 0, 0, 3, {}},
        {u"$X", 0, 0, 40, {}},
        {u"$Y", 0, 0, 50, {}},
        {u"$SIZE", 0, 0, 24, {}},
        {u"$FRAME", 0, 0, 2, {}},
        {u"$MENU.COMPLETE", 1, 0, 1, {}},
        {u"$THREAD.EXIST", 1, 5, 1, {}},
        {u"$THREAD.EXIST", 1, 4, 0, {}},
        {u"$THREAD.EXIST", 1, 255, 1, {}},
        {u"$IMGDISP", 1, 32767, 1, {}},
        {u"$IMGDISP", 1, 0, 0, {}},
        {u"$SE.PLAYING", 1, 255, 1, {}},
        {u"$SE.PLAYING", 1, 0, 0, {}},
        {u"$VOICE.PLAYING", 1, 0, 0, {}},
        {u"$BGM.PLAYING", 1, 0, 1, {}},
        {u"$SCRIPT", 2, 0, 0, u"main.q8"},
        {u"$SE.NAME", 2, 0, 0, u"se0"},
        {u"$SE.NAME", 2, 255, 0, u"se255"},
        {u"$VOICE.NAME", 2, 0, 0, u"v01"},
        {u"$BGM.NAME", 2, 0, 0, u"bgm01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.name.begin(), c.name.end()) << "[" << c.subscript << "]");
        // These two names are the writable ones; for the others a write has to raise 0x1005.
        const bool writable = c.name == u"$RESULT" || c.name == u"$SELECT";
        switch (c.type) {
            case 0:
                // The read comes before the write, because a successful write changes the answer
                // of the source.
                EXPECT_EQ(memory_.GetInt(c.name, c.subscript), c.value);
                EXPECT_EQ(ErrorCode([&] { memory_.SetInt(c.name, c.subscript, 77); }), writable ? 0 : 0x1005);
                if (writable) {
                    EXPECT_EQ(memory_.GetInt(c.name, c.subscript), 77);
                }
                break;
            case 1:
                // The table keeps booleans as 0 or 1 in the integer column.
                EXPECT_EQ(memory_.GetBool(c.name, c.subscript), c.value != 0);
                EXPECT_EQ(ErrorCode([&] { memory_.SetBool(c.name, c.subscript, true); }), 0x1005);
                break;
            default:
                EXPECT_EQ(memory_.GetString(c.name, c.subscript), c.text);
                EXPECT_EQ(ErrorCode([&] { memory_.SetString(c.name, c.subscript, u"x"); }), 0x1005);
        }
    }
    // The written values are in the source itself, so they were passed on and not just kept in
    // memory.
    EXPECT_EQ(source_.result, 77);
    EXPECT_EQ(source_.select, 77);
}

TEST_F(SystemVariableTest, IndicesOutsideTheTableOfTheirTypeRaiseAndTheAreaIsIgnored) {
    // The named cases use the first subscript past each block, for example 256 for the 256
    // threads. The numeric ones use a system index with the getter of another type, an unknown
    // index, or an index that is not negative at all.
    const std::function<void()> refused[] = {
        [&] { memory_.GetBool(u"$THREAD.EXIST", 256); },
        [&] { memory_.GetBool(u"$IMGDISP", 32768); },
        [&] { memory_.GetBool(u"$SE.PLAYING", 256); },
        [&] { memory_.GetString(u"$SE.NAME", 256); },
        [&] { memory_.GetInt(0, -12007); },  // a boolean read as an integer
        [&] { memory_.GetBool(0, -1); },
        [&] { memory_.GetString(0, -1); },
        [&] { memory_.GetInt(0, -3); },
        [&] {
            memory_.GetSystemInt(TVarRef{0, 5});
        },
        [&] { memory_.SetSystemBool(0, -12007, true); },
    };
    // The lambdas have no name to print, so the position in the array identifies a failing one.
    for (size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(ErrorCode(refused[i]), 0x1005) << i;

    // Areas 7, -4 and 9 would be refused for ordinary elements. For a system index they do not
    // matter: -1 is $RESULT, -11255 is thread slot 5 (-11260 + 5), and -2 is $SELECT.
    EXPECT_EQ(memory_.GetInt(7, -1), 11);
    EXPECT_TRUE(memory_.GetBool(-4, -11255));
    memory_.SetSystemInt(TVarRef{9, -2}, 5);
    EXPECT_EQ(source_.select, 5);
}

TEST_F(SystemVariableTest, RandomDrawsOnEveryReadAndFoldsNegativeOutputs) {
    // The raw number is read as signed and a negative one is negated: 0xFFFFFFFF is -1 and gives
    // 1. 0x80000000 has no positive counterpart in 32 bits and stays INT_MIN, so a script can
    // still see a negative result.
    const std::pair<uint32_t, int32_t> cases[] = {
        {5u, 5}, {0xFFFFFFFFu, 1}, {0x7FFFFFFFu, INT_MAX}, {0x80000000u, INT_MIN}};
    for (const auto& [raw, expected] : cases) {
        source_.random = raw;
        EXPECT_EQ(memory_.GetInt(u"@RAND", 0), expected) << raw;
    }
    // Four reads, four draws: nothing is cached, and looking up the name does not draw a number.
    EXPECT_EQ(source_.draws, 4);
}

TEST_F(VariableMemoryTest, WithoutASourceSystemVariablesReadEmptyAndIgnoreWrites) {
    ASSERT_TRUE(Load(WriteMemoryDefinition(MemoryDefinition{})));
    EXPECT_EQ(memory_.GetInt(u"@RAND", 0), 0);
    EXPECT_EQ(memory_.GetInt(u"$RESULT", 0), 0);
    EXPECT_FALSE(memory_.GetBool(u"$THREAD.EXIST", 5));
    EXPECT_EQ(memory_.GetString(u"$SE.NAME", 3), u"");
    // Without a source, a write to $RESULT is accepted and lost, as the read after it shows.
    // Whether a variable may be written does not depend on the source, so @RAND still raises
    // 0x1005.
    EXPECT_EQ(ErrorCode([&] { memory_.SetInt(u"$RESULT", 0, 3); }), 0);
    EXPECT_EQ(memory_.GetInt(u"$RESULT", 0), 0);
    EXPECT_EQ(ErrorCode([&] { memory_.SetInt(u"@RAND", 0, 1); }), 0x1005);
}

// ---- saving ----

std::string Stored(TMemoryStream& stream) {
    // Built with the explicit size, since the saved data holds zero bytes.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

class VariableMemorySaveTest : public VariableMemoryTest {
  protected:
    // Area 0 and area 1 of the given sizes (integers, booleans, strings).
    bool LoadSizes(gMemory& memory, std::array<int32_t, 3> game, std::array<int32_t, 3> common) {
        // Sizes are set for areas 0 and 1; area 2 keeps the defaults of MemoryDefinition. The
        // memory is a parameter so that a test can save from one and load into another.
        MemoryDefinition d;
        d.sizes[0] = game;
        d.sizes[1] = common;
        folder_.WriteHost("other.q8m", WriteMemoryDefinition(d));
        return memory.LoadDefinition(u"other.q8m");
    }
    // Saving and restoring call the same two functions; the direction comes from the archive. The
    // game flag picks the section for area 0, otherwise the one for area 1 is used.
    static std::string Save(gMemory& memory, bool game) {
        TMemoryStream stream;
        TStateArchive archive(&stream, true, false);
        game ? memory.SerializeGame(archive) : memory.SerializeCommon(archive);
        return Stored(stream);
    }
    static void Restore(gMemory& memory, const std::string& bytes, bool game) {
        TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        TStateArchive archive(&stream, false, false);
        game ? memory.SerializeGame(archive) : memory.SerializeCommon(archive);
    }
};

TEST_F(VariableMemorySaveTest, GameAreaStoresCompactCountsFlagBytesAndStrings) {
    ASSERT_TRUE(LoadSizes(memory_, {2, 9, 1}, {0, 0, 0}));
    memory_.SetInt(0, 0, 1);
    memory_.SetInt(0, 1, 300);
    memory_.SetBool(0, 0, true);
    memory_.SetBool(0, 8, true);
    memory_.SetString(0, 0, u"ab");

    // The section opens with the marker "g" as one UTF-16 unit. The length 2 keeps its zero byte,
    // which a plain literal would lose.
    std::string expected("g\0", 2);
    expected += "\x02\x01\x80";  // "GINT Size" 2, "INT" 1, then 300 in the long form
    AppendLe32(expected, 300);
    // Nine flags take two bytes, lowest bit first: flag 0 is bit 0 of the first byte and flag 8 is
    // bit 0 of the second, so both bytes are 1.
    expected += std::string("\x09\x01\x01\x01", 4);  // "GBOOL Size" 9, two "BOOL" bytes, "GSTR Size" 1
    AppendLe32(expected, 2);
    const std::string saved = Save(memory_, true);
    // Fatal on purpose: the substr calls below need at least this many bytes. The 4 stands for the
    // two UTF-16 units of "ab", whose scrambled content is not compared, and the 2 for the closing
    // marker.
    ASSERT_GE(saved.size(), expected.size() + 4 + 2);
    EXPECT_EQ(saved.substr(0, expected.size()), expected);
    EXPECT_EQ(saved.size(), expected.size() + 4 + 2) << "two scrambled units and the closing marker";
    EXPECT_EQ(saved.substr(saved.size() - 2), std::string("g\0", 2));
}

TEST_F(VariableMemorySaveTest, BothSectionsRoundTripIntoTheirOwnArea) {
    ASSERT_TRUE(LoadSizes(memory_, {2, 9, 2}, {1, 3, 1}));
    // The base differs per area (-7 and 4), so sections loaded into the wrong area would show.
    // Steps of 1000 give -7 and 993 in area 0, which use the short and the long integer form.
    const auto fill = [](gMemory& m, int32_t area, int32_t base) {
        for (int32_t i = 0; i < m.GetSize(area, 0); ++i) m.SetInt(area, i, base + i * 1000);
        // Goes past the declared count into the spare flags, so area 0 has 17 flags set or cleared
        // and area 1 has 11.
        for (int32_t i = 0; i < m.GetSize(area, 1) + gMemory::kBoolSlack; ++i)
            m.SetBool(area, i, (i + base) % 3 == 0);
        for (int32_t i = 0; i < m.GetSize(area, 2); ++i) m.SetString(area, i, Numbered(u"s", base + i));
    };
    fill(memory_, 0, -7);
    fill(memory_, 1, 4);
    const std::string game = Save(memory_, true);
    const std::string common = Save(memory_, false);

    gMemory copy;
    // The copy gets its sizes from a definition first, because restoring a save does not resize an
    // area.
    ASSERT_TRUE(LoadSizes(copy, {2, 9, 2}, {1, 3, 1}));
    Restore(copy, game, true);
    Restore(copy, common, false);
    for (int32_t area = 0; area < 2; ++area) {
        for (int32_t i = 0; i < copy.GetSize(area, 0); ++i)
            EXPECT_EQ(copy.GetInt(area, i), memory_.GetInt(area, i));
        // Flags past the declared count travel only as far as the last stored byte.
        const int32_t flags = (copy.GetSize(area, 1) + 7) / 8 * 8;
        // Compares whole stored bytes: 9 declared flags make (9 + 7) / 8 * 8 = 16, and 3 make 8.
        // The spare flags beyond that are not in the save.
        for (int32_t i = 0; i < flags; ++i)
            EXPECT_EQ(copy.GetBool(area, i), memory_.GetBool(area, i)) << area << i;
        for (int32_t i = 0; i < copy.GetSize(area, 2); ++i)
            EXPECT_EQ(copy.GetString(area, i), memory_.GetString(area, i));
    }
}

TEST_F(VariableMemorySaveTest, LoadingDropsSurplusKeepsTheRestAndNeverResizes) {
    gMemory big;
    // Three different sizes: big holds more than memory_ and small holds less, so the same target
    // sees a surplus first and a shortage afterwards.
    ASSERT_TRUE(LoadSizes(big, {4, 16, 3}, {0, 0, 0}));
    for (int32_t i = 0; i < 4; ++i) big.SetInt(0, i, 100 + i);
    // 24 is the declared 16 plus the 8 spare flags; the save carries the first 16 of them in two
    // bytes.
    for (int32_t i = 0; i < 24; ++i) big.SetBool(0, i, true);
    for (int32_t i = 0; i < 3; ++i) big.SetString(0, i, Numbered(u"big", i));
    gMemory small;
    ASSERT_TRUE(LoadSizes(small, {1, 1, 1}, {0, 0, 0}));
    small.SetInt(0, 0, 7);
    small.SetString(0, 0, u"small");

    // Surplus: each section reads all its values, so the next one still lines up.
    ASSERT_TRUE(LoadSizes(memory_, {2, 3, 2}, {0, 0, 0}));
    Restore(memory_, Save(big, true), true);
    EXPECT_EQ(memory_.GetInt(0, 1), 101);
    // The save held four integers, yet the area still has two.
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(0, 2); }), 0x1012);
    // Three declared and 8 spare flags make 11, and the 16 stored flags cover them.
    for (int32_t i = 0; i < 11; ++i) EXPECT_TRUE(memory_.GetBool(0, i)) << i;
    EXPECT_EQ(memory_.GetString(0, 1), u"big1");

    // Fewer: elements past the stored counts keep their values.
    Restore(memory_, Save(small, true), true);
    EXPECT_EQ(memory_.GetInt(0, 0), 7);
    // Left over from the big save, because small stores a single integer.
    EXPECT_EQ(memory_.GetInt(0, 1), 101);
    EXPECT_FALSE(memory_.GetBool(0, 0));
    EXPECT_TRUE(memory_.GetBool(0, 8)) << "one stored byte covers flags 0-7 only";
    EXPECT_EQ(memory_.GetString(0, 0), u"small");
    EXPECT_EQ(memory_.GetString(0, 1), u"big1");
}

TEST_F(VariableMemorySaveTest, CountsLargerThanTheDataFailThroughTheArchive) {
    ASSERT_TRUE(LoadSizes(memory_, {1, 1, 1}, {0, 0, 0}));
    // The integer count is written in the long form, 0x80 and four bytes, and claims 0x7FFFFFFF
    // values while one follows, the 5.
    std::string ints("g\0\x80", 3);
    AppendLe32(ints, 0x7FFFFFFF);
    ints += "\x05";
    // An integer count of 0 comes first, so the reader gets as far as the flag count, which then
    // has no data behind it.
    std::string flags("g\0\x00\x80", 4);
    AppendLe32(flags, 0x7FFFFFFF);
    // Zero integers and zero flags lead straight to the string count.
    std::string strings("g\0\x00\x00\x80", 5);
    AppendLe32(strings, 0x7FFFFFFF);
    AppendLe32(strings, 0x7FFFFFFF);  // one string claiming far more than is left
    for (const std::string& bytes : {ints, flags, strings})
        EXPECT_EQ(ErrorCode([&] { Restore(memory_, bytes, true); }), 0x100C);
    // The 5 comes from the first case, which read one value before the data ran out. The other two
    // store no integers, so they leave it in place.
    EXPECT_EQ(memory_.GetInt(0, 0), 5) << "values read before the failure stay";
}

}  // namespace

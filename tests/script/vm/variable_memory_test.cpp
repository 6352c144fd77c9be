#include "script/vm/variable_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/pictures/file_manager.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace {

struct Name {
    int32_t index;
    std::u16string name;
    int32_t count;
};

// A memory definition written byte by byte. Runs are given as raw int32 words (strings separately),
// so a test can write exactly the run encoding it checks.
struct Definition {
    // [area][type] sizes and names.
    std::array<std::array<int32_t, 3>, 3> sizes{};
    std::array<std::array<std::vector<Name>, 3>, 3> names;
    // Per area: integer run words, boolean run words (each list ends with the 0 the builder adds).
    std::array<std::vector<int32_t>, 3> intRuns;
    std::array<std::vector<int32_t>, 3> boolRuns;
    // Per area: string runs as (count, strings).
    std::array<std::vector<std::pair<int32_t, std::vector<std::u16string>>>, 3> stringRuns;
    std::string magic = "Q8MM0461";
};

std::string Build(const Definition& d) {
    std::string out = d.magic + "made by the test\x1B";
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            AppendLe32(out, static_cast<uint32_t>(d.sizes[area][type]));
            AppendLe32(out, static_cast<uint32_t>(d.names[area][type].size()));
        }
    }
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            for (const Name& n : d.names[area][type]) {
                AppendLe32(out, static_cast<uint32_t>(n.index));
                AppendScrambledString(out, n.name);
                AppendLe32(out, static_cast<uint32_t>(n.count));
            }
        }
    }
    for (int area = 0; area < 3; ++area) {
        for (int32_t w : d.intRuns[area]) AppendLe32(out, static_cast<uint32_t>(w));
        AppendLe32(out, 0);
        for (int32_t w : d.boolRuns[area]) AppendLe32(out, static_cast<uint32_t>(w));
        AppendLe32(out, 0);
        for (const auto& [count, strings] : d.stringRuns[area]) {
            AppendLe32(out, static_cast<uint32_t>(count));
            for (const std::u16string& s : strings) AppendScrambledString(out, s);
        }
        AppendLe32(out, 0);
    }
    return out;
}

class VariableMemoryTest : public testing::Test {
  protected:
    void SetUp() override { files_.SetBaseFolder(folder_.Win()); }
    bool Load(const std::string& bytes) {
        folder_.WriteHost("main.q8m", bytes);
        return memory_.LoadDefinition(u"main.q8m");
    }

    TempFolder folder_;
    TFileManager files_;
    gMemory memory_;
};

int32_t ErrorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const TError& error) {
        return error.GetCode();
    }
    return 0;
}

TEST_F(VariableMemoryTest, RunsFillElementsFromZeroAndDropWhatDoesNotFit) {
    Definition d;
    d.sizes[0] = {5, 3, 4};
    d.intRuns[0] = {3, 7, -2, 1, 2};
    d.boolRuns[0] = {1, 5};  // one word applied once: flags 0 and 2 of 11 stored
    d.stringRuns[0] = {{2, {u"twice"}}, {-3, {u"a", u"b", u"c"}}};  // the last one does not fit
    d.sizes[1] = {2, 0, 0};
    d.intRuns[1] = {-4, 10, 11, 12, 13, 1, 99};  // literal run longer than the room, then a run past it
    ASSERT_TRUE(Load(Build(d)));

    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(memory_.GetInt(0, i), (std::array{7, 7, 7, 1, 2})[i]) << i;
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(memory_.GetBool(0, i), i == 0 || i == 2) << i;
    EXPECT_EQ(memory_.GetString(0, 0), u"twice");
    EXPECT_EQ(memory_.GetString(0, 1), u"twice");
    EXPECT_EQ(memory_.GetString(0, 2), u"a");
    EXPECT_EQ(memory_.GetString(0, 3), u"b");
    EXPECT_EQ(memory_.GetInt(1, 0), 10);
    EXPECT_EQ(memory_.GetInt(1, 1), 11);
}

TEST_F(VariableMemoryTest, NamesKeepFileOrderAndTheSystemVariablesFollow) {
    Definition d;
    d.sizes[0][0] = 4;
    d.names[0][0] = {{0, u"gold", 0}, {1, u"items", 3}, {3, u"gold", 0}};
    d.sizes[1][2] = 1;
    d.names[1][2] = {{0, u"\u540D\u524D", 0}};
    ASSERT_TRUE(Load(Build(d)));

    const TVarNameEntry* gold = memory_.FindEntry(0, 0, u"gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->Index, 0) << "a name declared twice resolves to its first record";
    const TVarNameEntry* items = memory_.FindEntry(0, 0, u"items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Count, 3);
    EXPECT_NE(memory_.FindEntry(2, 1, u"\u540D\u524D"), nullptr);
    EXPECT_EQ(memory_.FindEntry(0, 1, u"gold"), nullptr);

    const TVarNameEntry* result = memory_.FindEntry(0, 0, u"$RESULT");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Index, -1);
    const TVarNameEntry* exist = memory_.FindEntry(1, 0, u"$THREAD.EXIST");
    ASSERT_NE(exist, nullptr);
    EXPECT_EQ(exist->Count, 256);
    EXPECT_EQ(exist->Index, -11260);
    EXPECT_NE(memory_.FindEntry(0, 1, u"@RAND"), nullptr);
    EXPECT_NE(memory_.FindEntry(2, 0, u"$BGM.NAME"), nullptr);
}

TEST_F(VariableMemoryTest, ResetRestoresTheGameAreaOnly) {
    Definition d;
    d.sizes[0] = {1, 1, 1};
    d.sizes[1] = {1, 0, 0};
    d.intRuns[0] = {1, 42};
    d.stringRuns[0] = {{1, {u"start"}}};
    ASSERT_TRUE(Load(Build(d)));

    memory_.SetInt(0, 0, 5);
    memory_.SetBool(0, 0, true);
    memory_.SetString(0, 0, u"changed");
    memory_.SetInt(1, 0, 9);
    memory_.Reset();
    EXPECT_EQ(memory_.GetInt(0, 0), 42);
    EXPECT_FALSE(memory_.GetBool(0, 0));
    EXPECT_EQ(memory_.GetString(0, 0), u"start");
    EXPECT_EQ(memory_.GetInt(1, 0), 9);

    memory_.Clear();
    EXPECT_EQ(memory_.FindEntry(0, 0, u"$RESULT"), nullptr);
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(0, 0); }), 0x1012);
}

TEST_F(VariableMemoryTest, ElementAccessChecksAreaAndIndex) {
    Definition d;
    d.sizes[0] = {10, 10, 1};
    ASSERT_TRUE(Load(Build(d)));

    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(0, 9); }), 0);
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(0, 10); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.SetBool(0, 17, true); }), 0) << "booleans keep 8 flags more";
    EXPECT_EQ(ErrorCode([&] { memory_.GetBool(0, 18); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.GetString(0, gMemory::kNotFound); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.GetInt(3, 0); }), 0x1012);
    EXPECT_EQ(ErrorCode([&] { memory_.SetInt(0, -10001, 1); }), 0x1005);
}

TEST_F(VariableMemoryTest, RefusesMissingWrongAndTruncatedFiles) {
    EXPECT_FALSE(memory_.LoadDefinition(u"absent.q8m"));

    Definition d;
    d.sizes[0] = {2, 1, 1};
    d.names[0][0] = {{0, u"x", 0}};
    d.intRuns[0] = {-2, 1, 2};
    d.boolRuns[0] = {1, 1};
    d.stringRuns[0] = {{1, {u"s"}}};
    const std::string full = Build(d);
    ASSERT_TRUE(Load(full));

    for (const char* magic : {"Q8CD0461", "Q8MM0451", "Q8MM0462"}) {
        Definition wrong = d;
        wrong.magic = magic;
        EXPECT_FALSE(Load(Build(wrong))) << magic;
    }
    // Every cut, from the header to the last run terminator, is refused and leaves nothing behind.
    for (size_t length = 0; length < full.size(); ++length) {
        EXPECT_FALSE(Load(full.substr(0, length))) << length;
        EXPECT_EQ(memory_.FindEntry(0, 0, u"x"), nullptr) << length;
    }
}

TEST_F(VariableMemoryTest, RefusesSizesNoMemoryCouldHold) {
    Definition d;
    d.sizes[2][2] = 0x7FFFFFFF;
    EXPECT_FALSE(Load(Build(d)));
    Definition negative;
    negative.sizes[0][0] = -1;
    EXPECT_FALSE(Load(Build(negative)));
    // A name count beyond what the file holds.
    Definition names;
    std::string bytes = Build(names);
    const size_t firstNameCount = std::string("Q8MM0461made by the test\x1B").size() + 4;
    bytes[firstNameCount + 3] = '\x10';
    EXPECT_FALSE(Load(bytes));
}

}  // namespace

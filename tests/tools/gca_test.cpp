// tessaly_gca's archives as the programs read them: an archive packed with the default options is
// reached through the file manager's archive filters, which recognise an archive by the magic of its
// leading X record ("GCAX", "GCEX"); picture_to_bmp loads a picture from it, with the base folder
// given relative to the current folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_process.h"

namespace {

class GcaTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_.WriteHost("src/pic/flat.bmp", fixtures::FlatBmp(3, 2, 0x123456));
        std::filesystem::create_directory(folder_.Host("game"));
    }

    // A program run in the test's folder, so relative paths start there.
    tool_process::Result Run(std::vector<std::string> args) {
        return tool_process::Run({std::move(args), folder_.Host(), {}, 120000});
    }

    TempFolder folder_;
};

TEST_F(GcaTest, AnArchivePackedWithTheDefaultsIsReadThroughTheArchiveFilters) {
    struct Case {
        const char* format;
        const char* magic;
        std::vector<std::string> loaderOptions;
    };
    const Case cases[] = {
        {"gca0", "GCAX", {}},        {"gca1", "GCAX", {}},        {"gca3", "GCAX", {}},
        {"gce0", "GCEX", {"--gce"}}, {"gce3", "GCEX", {"--gce"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const tool_process::Result packed =
            Run({TESSALY_TOOL_tessaly_gca, "pack", "--format", c.format, "src", "game/data.arc"});
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
        EXPECT_EQ(folder_.ReadHost("game/data.arc").substr(0, 4), c.magic);

        std::vector<std::string> load{TESSALY_TOOL_picture_to_bmp, "--base", "game"};
        load.insert(load.end(), c.loaderOptions.begin(), c.loaderOptions.end());
        load.insert(load.end(), {"data.arc\\PIC\\flat.bmp", "out.bmp"});
        const tool_process::Result loaded = Run(load);
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
        // A 3 x 2 picture of 24 bits: two rows of 9 bytes padded to 12, blue first.
        const std::string bmp = folder_.ReadHost("out.bmp");
        ASSERT_EQ(bmp.size(), 14u + 40 + 2 * 12);
        EXPECT_EQ(bmp.substr(54, 3), "\x56\x34\x12");
    }
}

TEST_F(GcaTest, WithoutTheXRecordTheLibraryReadsTheArchiveButTheFiltersDoNot) {
    const tool_process::Result packed =
        Run({TESSALY_TOOL_tessaly_gca, "pack", "--no-x", "src", "game/bare.gca"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(folder_.ReadHost("game/bare.gca").substr(0, 4), "GCA0");

    const tool_process::Result listed = Run({TESSALY_TOOL_tessaly_gca, "list", "game/bare.gca"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("pic\\flat.bmp"), std::string::npos) << listed.out;

    const tool_process::Result loaded =
        Run({TESSALY_TOOL_picture_to_bmp, "--base", "game", "bare.gca\\pic\\flat.bmp", "out.bmp"});
    EXPECT_EQ(loaded.exitCode, 1);
    EXPECT_EQ(loaded.err, "picture_to_bmp: cannot load bare.gca\\pic\\flat.bmp\n");
}

}  // namespace

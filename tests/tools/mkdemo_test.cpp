// tessaly_mkdemo, which writes the programs' settings files beside the build's demo data: the demo
// opens a window because its settings set "Windowed" in section "Status" (the programs start full
// screen without it), and the window titles come from "Title" in "Q8Setting".

#include <gtest/gtest.h>

#include <string>

#include "platform/files/ini.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"
#include "tests/tools/tool_process.h"
#include "tools/demo_support/demo_support.h"

namespace {

// What the engine reads: the value, or "(none)" when the key is missing.
std::u16string Setting(const std::u16string& file, std::u16string_view section, std::u16string_view key) {
    return platform::GetProfileString(file, section, key, u"(none)");
}

TEST(MkDemo, NewSettingsFilesAskForAWindowAndNameTheTitles) {
    TempFolder folder;
    const tool_process::Result run = tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, folder.Host()}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Setting(folder.Win(u"game.ini"), u"Status", u"Windowed"), u"1");
    EXPECT_EQ(Setting(folder.Win(u"game.ini"), u"Q8Setting", u"Title"), u"Tessaly+");
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Status", u"Windowed"), u"1");
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Q8Setting", u"Title"), u"Pellory Day");
}

TEST(MkDemo, AnExistingSettingsFileGetsWindowedOnlyWhenItHasNone) {
    TempFolder folder;
    // Made by an earlier build: a title of its own and no "Windowed".
    folder.WriteHost("game.ini", Utf16LeBytes(u"[Q8Setting]\r\nTitle=Mine\r\n"));
    // Chosen by its user: full screen, the key in other letter case.
    const std::string chosen = Utf16LeBytes(u"[status]\r\nWINDOWED=0\r\n");
    folder.WriteHost("kirra.ini", chosen);

    const tool_process::Result run = tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, folder.Host()}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Setting(folder.Win(u"game.ini"), u"Status", u"Windowed"), u"1");
    EXPECT_EQ(Setting(folder.Win(u"game.ini"), u"Q8Setting", u"Title"), u"Mine");
    EXPECT_EQ(folder.ReadHost("kirra.ini"), chosen);
}

TEST(MkDemo, WritesTheClickWaitIconsIntoTheDataFolder) {
    TempFolder folder;
    // An icon left from an earlier run is written again.
    folder.WriteHost("data/line.as", "old");
    const tool_process::Result run = tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, folder.Host()}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"data/line.as", "data/page.as"}) {
        // Animation scripts are UTF-16 text after a byte-order mark, naming their picture.
        const std::string bytes = folder.ReadHost(name);
        ASSERT_GE(bytes.size(), 2u) << name;
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << name;
    }
    EXPECT_NE(folder.ReadHost("data/line.as").find(Utf16LeBytes(u"\"line.png;t0\"", false)),
              std::string::npos);
    EXPECT_NE(folder.ReadHost("data/page.as").find(Utf16LeBytes(u"\"page.png;t0\"", false)),
              std::string::npos);
    for (const char* name : {"data/line.png", "data/page.png"}) {
        EXPECT_EQ(demo::ReadPng(folder.Host(name), 16, 16).size(), 256u) << name;
    }

    // A file where the data folder should be: the icons cannot be written.
    TempFolder blocked;
    blocked.WriteHost("data", "a file");
    const tool_process::Result refused = tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, blocked.Host()}});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot write the icons"), std::string::npos) << refused.err;
}

TEST(MkDemo, TheBuildsDemoSettingsSayWhetherToOpenAWindow) {
    // The build ran tessaly_mkdemo into its own folder; a run of the programs may have changed the
    // value since, but never removes the key.
    const std::u16string build = platform::FromHostPath(TESSALY_BINARY_DIR);
    EXPECT_NE(Setting(build + u"\\game.ini", u"Status", u"Windowed"), u"(none)");
    EXPECT_NE(Setting(build + u"\\kirra.ini", u"Status", u"Windowed"), u"(none)");
}

}  // namespace

// tessaly_mkdemo, which writes the programs' settings files beside the build's demo data: the demo
// opens a window because its settings set "Windowed" in section "Status" (the programs start full
// screen without it), and the window titles come from "Title" in "Q8Setting".

#include <gtest/gtest.h>

#include <string>

#include "platform/files/ini.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"
#include "tests/tools/tool_process.h"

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

TEST(MkDemo, TheBuildsDemoSettingsSayWhetherToOpenAWindow) {
    // The build ran tessaly_mkdemo into its own folder; a run of the programs may have changed the
    // value since, but never removes the key.
    const std::u16string build = platform::FromHostPath(TESSALY_BINARY_DIR);
    EXPECT_NE(Setting(build + u"\\game.ini", u"Status", u"Windowed"), u"(none)");
    EXPECT_NE(Setting(build + u"\\kirra.ini", u"Status", u"Windowed"), u"(none)");
}

}  // namespace

// tessaly_mkdemo, the writer of the demo data folder: the programs' settings files (the demo opens a
// window because its settings set "Windowed" in section "Status", and the window titles come from
// "Title" in "Q8Setting"), the message system's art, the same bytes on every run, and files of every
// kind that read back through the engine's own readers.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "foundation/core/stream.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/anim_script.h"
#include "platform/files/ini.h"
#include "platform/text/text.h"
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

// Every file below the folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> Tree(const TempFolder& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Host())) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = std::filesystem::relative(entry.path(), folder.Host()).string();
        files[relative] = folder.ReadHost(relative);
    }
    return files;
}

TEST(MkDemo, TwoRunsWriteByteIdenticalTrees) {
    TempFolder first, second;
    ASSERT_EQ(tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, first.Host()}}).exitCode, 0);
    ASSERT_EQ(tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, second.Host()}}).exitCode, 0);
    const std::map<std::string, std::string> a = Tree(first), b = Tree(second);
    ASSERT_GT(a.size(), 50u);
    std::vector<std::string> differing;
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        if (other == b.end() || other->second != bytes) differing.push_back(name);
    }
    EXPECT_TRUE(differing.empty()) << differing.front();
    EXPECT_EQ(a.size(), b.size());
}

// An animation script as the engine's parser reads it: its command count and its picture names.
struct ParsedAnimation {
    int32_t commands = 0;
    std::vector<std::string> pictures;
};
ParsedAnimation ParseAnimation(const std::string& bytes) {
    if (bytes.size() < 2) return {};
    const std::string text = bytes.substr(2);  // after the byte-order mark
    TMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), kEncodingUtf16);
    TAnimScript animation;
    TAsScript parser(animation);
    ParsedAnimation parsed{parser.Parse(stream), {}};
    for (const std::u16string& name : animation.GetImageNames())
        parsed.pictures.push_back(platform::Utf16ToUtf8(name));
    return parsed;
}

TEST(MkDemo, EveryMessageSystemButtonHasItsFourStatesAsAnimationsOfTheirPictures) {
    TempFolder folder;
    ASSERT_EQ(tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, folder.Host()}}).exitCode, 0);
    // The stems the text-mode bar, the submenu and the backlog view load, with the state suffixes.
    for (const char* stem : {"txauto", "txskip", "txoff", "smsave", "smload", "smcfg", "lgon", "lgup",
                             "lgdown", "lgskip", "lgoff", "lgvoice"}) {
        for (const char* state : {"", "_on", "_disable", "_over"}) {
            const std::string name = std::string(stem) + state;
            SCOPED_TRACE(name);
            const ParsedAnimation parsed = ParseAnimation(folder.ReadHost("data/" + name + ".as"));
            EXPECT_EQ(parsed.commands, 1);
            ASSERT_EQ(parsed.pictures, std::vector<std::string>{name + ".png"});
            std::string png = folder.ReadHost("data/" + name + ".png");
            ASSERT_GE(png.size(), 24u);
            // The picture's size from its header: as wide as its label needs, a row of text high.
            const auto be32 = [&png](size_t at) {
                return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
                       static_cast<uint8_t>(png[at + 1]) << 16 | static_cast<uint8_t>(png[at + 2]) << 8 |
                       static_cast<uint8_t>(png[at + 3]);
            };
            const std::vector<uint32_t> pixels =
                demo::ReadPng(folder.Host("data/" + name + ".png"), be32(16), be32(20));
            ASSERT_FALSE(pixels.empty());
            EXPECT_GE(be32(16), 56u);
            EXPECT_GE(be32(20), 20u);
        }
    }
    // The click-wait icons animate: two placements and the jump back.
    EXPECT_EQ(ParseAnimation(folder.ReadHost("data/line.as")).commands, 3);
    EXPECT_EQ(ParseAnimation(folder.ReadHost("data/page.as")).pictures,
              std::vector<std::string>{"page.png;t0"});
}

}  // namespace

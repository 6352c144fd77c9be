// tessaly_mkdemo, the writer of the demo data folder: the programs' settings files (the demo opens a
// window because its settings set "Windowed" in section "Status", and the window titles come from
// "Title" in "Q8Setting"), the message system's art, the same bytes on every run, and files of every
// kind that read back through the engine's own readers.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "foundation/core/stream.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/png_filter.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/anim_script.h"
#include "graphics/sprites/spd_data.h"
#include "graphics/sprites/texture_set.h"
#include "platform/files/ini.h"
#include "platform/text/text.h"
#include "script/state/image_shown_table.h"
#include "sound_input/sound/ogg_source.h"
#include "sound_input/sound/wave_reader.h"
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
    // The bonus program starts its own script and keeps its saves apart from the game's.
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Q8Setting", u"Name"), u"data\\kirra.q8");
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Q8Setting", u"MemName"), u"data\\kirra.q8m");
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Q8Setting", u"SaveCommon"), u"save\\kirra00.sav");
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Q8Setting", u"Save"), u"save\\kirra%02d.sav");
    EXPECT_EQ(Setting(folder.Win(u"game.ini"), u"Q8Setting", u"Name"), u"(none)");
}

TEST(MkDemo, AnExistingSettingsFileGetsOnlyTheKeysItLacks) {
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
    EXPECT_EQ(Setting(folder.Win(u"game.ini"), u"Q8Setting", u"ImgDisp"), u"script\\imgdisp.txt");
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Status", u"Windowed"), u"0");
    EXPECT_EQ(Setting(folder.Win(u"kirra.ini"), u"Q8Setting", u"Title"), u"Pellory Day");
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
    // Beside the game's script, the bonus program's, which its settings name.
    for (const char* script : {"data/main.q8", "data/main.q8m", "data/kirra.q8", "data/kirra.q8m"})
        EXPECT_TRUE(std::filesystem::exists(std::string(TESSALY_BINARY_DIR) + "/" + script)) << script;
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

// The first `count` lines of a text file as the engine's streams read them (UTF-16LE).
std::vector<std::u16string> Lines(TFileManager& files, std::u16string_view name, int count) {
    std::vector<std::u16string> lines;
    std::unique_ptr<TStream> stream = files.OpenStream(name);
    if (!stream) return lines;
    for (int i = 0; i < count; ++i) {
        std::u16string line;
        stream->ReadLine(line);
        lines.push_back(line);
    }
    return lines;
}

// The PCM bytes an Ogg file decodes to through the engine's decoder, and its format.
struct DecodedOgg {
    uint32_t bytes = 0;
    TWaveFormat format;
};
DecodedOgg DecodeOgg(TFileManager& files, std::u16string_view name) {
    std::unique_ptr<TStream> stream = files.OpenStream(name);
    if (!stream) return {};
    TOggDecoder decoder;
    decoder.Bind(stream.get());
    if (!decoder.Init()) return {};
    DecodedOgg decoded;
    std::vector<uint8_t> buffer(TOggDecoder::kChunkBytes);
    while (const uint32_t got = decoder.Read(buffer.data(), static_cast<uint32_t>(buffer.size())))
        decoded.bytes += got;
    if (decoder.HasFormat()) decoded.format = decoder.GetFormat();
    return decoded;
}

class MkDemoReadBack : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tool_process::Run({{TESSALY_TOOL_tessaly_mkdemo, folder_.Host()}}).exitCode, 0);
        files_.AddFilter(std::make_unique<TBmpFilter>());
        files_.AddFilter(std::make_unique<TPngFilter>());
        files_.SetBaseFolder(folder_.Win());
    }
    TempFolder folder_;
    TResourceManager files_;
};

TEST_F(MkDemoReadBack, SpdFilesAndPicturesLoadThroughTheEnginesReaders) {
    // The digits of the panels: 110 cells of 12 x 16 in rows of 8, animation n showing character n.
    TTextureSet set;
    TSpdData digits;
    ASSERT_TRUE(digits.LoadWithTextureSet(u"gd\\sys\\num1.spd", &set));
    EXPECT_EQ(digits.GetCharacterCount(), 110u);
    ASSERT_EQ(digits.GetAnimationCount(), 110u);
    ASSERT_EQ(digits.GetTextureCount(), 1u);
    ASSERT_NE(digits.GetTexture(0), nullptr);
    EXPECT_EQ(digits.GetTexture(0)->Width(), 8 * 12);
    EXPECT_EQ(digits.GetTexture(0)->Height(), 14 * 16);
    // The digits stand on a transparent ground (the texture's key colour), so panels show through.
    EXPECT_EQ(digits.GetTexture(0)->GetPixel(0, 0) >> 24, 0u);
    EXPECT_NE(digits.GetTexture(0)->GetPixel(3, 1) >> 24, 0u);  // the top of the 0, twice the font's size
    const TSpdStepList& steps = digits.GetAnimation(67);
    ASSERT_GE(TSpdData::GetStepCount(steps), 1u);
    EXPECT_EQ(steps[0].opcode, TSpdStep::kTime);
    EXPECT_EQ(steps[0].number, 67);
    // Every file of the screens loads, its texture with it.
    for (const char16_t* name : {u"gd\\al\\ALBUM3.SPD", u"gd\\sys\\tmenu2.spd", u"gd\\har\\h_face.spd"}) {
        TSpdData data;
        EXPECT_TRUE(data.LoadWithTextureSet(name, &set)) << platform::Utf16ToUtf8(name);
        EXPECT_GT(data.GetAnimationCount(), 0u);
        EXPECT_NE(data.GetTexture(0), nullptr);
    }
    // An album picture through the file manager's PNG filter.
    const std::unique_ptr<TDib> picture = files_.PictureToDib(u"cg\\ev_market.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 640);
    EXPECT_EQ(picture->GetAbsHeight(), 480);
    // The picture menu's index: the low 8 bits of a pixel name the item under it.
    const std::unique_ptr<TDib> index = files_.PictureToDib(u"cg\\imgmenu_idx.bmp");
    ASSERT_NE(index, nullptr);
    const struct {
        int x, y;
        uint32_t item;
    } kPoints[] = {{150, 230, 0}, {320, 230, 1}, {490, 230, 2}, {550, 420, 100}, {10, 10, 255}};
    for (const auto& point : kPoints)
        EXPECT_EQ(index->GetPixel(point.x, point.y) & 0xFF, point.item) << point.x;
}

TEST_F(MkDemoReadBack, EachScreensFilesHoldTheAnimationsItPlaysInCellsItsLayoutHasRoomFor) {
    // Per screen and file: the animations first-last it plays (the last one the highest), and the
    // room its layout leaves each of them (the spacing of its places, or the screen's edge).
    const struct {
        const char* screen;
        const char16_t* file;
        size_t first, last;
        int32_t width, height;
    } kPlays[] = {
        // Items 0-3 highlighted, 4-7 normal, 11 the closed album; 27 pixels apart.
        {"title menu", u"gd\\sys\\tmenu2.spd", 0, 11, 640, 27},
        // Icon i 4 i and 4 i + 1 up to icon 6; cells 101 x 33 apart from x 470, the right column at 571.
        {"command menu", u"gd\\sys\\w_cmd.spd", 0, 25, 69, 33},
        // The calendar left of the list at 336; day numbers and icons in cells 41 apart, the grid 43 x 42.
        {"schedule", u"gd\\sys\\w_schd1.spd", 0, 71, 324, 476},
        {"schedule", u"gd\\sys\\w_schd1.spd", 13, 68, 41, 41},
        {"schedule", u"gd\\sys\\w_schd2.spd", 0, 23, 304, 406},
        {"schedule", u"gd\\sys\\w_schd2.spd", 3, 17, 68, 57},
        // The entry picture at (26, 47) between the tabs and the grid at y 81, the amount at x 196;
        // placing shows picture + 42.
        {"schedule", u"gd\\sys\\w_schd3.spd", 0, 83, 170, 34},
        // Amount digits 60-79 (num1), the status figures 80-109; digits 13 apart, rows 25.
        {"schedule", u"gd\\sys\\num1.spd", 40, 79, 13, 25},
        {"status", u"gd\\sys\\num1.spd", 40, 109, 13, 25},
        // Labels 0-17, the bar 18 (16 wide: 64 at scale 4); rows 25 apart.
        {"status", u"gd\\sys\\w_stat1.spd", 0, 18, 400, 25},
        // The birthday panel at (19, 225) above the body rows from y 306; blood types 1-4.
        {"status", u"gd\\sys\\w_stat2.spd", 0, 4, 400, 81},
        // Panel 0, weekdays 1-7 at x 36 before the months 8-19 at x 87, before the day at 133.
        {"date panel", u"gd\\sys\\w_date.spd", 0, 19, 635, 474},
        {"date panel", u"gd\\sys\\w_date.spd", 1, 7, 51, 30},
        {"date panel", u"gd\\sys\\w_date.spd", 8, 19, 46, 30},
        {"date panel", u"gd\\sys\\num1.spd", 0, 9, 15, 30},
        {"date panel", u"gd\\sys\\num2.spd", 0, 9, 30, 60},
        // The name panel at (419, 19) above the body panel at y 104, the policy 2 + p (policy 0).
        {"name panel", u"gd\\sys\\w_name.spd", 0, 0, 221, 85},
        {"name panel", u"gd\\sys\\num1.spd", 0, 19, 15, 30},
        {"body panel", u"gd\\sys\\w_name.spd", 1, 2, 221, 376},
        {"body panel", u"gd\\sys\\num1.spd", 20, 39, 13, 21},
        {"money panel", u"gd\\sys\\w_money.spd", 0, 0, 215, 466},
        {"money panel", u"gd\\sys\\num1.spd", 50, 79, 13, 30},
        // Box 0, titles 1-2, slots 3-32 in columns 298 apart and rows 51 apart, back 33-34 at (513, 338).
        {"save/load", u"gd\\sys\\w_save.spd", 0, 34, 608, 480},
        {"save/load", u"gd\\sys\\w_save.spd", 3, 32, 298, 51},
        {"save/load", u"gd\\sys\\w_save.spd", 33, 34, 127, 142},
        // The dialog's pieces 0-2 and Yes 3-4, No 5-6, the buttons 104 apart.
        {"save/load", u"gd\\sys\\w_dialg.spd", 0, 6, 640, 312},
        {"save/load", u"gd\\sys\\w_dialg.spd", 3, 6, 104, 26},
        // Row labels 0-7 and 33-34 60 apart from (101, 87), close 8-9, the window 11 at (21, 15); the
        // choices: off 15-17 (71 before the next), the speeds 18-26 (70 apart), the modes 27-32 (115),
        // the volumes 1-3 35-43 (48).
        {"options", u"gd\\sys\\w_opt.spd", 0, 9, 539, 60},
        {"options", u"gd\\sys\\w_opt.spd", 11, 11, 619, 465},
        {"options", u"gd\\sys\\w_opt.spd", 15, 17, 71, 60},
        {"options", u"gd\\sys\\w_opt.spd", 18, 26, 70, 60},
        {"options", u"gd\\sys\\w_opt.spd", 27, 32, 115, 60},
        {"options", u"gd\\sys\\w_opt.spd", 33, 43, 539, 60},
        // Plates 0-16 stand 46 above their buttons; buttons 2 and 3 are 56 apart across and 47 down;
        // back 0-2 at (558, 404).
        {"map", u"gd\\sys\\w_map1.spd", 0, 16, 192, 46},
        {"map", u"gd\\sys\\w_map2.spd", 3, 5, 56, 46},
        {"map", u"gd\\sys\\w_map2.spd", 0, 2, 164, 76},
        // Rows 38 apart: kind icons 7-12 before the price digits at x 285, the price mark 6 at 337, the
        // cursor frame 13; the list 0, arrows 1-2, cancel 3-5 and mode labels 14-15 within the screen.
        {"shop", u"gd\\sys\\w_shop.spd", 0, 15, 612, 437},
        {"shop", u"gd\\sys\\w_shop.spd", 6, 12, 246, 38},
        {"shop", u"gd\\sys\\num1.spd", 50, 59, 13, 38},
        // Pages 0, 3, 4; titles 2-8; the spinner 12 over a digit pair 28 apart; the age box 13 and the
        // date box 14 between the titles 147 apart; the blood mark 2 (76 apart), Yes/No 3-6 (134
        // apart), back/next 7-10 (89 apart), the blood row 11-14; digits 28 apart.
        {"entry", u"gd\\sys\\entry1.spd", 0, 0, 640, 480},
        {"entry", u"gd\\sys\\entry3.spd", 0, 0, 640, 480},
        {"entry", u"gd\\sys\\entry4.spd", 0, 0, 640, 480},
        {"entry", u"gd\\sys\\entry5.spd", 0, 8, 526, 147},
        {"entry", u"gd\\sys\\entry5.spd", 12, 12, 28, 147},
        {"entry", u"gd\\sys\\entry5.spd", 13, 14, 512, 78},
        {"entry", u"gd\\sys\\entry6.spd", 2, 2, 76, 26},
        {"entry", u"gd\\sys\\entry6.spd", 3, 6, 134, 77},
        {"entry", u"gd\\sys\\entry6.spd", 7, 10, 89, 66},
        {"entry", u"gd\\sys\\entry6.spd", 11, 14, 303, 52},
        {"entry", u"gd\\sys\\num3.spd", 0, 29, 28, 40},
        // The album 0; tabs 0-11 170 apart; the cursor frame 12 about cells 140 x 89 apart; arrows
        // 13-14 beside the grid; back 19-21 at (470, 391); the overlays 22-24 above the grid at 116.
        {"album", u"gd\\al\\ALBUM2.SPD", 0, 0, 640, 480},
        {"album", u"gd\\al\\ALBUM3.SPD", 0, 11, 170, 54},
        {"album", u"gd\\al\\ALBUM3.SPD", 12, 12, 140, 89},
        {"album", u"gd\\al\\ALBUM3.SPD", 13, 14, 43, 89},
        {"album", u"gd\\al\\ALBUM3.SPD", 19, 21, 170, 89},
        {"album", u"gd\\al\\ALBUM3.SPD", 22, 24, 170, 52},
        {"album", u"gd\\al\\S_00.SPD", 0, 0, 140, 89},
        {"album", u"gd\\sys\\NUM4.SPD", 0, 9, 50, 86},
        // The panels 0 at x 15 and 381, the bar 1; the figures' digits 13 apart.
        {"battle status", u"gd\\har\\hb3.spd", 0, 1, 366, 466},
        {"battle status", u"gd\\sys\\num1.spd", 20, 39, 13, 26},
        // The ground 0; the lines of counters 0-2030 (animations 0-203), anchored on the middle
        // (320, 173), between a face's edge and the middle; the faces 0-31 in columns at x 143 and 415.
        {"tournament", u"gd\\har\\hb1.spd", 0, 0, 640, 480},
        {"tournament", u"gd\\har\\hb2.spd", 0, 203, 113, 173},
        {"tournament", u"gd\\har\\h_face.spd", 0, 31, 272, 73},
    };
    TTextureSet set;
    for (const auto& play : kPlays) {
        SCOPED_TRACE(std::string(play.screen) + " " + platform::Utf16ToUtf8(play.file));
        TSpdData data;
        ASSERT_TRUE(data.LoadWithTextureSet(play.file, &set));
        ASSERT_NE(data.GetTexture(0), nullptr);
        ASSERT_GT(data.GetAnimationCount(), play.last);
        for (size_t n = play.first; n <= play.last; ++n) {
            const TSpdStepList& steps = data.GetAnimation(n);
            ASSERT_GE(TSpdData::GetStepCount(steps), 1u) << n;
            ASSERT_GE(steps[0].number, 0) << n;
            ASSERT_LT(static_cast<size_t>(steps[0].number), data.GetCharacterCount()) << n;
            const TRect cell = data.GetCharacter(static_cast<size_t>(steps[0].number)).GetLocalRect();
            EXPECT_GT(cell.Width(), 0) << n;
            EXPECT_LE(cell.Width(), play.width) << n;
            EXPECT_LE(cell.Height(), play.height) << n;
        }
    }
}

TEST_F(MkDemoReadBack, TheMapsPressedButtonsEndWhileEveryOtherAnimationHolds) {
    // The map waits for a pressed button's animation to stop playing before it writes its result.
    TTextureSet set;
    TSpdData buttons;
    ASSERT_TRUE(buttons.LoadWithTextureSet(u"gd\\sys\\w_map2.spd", &set));
    ASSERT_GE(buttons.GetAnimationCount(), 6u);
    for (size_t n = 0; n < 6; ++n) {
        const TSpdStepList& steps = buttons.GetAnimation(n);
        ASSERT_EQ(TSpdData::GetStepCount(steps), 2u) << n;
        const bool pressed = n == 2 || n == 5;
        EXPECT_EQ(steps[1].opcode, pressed ? TSpdStep::kEnd : TSpdStep::kPause) << n;
        if (pressed) EXPECT_GT(steps[0].ticks, 1) << n;
    }
}

TEST_F(MkDemoReadBack, SoundsDecodeThroughTheEnginesReaders) {
    // SE_02, the decision sound: notes of 70 and 120 ms at 22050 Hz, mono, 16 bits.
    const DecodedOgg decide = DecodeOgg(files_, u"sound\\sys_se\\SE_02.ogg");
    EXPECT_EQ(decide.format.samplesPerSec, 22050u);
    EXPECT_EQ(decide.format.channels, 1u);
    EXPECT_EQ(decide.bytes, (22050 * 70 / 1000 + 22050 * 120 / 1000) * 2u);
    for (int i = 0; i < 15; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "sound\\sys_se\\SE_%02d.ogg", i);
        EXPECT_GT(DecodeOgg(files_, platform::Utf8ToUtf16(name)).bytes, 0u) << name;
    }
    // The music: six seconds, longer than its loop start of two.
    EXPECT_EQ(DecodeOgg(files_, u"sound\\bgm\\demo.ogg").bytes, 22050u * 6 * 2);
    TWaveReader voice;
    ASSERT_TRUE(voice.OpenStream(files_.OpenStream(u"sound\\voice\\kirra_01.wav")));
    ASSERT_NE(voice.GetFormat(), nullptr);
    EXPECT_EQ(voice.GetFormat()->samplesPerSec, 22050u);
    EXPECT_GT(voice.GetDataSize(), 0u);
}

TEST_F(MkDemoReadBack, TextTablesAndTheImageShownListRead) {
    // Line i is item i's text, the first line too (no byte-order mark in front of it).
    const std::vector<std::u16string> names = Lines(files_, u"script\\item_nam.txt", 7);
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], u"Bread");
    EXPECT_EQ(names[6], u"花の種");
    EXPECT_EQ(Lines(files_, u"script\\item_msg.txt", 1),
              std::vector<std::u16string>{u"A loaf from the bakery. Restores a little stamina."});
    // The album: a comment, the category word, then "key,thumbnail,picture".
    const std::vector<std::u16string> album = Lines(files_, u"script\\album.txt", 3);
    ASSERT_EQ(album.size(), 3u);
    EXPECT_EQ(album[0].substr(0, 1), u";");
    EXPECT_EQ(album[1], u"EVENT");
    EXPECT_EQ(album[2], u"cg\\ev_market.png,gd\\al\\ev_market_s.spd,gd\\al\\ev_market.spd");
    // The album loads its thumbnails and pictures as sprite definitions: animation 0 the whole picture.
    for (const auto& [name, width, height] :
         {std::tuple{u"gd\\al\\ev_market_s.spd", 120, 84}, std::tuple{u"gd\\al\\ev_market.spd", 640, 480}}) {
        TTextureSet set;
        TSpdData picture;
        ASSERT_TRUE(picture.LoadWithTextureSet(name, &set)) << platform::Utf16ToUtf8(name);
        ASSERT_GE(picture.GetAnimationCount(), 1u);
        ASSERT_NE(picture.GetTexture(0), nullptr);
        EXPECT_EQ(picture.GetTexture(0)->Width(), width);
        EXPECT_EQ(picture.GetTexture(0)->Height(), height);
        const TRect cell =
            picture.GetCharacter(static_cast<size_t>(picture.GetAnimation(0)[0].number)).GetLocalRect();
        EXPECT_EQ(cell.Width(), width);
        EXPECT_EQ(cell.Height(), height);
    }
    // The image-shown list that game.ini names holds the album's keys.
    EXPECT_EQ(Setting(folder_.Win(u"game.ini"), u"Q8Setting", u"ImgDisp"), u"script\\imgdisp.txt");
    TImgDispTable shown;
    ASSERT_TRUE(shown.Load(u"script\\imgdisp.txt"));
    const std::vector<std::u16string>* first = shown.NamesOf(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, std::vector<std::u16string>{u"cg\\ev_market.png"});
    EXPECT_NE(shown.NamesOf(7), nullptr);
    EXPECT_EQ(shown.NamesOf(8), nullptr);
}

}  // namespace

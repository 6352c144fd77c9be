// The bank and miscellaneous commands 0x1581-0x15C1, 0x1900-0x1911 and the ones that do nothing,
// run from assembled listings by the headless engine's frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/graphic_banks.h"
#include "script/engine/dwarf.h"
#include "script/state/image_shown_table.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "tests/support/engine_frame_fixture.h"
#include "tools/sprite_data/spd_writer.h"

namespace {

// The image-shown list: ids 1-3, id 3 listing two pictures.
std::string ImageList() {
    const std::u16string text = u"\uFEFF1,a.bmp\r\n2,b.bmp\r\n3,c.bmp\r\n3,d.bmp\r\n";
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

class MiscCommandsTest : public EngineFrameFixture {
  protected:
    void SetUp() override {
        EngineFrameFixture::SetUp();
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "mask.bmp", "mask2.bmp", "tex.bmp"})
            folder_.WriteHost(name, fixtures::FlatBmp(8, 8, 0x808080));
        SpdFixture spd;
        spd.textures = {u"tex.bmp"};
        folder_.WriteHost("x.spd", RenderSpdFile(spd));
        folder_.WriteHost("imgdisp.txt", ImageList());
        // The same files in a folder beside the game's, which a name climbing out of it could reach.
        for (const char* name : {"a.bmp", "mask.bmp", "tex.bmp"})
            outside_.WriteHost(name, fixtures::FlatBmp(8, 8, 0x808080));
        outside_.WriteHost("x.spd", RenderSpdFile(spd));
    }

    // "..\<the folder beside>\file": a name that leaves the game's folder for an existing file.
    std::string Outside(const std::string& file) const {
        return "..\\" + std::filesystem::path(outside_.Host()).filename().string() + "\\" + file;
    }
    // The same written in a listing's string (its backslashes escaped).
    std::string OutsideInListing(const std::string& file) const {
        std::string escaped;
        for (char c : Outside(file)) {
            escaped.push_back(c);
            if (c == '\\') escaped.push_back(c);
        }
        return escaped;
    }

    bool Listed(const Dwarf* dwarf) { return core_->GetDwarfList()->Contains(dwarf); }
    // Frames of 1 ms until the Dwarf is listed: the script's command started it in the last one.
    bool StartedWithin1Ms(const Dwarf* dwarf) {
        for (int i = 0; i < 10 && !Listed(dwarf); ++i) Frame(1);
        return Listed(dwarf);
    }
    // Ends the click wait the script stands at and runs the script to its next one.
    bool NextStep() {
        Click();
        return FramesUntil([&] { return Listed(core_->GetClickDwarf()); });
    }
    SurfaceBank& Pictures() { return *engine_.GetSurfaceBank(); }
    // The references of the surface bank's entry of that name (-1 without one).
    int32_t PictureReferences(std::u16string_view name) {
        for (const auto& entry : Pictures().GetEntries())
            if (entry->name == name) return entry->references;
        return -1;
    }
    int32_t SpdReferences(int32_t id) {
        const TSpdBankEntry* entry = engine_.GetSpdBank()->FindById(id);
        return entry ? entry->references : -1;
    }
    int32_t MaskReferences(const MaskPicture* image) {
        const TAlphaChBankEntry* entry = engine_.GetAlphaChBank()->FindEntry(image);
        return entry ? entry->references : -1;
    }
    const gGraphic::TStyleEntry& Style(int32_t id) { return engine_.GetGraphic()->GetStyle(id); }
    TPoint StagePosition() { return TPoint(engine_.GetGraphic()->GetX(), engine_.GetGraphic()->GetY()); }
    TImgDispTable& Shown() { return *engine_.GetImgDispTable(); }

    TempFolder outside_;
    // Runs the listing's first commands; the warnings they printed.
    std::string RunCapturingWarnings(int frames = 2) {
        testing::internal::CaptureStderr();
        Frames(frames);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(MiscCommandsTest, BankLoadKeepsOneReferenceUntilBankReleaseGivesItBack) {
    Start(
        "    bank.load \"a.bmp\"\n    bank.load \"b.bmp\"\n    click\n"
        "    bank.release \"a.bmp\"\n    bank.release \"b.bmp\"\n    click\n");
    // A reference held before: the script's load and release leave it as it was.
    const TTransparency plain;
    ASSERT_NE(Pictures().Load(u"a.bmp", plain), nullptr);
    ASSERT_EQ(PictureReferences(u"a.bmp"), 1);
    Frames(2);
    EXPECT_EQ(PictureReferences(u"a.bmp"), 2);
    EXPECT_EQ(PictureReferences(u"b.bmp"), 1) << "a picture not cached before is loaded";
    ASSERT_TRUE(NextStep());
    EXPECT_EQ(PictureReferences(u"a.bmp"), 1);
    EXPECT_EQ(PictureReferences(u"b.bmp"), 0) << "cached, no longer held";
}

TEST_F(MiscCommandsTest, BankLoadOfAPictureThatCannotBeHadWarnsWithItsFileNameAndGoesOn) {
    const struct {
        std::string spec;
        std::string name;
    } cases[] = {
        {"none.bmp", "none.bmp"},
        {"none.bmp;t", "none.bmp"},
        // A name that leaves the game's folders is not opened, though the file is there.
        {OutsideInListing("a.bmp"), Outside("a.bmp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        Start("    bank.load \"" + c.spec + "\"\n" + Store("A", 1) + "    click\n");
        const std::string err = RunCapturingWarnings();
        EXPECT_NE(
            err.find("warning 0x1002: #spr.image で指定された\"" + c.name + "\"を開くことができません。"),
            std::string::npos)
            << err;
        EXPECT_EQ(Int(u"A"), 1);
    }
    EXPECT_EQ(Pictures().GetCount(), 0u);
}

TEST_F(MiscCommandsTest, StyleDefinesTypeTimeAndAlphaPictureAndASecondDefinitionReplacesTheFirst) {
    Start(
        "    style 20, 3, 500, \"mask.bmp\"\n    click\n"
        "    style 20, 4\n    click\n"
        "    style 21, 5, 300, \"\"\n    style 22, 6, 200, \"" +
        OutsideInListing("mask.bmp") + "\"\n    click\n");
    Frames(2);
    const MaskPicture* first = Style(20).image;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Style(20).Type, 3);
    EXPECT_EQ(Style(20).Time, 500);
    EXPECT_EQ(MaskReferences(first), 1);

    ASSERT_TRUE(NextStep());
    EXPECT_EQ(Style(20).Type, 4);
    EXPECT_EQ(Style(20).Time, -1) << "no time: the effect's own";
    EXPECT_EQ(Style(20).image, nullptr);
    EXPECT_EQ(MaskReferences(first), 0) << "the first alpha picture is given back";

    ASSERT_TRUE(NextStep());
    EXPECT_EQ(Style(21).Type, 5);
    EXPECT_EQ(Style(21).Time, 300);
    EXPECT_EQ(Style(21).image, nullptr) << "an empty name loads no picture";
    EXPECT_EQ(Style(22).Type, 6);
    EXPECT_EQ(Style(22).image, nullptr) << "a name outside the game's folders is not opened";
}

TEST_F(MiscCommandsTest, SpdLoadTakesAReferenceOnTheIdsEntryAndSpdReleaseGivesOneBack) {
    Start(
        "    spd.load 7, \"x.spd\"\n    click\n"
        "    spd.load 7, \"x.spd\"\n    click\n"
        "    spd.release 7\n    spd.load 8, \"" +
        OutsideInListing("x.spd") + "\"\n    click\n");
    Frames(2);
    EXPECT_EQ(SpdReferences(7), 1);
    ASSERT_TRUE(NextStep());
    EXPECT_EQ(SpdReferences(7), 2) << "the entry already there";
    ASSERT_TRUE(NextStep());
    EXPECT_EQ(SpdReferences(7), 1);
    EXPECT_EQ(SpdReferences(8), -1) << "a name outside the game's folders is not opened";
}

TEST_F(MiscCommandsTest, ShownCommandsMarkByIdAndByNameAndTheGraphicLoaderMarksWhatItShows) {
    Start("    shown.id 2\n    shown.name \"D.BMP\"\n    shown.id 9\n    shown.name \"zz.bmp\"\n    click\n");
    ASSERT_TRUE(Shown().Load(u"imgdisp.txt"));
    ASSERT_EQ(Shown().Entries().size(), 3u);
    Frames(2);
    EXPECT_FALSE(Shown().IsShown(1));
    EXPECT_TRUE(Shown().IsShown(2));
    EXPECT_TRUE(Shown().IsShown(3)) << "the name is compared without regard to case";
    EXPECT_TRUE(Shown().IsShownByName(u"c.bmp")) << "one bit for the id's two names";

    // A picture made through the engine's graphic loader counts as shown too.
    EXPECT_NE(engine_.CreateGraphicObject(u"a.bmp"), nullptr);
    EXPECT_TRUE(Shown().IsShown(1));
}

TEST_F(MiscCommandsTest, QuakeTakesItsDefaultsAndHoldsTheThreadUntilTheStageIsStillAgain) {
    const struct {
        const char* listing;
        int32_t count, period, x, y;
        bool steady;
        TPoint crest;  // the stage a quarter period in, where the sine is at its top (256)
    } cases[] = {
        // No arguments: twice 100 ms, amplitude 40, angle 90 (vertical only).
        {"quake", 2, 100, 0, 40, true, TPoint(0, 40)},
        {"quake 3", 3, 100, 0, 40, true, TPoint(0, 40)},
        {"quake 3, 60", 3, 60, 0, 40, true, TPoint(0, 40)},
        // Dying away: at 15 ms of 60, 120 - 15 x 120 / 60 = 90 %: 20 x 256 x 90 / 100 >> 8 = 18.
        {"quake.fade 1, 60, 20", 1, 60, 0, 20, false, TPoint(0, 18)},
        // At 25 ms of 200, 105 %: 40 x 256 x 105 / 100 >> 8 = 42.
        {"quake.fade 2, 100, 40, 0", 2, 100, 40, 0, false, TPoint(42, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        Start(std::string("    ") + c.listing + "\n" + Store("A", 1) + "    click\n");
        QuakeDwarf* quake = core_->GetQuakeDwarf();
        ASSERT_TRUE(StartedWithin1Ms(quake));
        EXPECT_EQ(quake->GetCount(), c.count);
        EXPECT_EQ(quake->GetPeriod(), c.period);
        EXPECT_EQ(quake->GetAmplitudeX(), c.x);
        EXPECT_EQ(quake->GetAmplitudeY(), c.y);
        EXPECT_EQ(quake->IsSteady(), c.steady);
        const uint32_t quarter = static_cast<uint32_t>(c.period / 4);
        Frame(quarter);
        EXPECT_EQ(StagePosition(), c.crest);
        // Held until count x period ms have passed; the stage is back at the origin then.
        const uint32_t length = static_cast<uint32_t>(c.count * c.period);
        Frame(length - 2 - quarter);
        EXPECT_EQ(Int(u"A"), 0);
        EXPECT_TRUE(Listed(quake));
        Frames(2, 1);
        Frame();
        EXPECT_EQ(Int(u"A"), 1);
        EXPECT_FALSE(Listed(quake));
        EXPECT_EQ(StagePosition(), TPoint(0, 0));
    }
}

TEST_F(MiscCommandsTest, ColourFadesRunTheScreenFaderFromOrToTheOpaqueColourAndHoldTheThread) {
    const struct {
        const char* listing;
        int state;
        uint32_t endAlpha;
    } cases[] = {
        {"fade.in 0x102030, 400", TScreenFader::kFadingIn, 0},
        // The third argument is read and dropped.
        {"fade.out 0x102030, 400, 9", TScreenFader::kFadingOut, 255},
    };
    TScreenFader& fader = engine_.GetGraphic()->GetFader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        Start(std::string("    ") + c.listing + "\n" + Store("A", 1) + "    click\n");
        ASSERT_TRUE(StartedWithin1Ms(core_->GetTransitionWaitDwarf()));
        EXPECT_EQ(fader.GetState(), c.state);
        EXPECT_EQ(fader.GetColor(), 0xFF102030u) << "made opaque";
        Frame(300);
        EXPECT_EQ(Int(u"A"), 0) << "held while the fader runs";
        ASSERT_TRUE(FramesUntil([&] { return Int(u"A") == 1; }));
        EXPECT_FALSE(Listed(core_->GetTransitionWaitDwarf()));
        EXPECT_EQ(fader.GetState(), TScreenFader::kIdle);
        EXPECT_EQ(fader.GetAlpha(), c.endAlpha);
    }
    // Faded out, the screen shows the colour.
    Frame();
    EXPECT_EQ(Pixel(320, 240), 0x102030u);
}

TEST_F(MiscCommandsTest, NoOperationsAndShortArgumentListsLeaveEverythingBelowTheFrameAsItWas) {
    // Each command runs in its own frame over a value pushed below it: the value is still there for
    // the set after it. Commands given fewer arguments than they need do nothing.
    const char* const commands[] = {
        "exec! 0xF000",
        "push.i 1\n    push.i 2\n    exec 0xF000",
        "exec! 0xF001",
        "push.i 1\n    exec 0xF001",
        "push.i 1\n    push.i 2\n    push.i 3\n    exec 0x2001",
        "exec 0x2002",
        "push.s \"x\"\n    exec 0x2003",
        "push.i 1\n    exec 0x15A2",
        "push.i 20\n    exec! 0x1581",
        "exec! 0x15A0",
        "exec! 0x15A1",
        "exec! 0x15B0",
        "exec! 0x15B1",
        "push.i 7\n    exec! 0x15C0",
        "exec! 0x15C1",
        "push.i 0x102030\n    exec! 0x1910",
        "exec! 0x1911",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        Start(std::string("    push A\n    push.i 5\n    frame\n    ") + command +
              "\n    set\n    drop\n    click\n");
        const size_t styles = engine_.GetGraphic()->GetStyles().size();
        ASSERT_TRUE(Shown().Load(u"imgdisp.txt"));
        const std::string err = RunCapturingWarnings();
        EXPECT_EQ(err.find("warning"), std::string::npos) << err;
        EXPECT_EQ(Int(u"A"), 5);
        EXPECT_EQ(engine_.GetGraphic()->GetStyles().size(), styles);
        EXPECT_EQ(Pictures().GetCount(), 0u);
        EXPECT_EQ(engine_.GetSpdBank()->GetCount(), 0u);
        EXPECT_FALSE(Listed(core_->GetTransitionWaitDwarf()));
        EXPECT_FALSE(Shown().IsShown(1) || Shown().IsShown(2) || Shown().IsShown(3));
    }

    // The quake without arguments keeps its defaults whatever lies below its frame.
    Start("    push A\n    push.i 5\n    quake\n    set\n    drop\n    click\n");
    ASSERT_TRUE(StartedWithin1Ms(core_->GetQuakeDwarf()));
    EXPECT_EQ(core_->GetQuakeDwarf()->GetCount(), 2);
    EXPECT_EQ(core_->GetQuakeDwarf()->GetAmplitudeY(), 40);
    Frame(200);
    ASSERT_TRUE(FramesUntil([&] { return Int(u"A") == 5; }));
}

}  // namespace

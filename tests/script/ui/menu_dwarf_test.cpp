#include "script/ui/menu_dwarf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"
#include "script/engine/engine_settings.h"
#include "script/ui/menu.h"
#include "script/vm/script_thread.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_device.h"
#include "tests/script/ui/menu_engine_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace {

using menu_fixture::kKeyCancel;
using menu_fixture::kKeyDecide;
using menu_fixture::kKeyDown;
using menu_fixture::kKeyUp;

// Three text choices worth 10, 20 and 30 and a cancel choice worth 99; `flags` opens the menu.
// Went counts the steps the thread made past the menu.
std::string ThreeChoices(const std::string& beforeOpen = "", const std::string& flags = "") {
    return "label START\n"
           "    menu.clear\n"
           "    menu.text 10, \"One\"\n" +
           beforeOpen +
           "    menu.text 20, \"Two\"\n"
           "    menu.text 30, \"Three\"\n"
           "    menu.cancel 99\n"
           "    menu.open " +
           flags +
           "\n"
           "    push Went\n"
           "    push 1\n"
           "    set\n"
           "    drop\n"
           "idle:\n"
           "    sys.present\n"
           "    jmp @idle\n";
}

class MenuDwarfTest : public menu_fixture::MenuEngineTest {};

// Choice k of the default layout: 384 x 36, 12 pixels apart, the block of three (132 high) centred
// on the 640 x 480 screen and raised by 40: x 128, y 134 + 48 k.
constexpr int32_t kChoiceX = 128;
constexpr int32_t kChoiceWidth = 384;
constexpr int32_t kChoiceHeight = 36;
constexpr int32_t ChoiceY(int32_t k) {
    return 134 + 48 * k;
}

TEST_F(MenuDwarfTest, TheDefaultLayoutIsABlockOfChoices384By36Spaced12AndRaised40) {
    ASSERT_TRUE(Start(ThreeChoices()));
    ASSERT_TRUE(FramesUntilOpen());
    EXPECT_EQ(MenuTask().GetChoiceWidth(), 384);
    EXPECT_EQ(MenuTask().GetChoiceHeight(), 36);
    EXPECT_EQ(MenuTask().GetBlockRect(), TRect(128, 134, 384, 132));
    for (int32_t k = 0; k < 3; ++k) {
        TWidget& hit = Choices().Unit(static_cast<size_t>(k)).HitArea();
        EXPECT_EQ(hit.GetRect(), TRect(kChoiceX, ChoiceY(k), kChoiceWidth, kChoiceHeight)) << k;
        EXPECT_EQ(hit.GetId(), k);
        EXPECT_EQ(hit.GetDepth(), 1);
    }
    // The cancel unit is never shown and takes no input.
    EXPECT_FALSE(Choices().Unit(3).HitArea().IsEnabled());
    EXPECT_EQ(Variable(u"Went"), 0) << "the menu holds its thread";
}

TEST_F(MenuDwarfTest, KeysWrapSkippingTheCancelChoiceAndDecideWritesSelect) {
    // The cursor starts on the default, choice 0.
    ASSERT_TRUE(Start(ThreeChoices("    menu.default\n")));
    ASSERT_TRUE(FramesUntilOpen());
    ASSERT_EQ(MenuTask().GetCursor(), 0);
    Tap(kKeyUp);
    EXPECT_EQ(MenuTask().GetCursor(), 2) << "up from the first wraps to the last choice, past the cancel";
    Tap(kKeyDown);
    EXPECT_EQ(MenuTask().GetCursor(), 0) << "down from the last skips the cancel and wraps";
    Tap(kKeyDown);
    EXPECT_EQ(MenuTask().GetCursor(), 1);
    Tap(kKeyDecide);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), 20);
    Frame();
    EXPECT_EQ(Variable(u"Went"), 1) << "the thread goes on after the choice";
}

TEST_F(MenuDwarfTest, ACursorOfMinusOneMovesAsIfItWereTheFirstChoice) {
    struct Case {
        uint8_t key;
        int32_t cursor;
    };
    for (const Case& c : {Case{kKeyUp, 2}, Case{kKeyDown, 1}}) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(Start(ThreeChoices()));
        ASSERT_TRUE(FramesUntilOpen());
        ASSERT_EQ(MenuTask().GetCursor(), -1) << "no default";
        Tap(c.key);
        EXPECT_EQ(MenuTask().GetCursor(), c.cursor);
        // The choice under the cursor decides.
        Tap(kKeyDecide);
        EXPECT_EQ(core_->GetSelect(), (c.cursor + 1) * 10);
    }
}

TEST_F(MenuDwarfTest, CursorKeysOnAMenuWithOnlyACancelUnitLeaveTheCursor) {
    ASSERT_TRUE(
        Start("label START\n"
              "    menu.cancel 7\n"
              "    menu.default\n"
              "    menu.open\n"
              "idle:\n"
              "    sys.present\n"
              "    jmp @idle\n"));
    ASSERT_TRUE(FramesUntilOpen());
    ASSERT_EQ(MenuTask().GetCursor(), 0) << "the default is the cancel unit";
    Tap(kKeyDown);
    EXPECT_EQ(MenuTask().GetCursor(), 0);
    Tap(kKeyUp);
    EXPECT_EQ(MenuTask().GetCursor(), 0);
    Tap(kKeyCancel);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), 7);
}

TEST_F(MenuDwarfTest, TheMousePointsAndPicksAndPointingAtNothingLeavesOnlyTheCancel) {
    ASSERT_TRUE(Start(ThreeChoices("    menu.default\n")));
    ASSERT_TRUE(FramesUntilOpen());
    PointAt(kChoiceX + 10, ChoiceY(2) + 10);
    Frame();
    EXPECT_EQ(MenuTask().GetCursor(), 2);
    // Pointing at no choice: the cursor goes, a decide key decides nothing.
    PointAt(10, 10);
    Frame();
    EXPECT_EQ(MenuTask().GetCursor(), -1);
    Tap(kKeyDecide);
    EXPECT_TRUE(MenuOpen());
    // A click on a choice picks it.
    Click(kChoiceX + 300, ChoiceY(1) + 35);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), 20);

    // With the pointer on nothing, cancel still chooses the cancel unit.
    ASSERT_TRUE(Start(ThreeChoices()));
    ASSERT_TRUE(FramesUntilOpen());
    PointAt(600, 10);
    Frame();
    Tap(kKeyCancel);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), 99);
}

TEST_F(MenuDwarfTest, FlagOneLetsTheThreadGoOnWhileTheMenuWaitsForAChoice) {
    ASSERT_TRUE(Start(ThreeChoices("", "1")));
    ASSERT_TRUE(FramesUntilOpen());
    Frame();
    EXPECT_EQ(Variable(u"Went"), 1);
    Tap(kKeyDown);
    Tap(kKeyDecide);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), 20) << "a later choice of type 0 still writes $SELECT";
}

TEST_F(MenuDwarfTest, AMenuClearedWhileItIsOpenDecidesNothingAndDrawsNothing) {
    // With flags 1 the thread goes on and may clear the choices the open menu shows.
    ASSERT_TRUE(
        Start("label START\n"
              "    menu.text 10, \"One\"\n"
              "    menu.text 20, \"Two\"\n"
              "    menu.text 30, \"Three\"\n"
              "    menu.default\n"
              "    menu.open 1\n"
              "    menu.clear\n"
              "    menu.text 40, \"Late\"\n"
              "idle:\n    sys.present\n    jmp @idle\n"));
    ASSERT_TRUE(FramesUntilOpen());
    ASSERT_EQ(MenuTask().GetCursor(), 2);
    Frames(5);
    ASSERT_EQ(Choices().Size(), 1u);
    core_->SetSelect(5);
    Tap(kKeyDecide);
    EXPECT_EQ(core_->GetSelect(), 5) << "the cursor's choice is gone";
    EXPECT_EQ(MenuTask().GetCursor(), -1);
    EXPECT_TRUE(MenuOpen());
    EXPECT_EQ(Pixel(kChoiceX + 2, ChoiceY(2) + 2), 0u);
    // The keys still find the choice added since.
    Tap(kKeyDown);
    Tap(kKeyDecide);
    EXPECT_EQ(core_->GetSelect(), 40);
}

TEST_F(MenuDwarfTest, FlagTwoShowsTheMenuWithoutInputAndTheThreadGoesOn) {
    ASSERT_TRUE(Start(ThreeChoices("    menu.default\n", "2")));
    ASSERT_TRUE(FramesUntilOpen());
    Frame();
    EXPECT_EQ(Variable(u"Went"), 1);
    core_->SetSelect(5);
    Tap(kKeyDown);
    Tap(kKeyDecide);
    Click(kChoiceX + 10, ChoiceY(1) + 10);
    EXPECT_TRUE(MenuOpen()) << "no input reaches it";
    EXPECT_EQ(MenuTask().GetCursor(), 0);
    EXPECT_EQ(core_->GetSelect(), 5);
    EXPECT_NE(Pixel(kChoiceX + 1, ChoiceY(0) + 1), 0u) << "but it is drawn";
    // The close command's path: $SELECT -1 and the menu finishes.
    core_->MenuClose();
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), -1);
}

// The colour a panel of colour c and blend a leaves on black.
uint32_t PanelOnBlack(uint32_t c, uint32_t a) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) out |= (((c >> shift & 0xFF) * a + 127) / 255) << shift;
    return out;
}

void ExpectNear(uint32_t actual, uint32_t expected) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>(actual >> shift & 0xFF);
        const int e = static_cast<int>(expected >> shift & 0xFF);
        EXPECT_LE(std::abs(a - e), 1) << std::hex << actual << " vs " << expected;
    }
}

TEST_F(MenuDwarfTest, TheDrawnMenuShowsTheCursorPanelAndTheNormalPanel) {
    ASSERT_TRUE(Start(ThreeChoices("    menu.default\n")));
    ASSERT_TRUE(FramesUntilOpen());
    // The cursor's choice shows panel 0 (0x6060D4 at 192), the others panel 1 (0x808080 at 128);
    // panel 3 (blend 0) adds nothing. The left end of each choice holds no text.
    ExpectNear(Pixel(kChoiceX + 2, ChoiceY(0) + 2), PanelOnBlack(0x6060D4, 192));
    ExpectNear(Pixel(kChoiceX + 2, ChoiceY(1) + 2), PanelOnBlack(0x808080, 128));
    ExpectNear(Pixel(kChoiceX + kChoiceWidth - 1, ChoiceY(2) + kChoiceHeight - 1),
               PanelOnBlack(0x808080, 128));
    // Outside the choices, and in the gaps between them, the screen stays black.
    EXPECT_EQ(Pixel(kChoiceX - 1, ChoiceY(0) + 2), 0u);
    EXPECT_EQ(Pixel(kChoiceX + 2, ChoiceY(0) + kChoiceHeight + 5), 0u);
    EXPECT_EQ(Pixel(kChoiceX + kChoiceWidth, ChoiceY(1) + 2), 0u);
    // The text of a choice is drawn in its middle.
    int lit = 0;
    for (int32_t x = 280; x < 360; ++x)
        for (int32_t y = ChoiceY(1); y < ChoiceY(1) + kChoiceHeight; ++y)
            lit += Pixel(x, y) != Pixel(kChoiceX + 2, ChoiceY(1) + 2);
    EXPECT_GT(lit, 20);

    // The cursor moved: the panels follow.
    Tap(kKeyDown);
    ExpectNear(Pixel(kChoiceX + 2, ChoiceY(1) + 2), PanelOnBlack(0x6060D4, 192));
    ExpectNear(Pixel(kChoiceX + 2, ChoiceY(0) + 2), PanelOnBlack(0x808080, 128));

    // Decided: the menu is gone from the screen.
    Tap(kKeyDecide);
    Frame();
    EXPECT_EQ(Pixel(kChoiceX + 2, ChoiceY(1) + 2), 0u);
}

TEST_F(MenuDwarfTest, WithDepthMinus255TheMenuIsInTheScreensOwnTopLayer) {
    ASSERT_TRUE(Start(ThreeChoices("    menu.default\n")));
    MenuTask().SetDepth(-255);
    ASSERT_TRUE(FramesUntilOpen());
    const TLayerContainer::Layer* top = screen_.Layers().GetLayer(255);
    ASSERT_NE(top, nullptr);
    // Panel 3, the state's panel and the text for each of the three text choices.
    EXPECT_EQ(top->size(), 9u);
    ExpectNear(Pixel(kChoiceX + 2, ChoiceY(0) + 2), PanelOnBlack(0x6060D4, 192));
    // A pass of the core's loop that does not end the host frame does not register it twice.
    MenuTask().Run();
    MenuTask().Run();
    EXPECT_EQ(top->size(), 9u);
}

TEST_F(MenuDwarfTest, TheCursorAndDecideSoundsPlayAtTheEffectsVolume) {
    namespace audio = platform::audio;
    audio::SelectOutput(audio::OutputKind::Headless);
    platform::headless::Audio().Reset();
    ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
    const std::string wave = fixtures::PcmWave(fixtures::Ramp(44100, 2), 2, 44100);
    folder_.WriteHost("sound/on.wav", wave);
    folder_.WriteHost("sound/decide.wav", wave);
    engine_.GetSettings()->SetSeOn(u"sound\\on.wav");
    engine_.GetSettings()->SetSeDecide(u"sound\\decide.wav");
    MenuTask().LoadSounds();
    TStaticSound* cursor = MenuTask().GetCursorSound();
    TStaticSound* decide = MenuTask().GetDecideSound();
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(decide, nullptr);
    cursor->SetVolume(-5000);

    ASSERT_TRUE(Start(ThreeChoices("    menu.default\n")));
    ASSERT_TRUE(FramesUntilOpen());
    EXPECT_FALSE(cursor->IsPlaying());
    Tap(kKeyDown);
    EXPECT_TRUE(cursor->IsPlaying());
    // The effects option at its default, 255: no attenuation.
    EXPECT_EQ(cursor->GetVolume(), 0);

    // The audio manager's effects option: volume 128 is -898 hundredths of a decibel; muted, the
    // sounds do not play.
    gMusic& music = *engine_.GetMusic();
    music.SetVolume(kMixerSe, 128);
    Tap(kKeyDown);
    EXPECT_EQ(cursor->GetVolume(), -898);
    cursor->Stop();
    music.SetMute(kMixerSe, true);
    Tap(kKeyDown);
    EXPECT_FALSE(cursor->IsPlaying());
    music.SetMute(kMixerSe, false);
    EXPECT_FALSE(decide->IsPlaying());
    Tap(kKeyDecide);
    EXPECT_TRUE(decide->IsPlaying());
    EXPECT_EQ(decide->GetVolume(), -898);

    MenuTask().ReleaseAll();
    EXPECT_EQ(MenuTask().GetCursorSound(), nullptr);
    TSoundDevice::RequestShutdown();
    platform::headless::Audio().Reset();
    audio::SelectOutput(audio::OutputKind::Auto);
}

TEST_F(MenuDwarfTest, TheLookIsSavedAndLoadedInSectionMenuDwarf) {
    MenuDwarf& look = MenuTask();
    look.SetDepth(-255);
    look.SetMenuPlacement(0x11, 5, -6);
    look.SetSize(1000, 200);
    look.SetGap(30);
    look.SetTextPlacement(1, 2, 3);
    look.SetTextColors(1, 0xFF112233, 0xFF445566);
    look.SetPanel(3, 0xFF778899, 77);
    look.SetFont(u"IPAGothic");
    look.SetTextSize(30);
    look.SetTextAttrBit(0x1, true);
    look.SetTextAttrBit(0x200, false);

    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        look.Serialize(archive);
    }
    // The section opens with its marker and the ten placement fields as 16-bit values.
    const uint8_t* bytes = stream.GetBuffer();
    ASSERT_GE(stream.Size(), 22u);
    EXPECT_EQ(bytes[0], 'M');
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0x01);  // -255 as 16 bits: 0xFF01
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[4], 0x11);

    MenuDwarf loaded;
    stream.Seek(0, kSeekBegin);
    {
        TStateArchive archive(&stream, false, false);
        loaded.Serialize(archive);
    }
    EXPECT_EQ(loaded.GetDepth(), -255);
    EXPECT_EQ(loaded.GetMenuAlign(), 0x11);
    EXPECT_EQ(loaded.GetMenuX(), 5);
    EXPECT_EQ(loaded.GetMenuY(), -6);
    EXPECT_EQ(loaded.GetWidth(), 1000);
    EXPECT_EQ(loaded.GetHeight(), 200);
    EXPECT_EQ(loaded.GetGap(), 30);
    EXPECT_EQ(loaded.GetTextY(), 3);
    EXPECT_EQ(loaded.GetTextColor(1), 0xFF112233u);
    EXPECT_EQ(loaded.GetTextBackColor(1), 0xFF445566u);
    EXPECT_EQ(loaded.GetTextColor(2), 0xFFFFFFFFu);
    EXPECT_EQ(loaded.GetPanelColor(3), 0xFF778899u);
    EXPECT_EQ(loaded.GetPanelBlend(3), 77);
    EXPECT_EQ(loaded.GetFont(), u"IPAGothic");
    EXPECT_EQ(loaded.GetTextSize(), 30);
    EXPECT_EQ(loaded.GetTextAttr(), 0x21u);
    // The text style is built again from what was loaded.
    EXPECT_EQ(loaded.GetTextStyle().size, 30);
    EXPECT_EQ(loaded.GetTextStyle().flags & 0x21u, 0x21u);
}

}  // namespace

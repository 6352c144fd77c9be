// The choice-menu commands, run from assembled listings on the headless engine.

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/display/surface_sprite.h"
#include "script/ui/menu.h"
#include "script/ui/menu_dwarf.h"
#include "script/vm/script_thread.h"
#include "tests/script/ui/menu_engine_fixture.h"
#include "tests/support/error_code.h"
#include "tests/support/picture_fixtures.h"

namespace {

using menu_fixture::kKeyDecide;
using menu_fixture::kKeyDown;

class MenuCommandsTest : public menu_fixture::MenuEngineTest {
  protected:
    // A 24-bit BMP of one colour.
    void WritePicture(const std::string& name, int32_t width, int32_t height) {
        fixtures::BmpSpec spec;
        spec.width = width;
        spec.height = height;
        // BMP rows are padded to a multiple of four bytes: a width of 40 needs 120 bytes and gets
        // no padding, while a width of 5 needs 15 and gets 16. Padding and pixels are filled with
        // the same byte, so every pixel has equal red, green and blue.
        const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
        spec.pixels.assign(rowBytes * static_cast<size_t>(height), '\x40');
        folder_.WriteHost(name, fixtures::MakeBmp(spec));
    }
    // Runs the listing until its last command has run (it ends on "sys.present" forever).
    void RunListing(const std::string& listing, int frames = 30) {
        // The idle loop is glued straight onto the listing, so the listing must end with a line
        // break. The loop keeps the thread alive, and with it the state that the test wants to
        // look at.
        ASSERT_TRUE(Start(listing + "idle:\n    sys.present\n    jmp @idle\n"));
        Frames(frames);
    }
};

// The jump target lies behind code that sets Wrong, so the two variables tell whether the thread
// jumped or simply went on after the menu.
TEST_F(MenuCommandsTest, AJumpChoiceMovesTheThreadAndLeavesSelectAtMinusOne) {
    ASSERT_TRUE(
        Start("label START\n"
              "    menu.text.jump @landing, \"Go\"\n"
              "    menu.text 5, \"Stay\"\n"
              "    menu.default\n"
              "    menu.open\n"
              "    push Wrong\n    push 1\n    set\n    drop\n"
              "landing:\n"
              "    push Landed\n    push Landed\n    push 1\n    add\n    set\n    drop\n"
              "idle:\n    sys.present\n    jmp @idle\n"));
    ASSERT_TRUE(FramesUntilOpen());
    // 77 is a marker: the -1 checked below must have been written by the choice and cannot be a
    // leftover.
    core_->SetSelect(77);
    Tap(kKeyDown);  // the default is the last choice: down wraps to the jump
    Tap(kKeyDecide);
    Frames(3);
    EXPECT_EQ(core_->GetSelect(), -1);
    // The landing code adds 1 to Landed instead of setting it, so running it twice would give 2.
    EXPECT_EQ(Variable(u"Landed"), 1);
    EXPECT_EQ(Variable(u"Wrong"), 0);
}

// After is computed as InSub + 5. With the subroutine run first this is 1 + 5 = 6; had the code
// after the menu gone ahead without it, the result would be 5.
TEST_F(MenuCommandsTest, ACallChoiceReturnsToTheReturnPointAfterTheMenu) {
    ASSERT_TRUE(
        Start("label START\n"
              "    menu.text.call @sub, \"Call\"\n"
              "    menu.open\n"
              "    push After\n    push InSub\n    push 5\n    add\n    set\n    drop\n"
              "idle:\n    sys.present\n    jmp @idle\n"
              "sub:\n"
              "    push InSub\n    push 1\n    set\n    drop\n"
              "    ret\n"));
    ASSERT_TRUE(FramesUntilOpen());
    Thread* thread = core_->GetThread(0);
    ASSERT_NE(thread, nullptr);
    // An open frame keeps a marker on the stack. Making sure that there is none here lets the size
    // taken next serve as a clean baseline.
    ASSERT_FALSE(thread->FrameOpen());
    const size_t stackBefore = thread->Stack().Size();
    Tap(kKeyDown);
    Tap(kKeyDecide);
    Frames(3);
    EXPECT_EQ(core_->GetSelect(), -1);
    EXPECT_EQ(Variable(u"InSub"), 1);
    EXPECT_EQ(Variable(u"After"), 6) << "the code after the menu ran once the subroutine returned";
    // (Without the frame marker of a command that is under way at the end of the frame.)
    EXPECT_EQ(thread->Stack().Size() - (thread->FrameOpen() ? 1 : 0), stackBefore)
        << "the return took the call frame off again";
}

// Covers a menu that outlives the thread it would have to move: the decision still has to close
// the menu and write Select, with no thread to jump in.
TEST_F(MenuCommandsTest, AJumpChoiceWhoseThreadIsGoneOnlyWritesSelect) {
    ASSERT_TRUE(
        Start("label START\n"
              "    menu.text.jump @away, \"Go\"\n"
              "    menu.default\n"
              "    menu.open\n"
              "away:\n"
              "idle:\n    sys.present\n    jmp @idle\n"));
    ASSERT_TRUE(FramesUntilOpen());
    // The thread is killed while its menu is open; the menu runs on (here by hand: without a
    // thread the core's loop ends the script before its Dwarfs run).
    core_->KillThread(0);
    // The menu has to see that its thread is gone. If it still handed out the old one, the steps
    // below would not test the case at all.
    ASSERT_EQ(MenuTask().GetThread(), nullptr);
    core_->SetSelect(3);
    // One key press and one release, each polled and then followed by a single step of the menu.
    // The fixture's Tap is not used because the engine's frames no longer reach the menu.
    for (bool down : {true, false}) {
        backend_->Input().SetKey(menu_fixture::kKeyDecide, down);
        input_.Poll();
        MenuTask().Run();
    }
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), -1);
}

TEST_F(MenuCommandsTest, OpeningAMenuNotFollowedByAReturnPointIsABadCode) {
    // ".returnpoints" lets the listing write the code after the command itself.
    const std::string withoutReturnPoint =
        ".returnpoints\n"
        "label START\n"
        "    menu.text 1, \"A\"\n"
        "    frame\n"
        "    exec 0x1188\n"
        "    sys.present\n";
    ASSERT_TRUE(Start(withoutReturnPoint));
    int32_t code = 0;
    // Takes frames until one of them raises an error, 20 at most, because the failing command is
    // not reached in a known frame. If none fails, code stays 0 and the check below reports it.
    for (int i = 0; i < 20 && code == 0; ++i) code = ErrorCode([&] { engine_.RunFrame(0); });
    EXPECT_EQ(code, Thread::kErrorBadCode);
    EXPECT_FALSE(MenuOpen());

    // At the very end of the code there is no instruction to read either.
    ASSERT_TRUE(Start(".returnpoints\nlabel START\n    frame\n    exec 0x1188\n"));
    // Must go back to 0, or the loop would not run at all and the error of the first listing would
    // pass for that of the second.
    code = 0;
    for (int i = 0; i < 20 && code == 0; ++i) code = ErrorCode([&] { engine_.RunFrame(0); });
    EXPECT_EQ(code, Thread::kErrorBadCode);

    // Followed by its return point, the menu opens with that point's id.
    ASSERT_TRUE(
        Start(".returnpoints @rp\n"
              "label START\n"
              "    menu.text 1, \"A\"\n"
              "    frame\n"
              "    exec 0x1188\n"
              "rp:\n"
              "    retpoint 0\n"
              "    sys.present\n"));
    ASSERT_TRUE(FramesUntilOpen());
    // @rp is the first entry of the .returnpoints list and is marked by "retpoint 0", hence the id
    // 0.
    EXPECT_EQ(MenuTask().GetReturnPointId(), 0);
}

// Text colours exist for states 0 to 2 and panels for 0 to 3. The listing therefore also addresses
// state 3 and panel 4, with colours used nowhere else, so that a stray write can be found.
TEST_F(MenuCommandsTest, TheAppearanceCommandsSetTheLookAndIgnoreStatesOutOfRange) {
    RunListing(
        "label START\n"
        "    menu.place 0x22\n"
        "    menu.size 1000, 200\n"
        "    menu.gap 30\n"
        "    menu.textplace 1, 4, 5\n"
        "    menu.textcolor 2, 0x123456\n"
        "    menu.textcolor 3, 0x654321, 0x111111\n"
        "    menu.panel 1, 0x0000FF\n"
        "    menu.panel 4, 0x00FF00, 9\n"
        "    menu.font \"IPAMincho\"\n"
        "    menu.textsize 30\n"
        "    menu.bold.on\n"
        "    menu.shadow.off\n"
        "    menu.outline.on\n"
        "    menu.attr200.off\n");
    MenuDwarf& look = MenuTask();
    EXPECT_EQ(look.GetMenuAlign(), 0x22);
    EXPECT_EQ(look.GetMenuX(), 0) << "the absent offsets are 0";
    EXPECT_EQ(look.GetMenuY(), 0);
    EXPECT_EQ(look.GetWidth(), 1000);
    EXPECT_EQ(look.GetHeight(), 200);
    EXPECT_EQ(look.GetGap(), 30);
    EXPECT_EQ(look.GetTextAlign(), 1);
    EXPECT_EQ(look.GetTextX(), 4);
    EXPECT_EQ(look.GetTextY(), 5);
    EXPECT_EQ(look.GetTextColor(2), 0xFF123456u) << "made opaque";
    EXPECT_EQ(look.GetTextBackColor(2), 0xFF000000u) << "the default background";
    EXPECT_EQ(look.GetPanelColor(1), 0xFF0000FFu);
    // The command gave a colour and no blend, so the blend is fully opaque.
    EXPECT_EQ(look.GetPanelBlend(1), 255);
    // Looks for the colour meant for panel 4 in each valid panel; the next line does the same for
    // text state 3.
    for (size_t panel = 0; panel < 4; ++panel) EXPECT_NE(look.GetPanelColor(panel), 0xFF00FF00u) << panel;
    for (size_t state = 0; state < 3; ++state) EXPECT_NE(look.GetTextColor(state), 0xFF654321u) << state;
    EXPECT_EQ(look.GetFont(), u"IPAMincho");
    EXPECT_EQ(look.GetTextSize(), 30);
    // Step by step: 0x220 with bold (0x1) is 0x221, without shadow (0x20) 0x201, with outline
    // (0x10) 0x211, and without 0x200 it is 0x11.
    EXPECT_EQ(look.GetTextAttr(), 0x11u) << "0x220 with bold and outline set, shadow and 0x200 cleared";

    // Clearing gives every panel opaque black with blend 0, so the colour remains set while the
    // panel contributes nothing. MenuTask() is asked again here because look was fetched before
    // this listing was started.
    RunListing("label START\n    menu.panel.clear\n");
    for (size_t panel = 0; panel < 4; ++panel) {
        EXPECT_EQ(MenuTask().GetPanelColor(panel), 0xFF000000u);
        EXPECT_EQ(MenuTask().GetPanelBlend(panel), 0);
    }
}

TEST_F(MenuCommandsTest, PictureChoicesTakeTheirPicturesAndSurviveASave) {
    WritePicture("data/on.bmp", 40, 20);
    WritePicture("data/off.bmp", 40, 20);
    // The missing picture is reported on stderr. The capture has to begin before the listing runs
    // and is ended by GetCapturedStderr.
    testing::internal::CaptureStderr();
    RunListing(
        "label START\n"
        "    menu.pic 3, 100, 50, \"data\\\\on.bmp\", \"data\\\\off.bmp\"\n"
        "    menu.pic.jump 4, 0x80000, 300, \"data\\\\missing.bmp\"\n");
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("warning 0x1005"), std::string::npos) << warnings;

    Menu& menu = Choices();
    ASSERT_EQ(menu.Size(), 2u);
    MenuUnit& first = menu.Unit(0);
    EXPECT_EQ(first.Type, MenuUnit::kPictureSelect);
    EXPECT_EQ(first.Value, 3);
    ASSERT_NE(first.Sprite[0], nullptr);
    ASSERT_NE(first.Sprite[1], nullptr);
    // A choice has room for three pictures. Two were given, so the last place stays empty.
    EXPECT_EQ(first.Sprite[2], nullptr);
    EXPECT_EQ(first.Sprite[0]->GetPosition(), TPoint(100, 50));
    EXPECT_EQ(first.Sprite[1]->GetSize(), TPoint(40, 20));
    EXPECT_EQ(menu.Unit(1).Type, MenuUnit::kPictureJump);
    // The unit itself is kept with its type and value; it merely has no picture.
    EXPECT_EQ(menu.Unit(1).Sprite[0], nullptr) << "the picture that cannot be made is left out";

    // A save taken while the menu is being built gives the same units and pictures back.
    TMemoryStream stream;
    {
        // The inner block ends the archive's life before the stream is rewound and read. The first
        // flag is true for writing here and false for reading further down.
        TStateArchive archive(&stream, true, false);
        menu.Serialize(archive);
    }
    Menu loaded;
    // Writing left the stream at its end, so reading has to start over from the beginning.
    stream.Seek(0, kSeekBegin);
    {
        TStateArchive archive(&stream, false, false);
        loaded.Serialize(archive);
    }
    ASSERT_EQ(loaded.Size(), 2u);
    ASSERT_NE(loaded.Unit(0).Sprite[1], nullptr);
    EXPECT_EQ(loaded.Unit(0).Sprite[1]->GetKind(), first.Sprite[1]->GetKind());
    EXPECT_EQ(loaded.Unit(0).Sprite[0]->GetPosition(), TPoint(100, 50));
    EXPECT_EQ(loaded.Unit(0).Sprite[1]->GetSize(), TPoint(40, 20));
    // This unit has no picture, so its value also shows that an empty picture place does not throw
    // the reading of later fields out of step.
    EXPECT_EQ(loaded.Unit(1).Value, 4);

    // Opened, the choice's hit area covers its pictures, and a click on them decides it.
    ASSERT_TRUE(
        Start("label START\n"
              "    menu.pic 3, 100, 50, \"data\\\\on.bmp\", \"data\\\\off.bmp\"\n"
              "    menu.open\n"
              "idle:\n    sys.present\n    jmp @idle\n"));
    ASSERT_TRUE(FramesUntilOpen());
    // The area is the position given in the listing, 100, 50, with the 40 by 20 size of the
    // bitmaps. The click at 120, 60 falls inside it, since x runs from 100 to 139 and y from 50 to
    // 69.
    EXPECT_EQ(Choices().Unit(0).HitArea().GetRect(), TRect(100, 50, 40, 20));
    Click(120, 60);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(core_->GetSelect(), 3);
}

// The listing mixes entries that must join a list with two that must not: panel 7, which is out of
// range, and a file that does not exist.
TEST_F(MenuCommandsTest, PanelAndMenuPicturesJoinTheirListsWithTheirBlend) {
    WritePicture("data/panel.bmp", 8, 8);
    testing::internal::CaptureStderr();
    RunListing(
        "label START\n"
        "    menu.panel.image 2, \"data\\\\panel.bmp\", 0x11, 3, 4, 99\n"
        "    menu.panel.image 7, \"data\\\\panel.bmp\", 0\n"
        "    menu.image \"data\\\\panel.bmp\", 0x22\n"
        "    menu.image \"data\\\\nothing.bmp\", 0\n");
    const std::string warnings = testing::internal::GetCapturedStderr();
    // A missing panel or menu picture is reported as 0x1002, unlike that of a choice, which gives
    // 0x1005.
    EXPECT_NE(warnings.find("warning 0x1002"), std::string::npos) << warnings;

    const ImageDef& panel = MenuTask().GetPanelImages(2);
    ASSERT_EQ(panel.Size(), 1u);
    EXPECT_EQ(panel.At(0).Align, 0x11);
    EXPECT_EQ(panel.At(0).OffsetX, 3);
    EXPECT_EQ(panel.At(0).OffsetY, 4);
    EXPECT_EQ(panel.At(0).Sprite->GetOpacity(), 99u);
    const ImageDef& own = MenuTask().GetMenuImages();
    ASSERT_EQ(own.Size(), 1u) << "the picture that cannot be made adds nothing";
    EXPECT_EQ(own.At(0).Align, 0x22);
    EXPECT_EQ(own.At(0).Sprite->GetOpacity(), 255u) << "the default blend";

    // Both lists are filled before they are cleared within the same listing. Besides the colours
    // and blends, menu.panel.clear also drops the pictures of the panels.
    RunListing(
        "label START\n"
        "    menu.panel.image 2, \"data\\\\panel.bmp\", 0\n"
        "    menu.image \"data\\\\panel.bmp\", 0\n"
        "    menu.image.clear\n"
        "    menu.panel.clear\n");
    EXPECT_EQ(MenuTask().GetMenuImages().Size(), 0u);
    EXPECT_EQ(MenuTask().GetPanelImages(2).Size(), 0u);
}

}  // namespace

// The name-entry dialog in a real window on a private Xvfb: text typed through the X server's test
// extension (xdotool) must arrive in the dialog's edit fields through the SDL back end's text input,
// and the dialog must answer with the names typed. The test program starts itself a second time as
// the dialog's process (a switch in its environment makes it run the dialog instead of its tests).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/core/text_encoding.h"
#include "game/screens/name_entry_dialog.h"
#include "platform/window/window_system.h"
#include "tools/sdl_probe/x11_harness.h"

namespace {

constexpr char kChildSwitch[] = "TESSALY_NAME_DIALOG_CHILD";
constexpr char kCaption[] = "Tessaly Name Dialog";

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) AppendUtf8(out, unit);
    return out;
}

// Says on its output when it is up, so the parent knows when to type.
class AnnouncedNameDialog : public NameEntryDialog {
  public:
    intptr_t HandleMessage() override {
        const intptr_t result = NameEntryDialog::HandleMessage();
        if (CurrentMessage() == platform::WM_INITDIALOG) {
            std::printf("dialog open\n");
            std::fflush(stdout);
        }
        return result;
    }
};

// The dialog's process: a real window with the dialog over it; it prints the outcome and ends.
void RunChild() {
    TWindow window{u"NameDialogOwner"};
    window.SetCaption(u"Tessaly Name Dialog");
    window.SetSize(640, 480);
    if (window.Create(nullptr, 0, 0) != 0) {
        std::printf("no window\n");
        return;
    }
    window.Show(platform::SW_SHOW);
    AnnouncedNameDialog dialog;
    dialog.SetCaption(u"Tessaly");
    dialog.SetText1(u"娘の名前");
    dialog.SetText2(u"姓");
    const intptr_t result = dialog.Run(TWindow::GetHwnd(&window));
    std::printf("result %d [%s] [%s]\n", static_cast<int>(result), Utf8(dialog.GetName1()).c_str(),
                Utf8(dialog.GetName2()).c_str());
}

// Started again by the test with the switch set, the program runs the dialog in place of its tests.
class ChildSwitch : public testing::Environment {
  public:
    void SetUp() override {
        if (!std::getenv(kChildSwitch)) return;
        RunChild();
        std::fflush(stdout);
        std::exit(0);
    }
};
const testing::Environment* const kChild = testing::AddGlobalTestEnvironment(new ChildSwitch);

TEST(NameEntryDialogXvfbTest, TypedTextArrivesInTheEditsAndOkAnswersTheNames) {
    if (!sdltest::FindInPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (!sdltest::FindInPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    sdltest::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
    sdltest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    sdltest::Child child({"/proc/self/exe", "--gtest_filter=NameEntryDialogXvfbTest.*"},
                         {
                             {"DISPLAY", xvfb.Name()},
                             {"WAYLAND_DISPLAY", ""},
                             {"TESSALY_PLATFORM", ""},
                             {"XDG_RUNTIME_DIR", temp.Path()},
                             {"LANG", "C.UTF-8"},
                             {kChildSwitch, "1"},
                         },
                         temp.Path() + "/child.log");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(sdltest::WaitFor([&] { return child.Log().find("dialog open\n") != std::string::npos; }))
        << child.Log();
    std::string xid;
    sdltest::WaitFor([&] {
        xid = sdltest::XdotoolOutput(xvfb.Name(),
                                     std::string("search --onlyvisible --name '^") + kCaption + "$'");
        return !xid.empty();
    });
    ASSERT_FALSE(xid.empty()) << child.Log();
    const auto xdo = [&](const std::string& arguments) { return sdltest::Xdotool(xvfb.Name(), arguments); };
    ASSERT_TRUE(sdltest::BindCharacters(xvfb.Dpy(), "マリーアン"));
    ASSERT_EQ(xdo("windowfocus --sync " + xid), 0);
    // Half-width text is refused and the box stays open; the names typed after it are taken.
    ASSERT_EQ(xdo("type --delay 40 'ab'"), 0);
    ASSERT_EQ(xdo("key --delay 40 Return BackSpace BackSpace"), 0);
    ASSERT_EQ(xdo("type --delay 40 'マリー'"), 0);
    ASSERT_EQ(xdo("key --delay 40 Tab"), 0);
    ASSERT_EQ(xdo("type --delay 40 'アン'"), 0);
    ASSERT_EQ(xdo("key --delay 40 Return"), 0);
    EXPECT_EQ(child.WaitExit(), 0) << child.Log();
    EXPECT_NE(child.Log().find("result 1 [マリー] [アン]"), std::string::npos) << child.Log();
    EXPECT_EQ(child.Log().find("Sanitizer"), std::string::npos) << child.Log();
}

}  // namespace

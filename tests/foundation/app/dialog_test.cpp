/*
 * Runs TDialog modal, paused-modal and modeless on the headless backend, so no user or visible
 * window is needed. A test queues a script of DialogAction steps before it calls DoModal, and the
 * backend plays them while that call is running. NameDialog turns the resulting messages into log
 * entries, a stored name and an EndDialog value. The test compares these afterwards, because
 * control comes back to it only when the run is over.
 */
#include "foundation/app/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/app/app_shell.h"
#include "foundation/app/window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources/resources.h"

namespace {

using namespace platform;
using headless::DialogAction;
using Log = std::vector<std::string>;

constexpr int kNameEdit = 1001;
constexpr int kLabel = 1003;

DialogTemplate NameTemplate() {
    DialogTemplate t;
    t.caption = u"Tessaly";
    t.width = 186;
    t.height = 118;
    t.controls = {
        {kLabel, ControlKind::Static, SS_CENTER, 7, 7, 172, 8, u"label"},
        {kNameEdit, ControlKind::Edit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 38, 18, 111, 14, u""},
        {IDOK, ControlKind::DefPushButton, 0, 39, 96, 50, 14, u"OK"},
        {IDCANCEL, ControlKind::PushButton, 0, 97, 96, 50, 14, u"Cancel"},
    };
    return t;
}

// Accepts OK only with a name of 1 to 6 units; Cancel ends with 2.
class NameDialog : public TDialog {
  public:
    NameDialog(const DialogTemplate* t, Log& log) : TDialog(t), log_(log) {}
    NameDialog(uint16_t id, Log& log) : TDialog(id), log_(log) {}

    // Returns 1 for a message it has dealt with and 0 for a command it ignores; everything else
    // goes to TDialog.
    intptr_t HandleMessage() override {
        switch (CurrentMessage()) {
            case WM_INITDIALOG:
                log_.push_back(GetHwnd() ? "init with handle" : "init without handle");
                initOwner = platform::GetOwner(GetHwnd());
                // Without an application object no cursor entry is written, so the tests that
                // create none expect just the handle entry before the "ok" ones.
                if (TShellApplication* app = TShellApplication::Get()) {
                    log_.push_back(app->IsCursorHidden() ? "cursor hidden" : "cursor shown");
                }
                CentreOnOwner();
                SetItemText(kLabel, u"名前を入力してください");
                return 1;
            case WM_COMMAND: {
                // The low word of WM_COMMAND's wParam is the control id; the high word can hold a
                // notification code and must not take part in the comparison.
                const uint32_t id = LoWord(CurrentWParam());
                if (id == IDCANCEL) {
                    EndDialog(2);
                    return 1;
                }
                if (id != IDOK) return 0;
                char16_t buffer[15];
                // The count of 15 includes the terminator, so length is at most 14 and the
                // assignment below copies the text without it.
                const int32_t length = GetItemText(kNameEdit, buffer, 15);
                name.assign(buffer, static_cast<size_t>(length));
                log_.push_back("ok " + std::to_string(length));
                // A refused name leaves the dialog open, yet the command still counts as handled.
                // Length 3 ends it with 1; 0 or 8 does not.
                if (length >= 1 && length <= 6) EndDialog(1);
                return 1;
            }
            default:
                return TDialog::HandleMessage();
        }
    }

    std::u16string name;
    WindowHandle initOwner = nullptr;

  private:
    Log& log_;
};

class DialogTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse, so the fake clocks are in place
    // before the backend and outlast it.
    headless::ScopedFakeClocks clocks;
    headless::ScopedHeadless backend;
    DialogTemplate nameTemplate = NameTemplate();
    Log log;
};

TEST_F(DialogTest, EndDialogValueThroughTheActionScript) {
    backend->QueueDialogScript({DialogAction::SetText(kNameEdit, u"マリー"), DialogAction::Click(IDOK)});
    NameDialog dialog(&nameTemplate, log);
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    EXPECT_EQ(dialog.name, u"マリー");
    EXPECT_EQ(log.front(), "init with handle");  // the first message already reached the object
    EXPECT_EQ(dialog.GetHwnd(), nullptr);        // forgotten once destroyed
    ASSERT_EQ(backend->DialogRuns().size(), 1u);
    EXPECT_TRUE(backend->DialogRuns()[0].failures.empty());
    EXPECT_EQ(backend->LastControlText(kLabel), u"名前を入力してください");
}

TEST_F(DialogTest, RefusedOkLeavesTheDialogOpen) {
    // The first click finds an empty edit field and logs "ok 0"; the second reads 8 units, over
    // the limit of 6. A step that does not hold is reported in the run's failures, which must
    // therefore be checked too.
    backend->QueueDialogScript({DialogAction::Click(IDOK), DialogAction::ExpectOpen(),
                                DialogAction::SetText(kNameEdit, u"長すぎる名前です"),
                                DialogAction::Click(IDOK), DialogAction::ExpectOpen(),
                                DialogAction::Click(IDCANCEL)});
    NameDialog dialog(&nameTemplate, log);
    EXPECT_EQ(dialog.DoModal(nullptr), 2);
    EXPECT_EQ(log, (Log{"init with handle", "ok 0", "ok 8"}));
    EXPECT_TRUE(backend->DialogRuns()[0].failures.empty());
}

// The 14 units read are more than 6, so OK is refused and Cancel has to end the run. The name
// survives because it is stored before the length is tested.
TEST_F(DialogTest, ReadingIsCutToTheBuffer) {
    backend->QueueDialogScript({DialogAction::SetText(kNameEdit, u"abcdefghijklmnopqrst"),
                                DialogAction::Click(IDOK), DialogAction::Click(IDCANCEL)});
    NameDialog dialog(&nameTemplate, log);
    EXPECT_EQ(dialog.DoModal(nullptr), 2);
    EXPECT_EQ(dialog.name, u"abcdefghijklmn");  // 15-unit buffer: 14 units and the terminator
}

TEST_F(DialogTest, OwnerDefaultsToTheShellsMainWindowAndTheDialogIsCentredOnIt) {
    TAppShellBase shell(u"VELTRA", u"Tessaly+");
    TWindow main(u"Main");
    main.SetSize(640, 480);
    ASSERT_EQ(main.Create(nullptr, 0, 0), 0);
    main.Show(SW_SHOW);
    ASSERT_EQ(shell.GetMainWindow(), &main);

    Rect dialogRect;
    struct Probe : NameDialog {
        using NameDialog::NameDialog;
        Rect* rect = nullptr;
        intptr_t HandleMessage() override {
            // The base handler centres the dialog, so the rectangle is read after it. It must be
            // copied out here, since the handle is gone once DoModal returns.
            const intptr_t result = NameDialog::HandleMessage();
            if (CurrentMessage() == WM_INITDIALOG) platform::GetWindowRect(GetHwnd(), rect);
            return result;
        }
    } dialog(&nameTemplate, log);
    dialog.rect = &dialogRect;
    backend->QueueDialogScript({DialogAction::Click(IDCANCEL)});
    EXPECT_EQ(dialog.DoModal(nullptr), 2);
    EXPECT_EQ(dialog.GetOwner(), main.GetHwnd());
    EXPECT_EQ(dialog.initOwner, main.GetHwnd());
    Rect owner;
    main.GetWindowRect(&owner);
    EXPECT_EQ(dialogRect.left, owner.left + (owner.Width() - dialogRect.Width()) / 2);
    EXPECT_EQ(dialogRect.top, owner.top + (owner.Height() - dialogRect.Height()) / 2);
}

TEST_F(DialogTest, RegisteredTemplateAndUnknownTemplate) {
    RegisterDialogTemplate(102, nameTemplate);
    backend->QueueDialogScript({DialogAction::SetText(kNameEdit, u"a"), DialogAction::Click(IDOK)});
    NameDialog registered(102, log);
    EXPECT_EQ(registered.GetTemplateId(), 102);
    EXPECT_EQ(registered.DoModal(nullptr), 1);
    RemoveDialogTemplate(102);
    NameDialog unknown(4321, log);
    // A template that cannot be found gives -1, distinct from the 1 and 2 that NameDialog passes
    // to EndDialog.
    EXPECT_EQ(unknown.DoModal(nullptr), -1);
    EXPECT_EQ(unknown.CreateModeless(nullptr), nullptr);
}

class ModalApplication : public TShellApplication {
  public:
    explicit ModalApplication(Log& log) : log_(log) {}
    bool Init(TInstanceHandle, TWindow*) override { return true; }
    void BeginModal() override { log_.push_back("begin modal"); }
    void EndModal() override { log_.push_back("end modal"); }

  private:
    Log& log_;
};

// The flag is set beforehand, reads as shown during WM_INITDIALOG and is set again afterwards.
// BeginModal comes before the dialog's first message and EndModal after its last logged one.
TEST_F(DialogTest, DoModalPausedBracketsTheRunAndRestoresTheCursorFlag) {
    ModalApplication app(log);
    app.SetCursorHidden(true);
    backend->QueueDialogScript({DialogAction::SetText(kNameEdit, u"名"), DialogAction::Click(IDOK)});
    NameDialog dialog(&nameTemplate, log);
    EXPECT_EQ(dialog.DoModalPaused(nullptr), 1);
    EXPECT_EQ(log, (Log{"begin modal", "init with handle", "cursor shown", "ok 1", "end modal"}));
    EXPECT_TRUE(app.IsCursorHidden());
}

// CreateModeless returns while the dialog is still open, so the test works on the controls
// directly instead of through a script.
TEST_F(DialogTest, ModelessDialogLivesUntilDestroyed) {
    NameDialog dialog(&nameTemplate, log);
    const WindowHandle created = dialog.CreateModeless(nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(dialog.GetHwnd(), created);
    EXPECT_TRUE(dialog.SetItemText(kNameEdit, u"abc"));
    EXPECT_EQ(dialog.GetItemText(kNameEdit), u"abc");
    EXPECT_TRUE(dialog.Destroy());
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    EXPECT_FALSE(dialog.SetItemText(kNameEdit, u"x"));  // no window: nothing happens
    EXPECT_EQ(TDialog::GetHwnd(nullptr), nullptr);
}

}  // namespace

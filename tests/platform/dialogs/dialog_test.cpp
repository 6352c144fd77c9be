/*
 * Runs dialogs built from in-memory templates without a screen and checks layout, message order,
 * keyboard and mouse handling, drawing and results. The fixture registers a name-entry template
 * and an owner window that already shows a plain frame. A test sets up a shared probe, queues a
 * script of user actions or injects raw input, and then calls the blocking dialog function. The
 * dialog procedure logs what it receives into the probe, fills the fields from it and stores
 * accepted names back. Input must be queued before the call or from the init hook, since control
 * returns once the dialog has ended.
 */
#include "platform/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace platform {
namespace {

using headless::DialogAction;
using headless::ScopedHeadless;

constexpr int kTemplateId = 7102;
constexpr int kName1 = 1001, kName2 = 1002, kLabel1 = 1003, kLabel2 = 1004, kNote = 1006;

// The shape of the game's name-entry template: two centred labels, two edits, a two-line note,
// OK (default) and Cancel.
DialogTemplate NameTemplate() {
    DialogTemplate t;
    t.caption = u"Tessaly";
    t.style = 0x80C800C8;
    t.width = 186;
    t.height = 118;
    t.fontFace = u"MS Shell Dlg";
    t.fontPoints = 8;
    uint32_t edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // The order of this list is also the Tab order: first edit, second edit, OK, Cancel. Static
    // labels are skipped. The key tests count Tab presses on that basis.
    t.controls = {
        {kLabel1, ControlKind::Static, SS_CENTER, 7, 7, 172, 8, u"靜態的"},
        {kName1, ControlKind::Edit, edit, 38, 18, 111, 14, u""},
        {kLabel2, ControlKind::Static, SS_CENTER, 7, 38, 172, 8, u"靜態的"},
        {kName2, ControlKind::Edit, edit, 38, 49, 111, 14, u""},
        {kNote, ControlKind::Static, SS_CENTER, 7, 70, 172, 19, u"靜態的"},
        {IDOK, ControlKind::DefPushButton, 0, 39, 96, 50, 14, u"ＯＫ"},
        {IDCANCEL, ControlKind::PushButton, 0, 97, 96, 50, 14, u"取消"},
    };
    return t;
}

// What the dialog procedure saw, and how it answers.
struct Probe {
    std::vector<Message> log;
    std::u16string name1 = u"ははは";
    std::u16string name2 = u"パパ";
    std::u16string accepted1;
    std::u16string accepted2;
    // Runs inside WM_INITDIALOG after the fields are filled, so a test can inspect or change the
    // live dialog before any user action.
    std::function<void(WindowHandle)> onInit;
};
// ProbeProc uses this pointer without a null check, so a dialog with that procedure must be gone
// before TearDown clears it.
Probe* gProbe = nullptr;
// When set, both the dialog and the owner procedure append here, which keeps the relative order of
// their messages in one list.
std::vector<Message>* gOwnerLog = nullptr;

// Accepts OK only when the first name is not empty, like a name dialog with a length rule.
intptr_t ProbeProc(WindowHandle dialog, uint32_t m, uintptr_t wp, intptr_t lp) {
    gProbe->log.push_back({dialog, m, wp, lp});
    if (gOwnerLog) gOwnerLog->push_back({dialog, m, wp, lp});
    switch (m) {
        case WM_INITDIALOG:
            SetDlgItemText(dialog, kLabel1, u"Name of the daughter");
            SetDlgItemText(dialog, kName1, gProbe->name1);
            SetDlgItemText(dialog, kName2, gProbe->name2);
            if (gProbe->onInit) gProbe->onInit(dialog);
            // A non-zero answer leaves the initial focus to the dialog manager, which puts it on
            // the control named in wParam.
            return 1;
        case WM_COMMAND:
            if (LoWord(wp) == IDCANCEL) {
                EndDialog(dialog, 2);
                return 1;
            }
            if (LoWord(wp) == IDOK) {
                // Room for 14 characters and the terminator; longer names are cut.
                char16_t buffer[15];
                GetDlgItemText(dialog, kName1, buffer, 15);
                // Returning without EndDialog is what keeps the dialog open after a refused OK.
                if (buffer[0] == 0) return 1;
                // The name "box" opens a nested message box from within the OK handler, for the
                // test of a box over a running dialog. An answer other than Yes keeps the dialog
                // open.
                if (std::u16string_view(buffer) == u"box" &&
                    MessageBox(dialog, u"Sure?", u"", MB_YESNO) != IDYES) {
                    return 1;
                }
                // Copied before the next read, because the same buffer then receives the second
                // name.
                gProbe->accepted1 = buffer;
                GetDlgItemText(dialog, kName2, buffer, 15);
                gProbe->accepted2 = buffer;
                // The procedure ends with 1 for an accepted OK and 2 for Cancel; the tests compare
                // these values with the result of the run.
                EndDialog(dialog, 1);
            }
            return 1;
        default:
            return 0;
    }
}

intptr_t OwnerProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (gOwnerLog) gOwnerLog->push_back({w, m, wp, lp});
    return DefWindowProc(w, m, wp, lp);
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gProbe = &probe;
        RegisterDialogTemplate(kTemplateId, NameTemplate());
        WindowClass cls;
        cls.name = u"Owner";
        cls.procedure = OwnerProc;
        ASSERT_TRUE(RegisterClass(cls));
        owner =
            CreateWindow(0, u"Owner", u"Game", WS_CAPTION | WS_SYSMENU, 100, 100, 646, 509, nullptr, 0, 0);
        ShowWindow(owner, SW_SHOW);
        // A uniform colour makes any pixel drawn by a dialog stand out from the owner's picture.
        std::vector<uint32_t> frame(640 * 480, 0xFF102030);
        PresentFrame(owner, frame.data(), 640, 480, 640);
        Message m;
        while (PeekMessage(m, true)) DispatchMessage(m);
        // Drops the owner's first frame, so the list then holds just what the test itself causes.
        headless->ClearFrames();
    }
    void TearDown() override {
        gProbe = nullptr;
        gOwnerLog = nullptr;
        RemoveDialogTemplate(kTemplateId);
    }

    // Queues the script first because DialogBox blocks until the dialog ends. The 42 is the init
    // parameter, expected back as lParam of WM_INITDIALOG.
    intptr_t Run(std::vector<DialogAction> script) {
        headless->QueueDialogScript(std::move(script));
        return DialogBox(kTemplateId, owner, ProbeProc, 42);
    }

    // Needs at least one finished run, since it takes the last element without checking for an
    // empty list.
    const headless::DialogRun& LastRun() { return headless->DialogRuns().back(); }

    ScopedHeadless headless;
    Probe probe;
    WindowHandle owner = nullptr;
};

TEST(DialogTemplatesTest, RegisterReplaceAndRemove) {
    EXPECT_EQ(FindDialogTemplate(102), nullptr) << "the name dialog belongs to the game layer";
    DialogTemplate t;
    t.caption = u"one";
    RegisterDialogTemplate(900, t);
    // Registering an id again replaces its template instead of failing or keeping the first one.
    t.caption = u"two";
    RegisterDialogTemplate(900, t);
    ASSERT_NE(FindDialogTemplate(900), nullptr);
    EXPECT_EQ(FindDialogTemplate(900)->caption, u"two");
    EXPECT_TRUE(RemoveDialogTemplate(900));
    EXPECT_FALSE(RemoveDialogTemplate(900));
}

TEST_F(DialogTest, LayoutFollowsDialogUnits) {
    DialogTemplate t = NameTemplate();
    // With a base unit of 6 x 13 pixels, x is scaled by 6/4 and y by 13/8: 186 becomes 279, and
    // 118 becomes 191.75, rounded to 192.
    EXPECT_EQ(DialogBaseUnits(t), (Point{6, 13}));
    EXPECT_EQ(DialogUnitsToPixels(t, 0, 0, 186, 118), (Rect{0, 0, 279, 192}));
    struct Case {
        int id;
        Rect expected;  // dialog client coordinates
    };
    // Edges are rounded, not sizes. The second edit ends at unit 49 + 14 = 63, which is 102.375
    // and so pixel 102; rounding its top to 80 and its height to 23 would give 103.
    const Case cases[] = {
        {kLabel1, {11, 11, 269, 24}},     {kName1, {57, 29, 224, 52}},  {kLabel2, {11, 62, 269, 75}},
        {kName2, {57, 80, 224, 102}},     {kNote, {11, 114, 269, 145}}, {IDOK, {59, 156, 134, 179}},
        {IDCANCEL, {146, 156, 221, 179}},
    };
    probe.onInit = [&](WindowHandle dialog) {
        Rect client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client, (Rect{0, 0, 279, 192}));
        for (const auto& c : cases) {
            Rect r;
            ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, c.id), &r));
            // Window rectangles are in screen coordinates, so the client origin of the dialog is
            // subtracted to compare with the template.
            Point origin{0, 0};
            ClientToScreen(dialog, &origin);
            Rect local{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
            EXPECT_EQ(local, c.expected) << "control " << c.id;
        }
    };
    Run({DialogAction::Close()});
}

TEST_F(DialogTest, InitDialogComesFirstAndEndDialogValueIsReturned) {
    uintptr_t firstEdit = 0;
    probe.onInit = [&](WindowHandle dialog) {
        // The handle has to be taken while the dialog lives; after the run the control no longer
        // exists.
        firstEdit = reinterpret_cast<uintptr_t>(GetDlgItem(dialog, kName1));
    };
    EXPECT_EQ(Run({DialogAction::SetText(kName1, u"ＡＢ"), DialogAction::Click(IDOK)}), 1);
    ASSERT_FALSE(probe.log.empty());
    EXPECT_EQ(probe.log.front().message, WM_INITDIALOG);
    EXPECT_EQ(probe.log.front().lParam, 42);
    EXPECT_EQ(probe.log.front().wParam, firstEdit) << "wParam names the first tab stop";
    EXPECT_EQ(probe.log.back().message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(probe.log.front().window));
    EXPECT_EQ(probe.accepted1, u"ＡＢ");
    // The script leaves the second field alone, so the text set during init comes back.
    EXPECT_EQ(probe.accepted2, u"パパ");
    EXPECT_TRUE(LastRun().failures.empty());
    EXPECT_EQ(LastRun().templateId, kTemplateId);
    EXPECT_EQ(LastRun().caption, u"Tessaly");
    // Control texts stay readable through the headless back end after the dialog is destroyed.
    EXPECT_EQ(headless->LastControlText(kLabel1), u"Name of the daughter");
}

TEST_F(DialogTest, MissingTemplateAnswersMinusOne) {
    // A missing template is told apart from a dialog's own result by -1, and the procedure is not
    // called at all.
    EXPECT_EQ(DialogBox(9999, owner, ProbeProc, 0), -1);
    EXPECT_TRUE(probe.log.empty());
    EXPECT_EQ(CreateDialog(9999, owner, ProbeProc, 0), nullptr);
}

TEST_F(DialogTest, RefusedOkLeavesTheDialogOpen) {
    probe.name1 = u"";
    // Clicking OK moves the focus to the button, so the player clicks into the field again.
    EXPECT_EQ(Run({DialogAction::Click(IDOK), DialogAction::ExpectOpen(), DialogAction::Click(kName1),
                   DialogAction::Type(u"ゆ"), DialogAction::Click(IDOK)}),
              1);
    EXPECT_TRUE(LastRun().failures.empty());
    EXPECT_EQ(probe.accepted1, u"ゆ");
}

TEST_F(DialogTest, ExpectationsAfterTheEndAreReported) {
    // Cancel has already ended the dialog with 2, so the expectation left in the script is
    // recorded as a failure of the run and does not change its result.
    EXPECT_EQ(Run({DialogAction::Click(IDCANCEL), DialogAction::ExpectOpen()}), 2);
    ASSERT_EQ(LastRun().failures.size(), 1u);
    EXPECT_NE(LastRun().failures[0].find("expected the dialog open"), std::string::npos);
}

struct KeyScript {
    const char* what;
    std::vector<DialogAction> script;
    intptr_t result;
};

TEST_F(DialogTest, KeysOfTheDialogManager) {
    // Focus starts on the first edit. Three Tabs go to the second edit, OK and then Cancel, so
    // Enter there gives 2. Shift-Tab from the first edit wraps round to Cancel directly. In an
    // edit, Enter presses the default OK, which accepts the preset name and gives 1.
    const KeyScript cases[] = {
        {"Enter presses the default button", {DialogAction::Key(VK_RETURN)}, 1},
        {"Esc cancels", {DialogAction::Key(VK_ESCAPE)}, 2},
        {"Enter on a focused push button presses it",
         {DialogAction::Key(VK_TAB), DialogAction::Key(VK_TAB), DialogAction::Key(VK_TAB),
          DialogAction::Key(VK_RETURN)},
         2},
        {"Shift-Tab goes backwards", {DialogAction::Key(VK_TAB, true), DialogAction::Key(VK_RETURN)}, 2},
        {"Space presses a focused button", {DialogAction::Key(VK_TAB, true), DialogAction::Key(VK_SPACE)}, 2},
        {"the close button cancels", {DialogAction::Close()}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.script), c.result) << c.what;
        EXPECT_TRUE(LastRun().failures.empty()) << c.what;
    }
}

TEST_F(DialogTest, TypingEditingAndFocusOrder) {
    probe.name1 = u"old";
    probe.name2 = u"x";
    // Traces of the first field: "old" is replaced by "abc", then "ab", "abz" and "bz". Shift-End
    // selects the "z", so Q gives "bQ", and Backspace before the Q leaves "Q". The emoji takes two
    // UTF-16 units, and Left and Backspace must treat them as one character, or half a pair would
    // remain.
    std::vector<DialogAction> script = {
        // The first edit has the focus with its text selected: typing replaces it.
        DialogAction::Type(u"abc"),
        DialogAction::ExpectText(kName1, u"abc"),
        DialogAction::Key(VK_BACK),
        DialogAction::ExpectText(kName1, u"ab"),
        DialogAction::Key(VK_TAB),
        DialogAction::Type(u"名"),
        DialogAction::ExpectText(kName2, u"名"),
        DialogAction::Key(VK_TAB, true),
        DialogAction::Key(VK_END),
        DialogAction::Type(u"z"),
        DialogAction::Key(VK_HOME),
        DialogAction::Key(VK_DELETE),
        DialogAction::ExpectText(kName1, u"bz"),
        DialogAction::Key(VK_RIGHT),
        DialogAction::Key(VK_END, true),
        DialogAction::Type(u"Q"),
        DialogAction::ExpectText(kName1, u"bQ"),
        DialogAction::Key(VK_LEFT),
        DialogAction::Key(VK_BACK),
        DialogAction::ExpectText(kName1, u"Q"),
        DialogAction::Key('A', false, true),
        DialogAction::Key(VK_DELETE),
        DialogAction::ExpectText(kName1, u""),
        DialogAction::Type(u"\U0001F600"),
        DialogAction::Key(VK_LEFT),
        DialogAction::Type(u"<"),
        DialogAction::ExpectText(kName1, u"<\U0001F600"),
        DialogAction::Key(VK_END),
        DialogAction::Key(VK_BACK),
        DialogAction::ExpectText(kName1, u"<"),
        DialogAction::Key(VK_ESCAPE),
    };
    EXPECT_EQ(Run(script), 2);
    // Passes on the text of each recorded mismatch, which shows the script step that went wrong.
    for (const auto& f : LastRun().failures) ADD_FAILURE() << f;
}

TEST_F(DialogTest, GetDlgItemTextTruncatesAtCountMinusOne) {
    probe.onInit = [](WindowHandle dialog) {
        // The text has 17 characters; a count of 15 copies 14 and adds the terminator.
        SetDlgItemText(dialog, kName1, u"あいうえおかきくけこさしすせそたち");
        char16_t buffer[15];
        EXPECT_EQ(GetDlgItemText(dialog, kName1, buffer, 15), 14);
        EXPECT_EQ(std::u16string(buffer), u"あいうえおかきくけこさしすせ");
        // A count of 1 has room for the terminator alone.
        EXPECT_EQ(GetDlgItemText(dialog, kName1, buffer, 1), 0);
        EXPECT_EQ(buffer[0], 0);
        // Dirties the buffer to prove that a lookup of an unknown control still empties it.
        buffer[0] = u'x';
        EXPECT_EQ(GetDlgItemText(dialog, 4242, buffer, 15), 0);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(GetDlgItemText(dialog, kName1, nullptr, 15), 0);
    };
    Run({DialogAction::Close()});
}

TEST_F(DialogTest, OwnerIsDisabledDuringTheRun) {
    std::vector<Message> log;
    gOwnerLog = &log;
    Run({DialogAction::Key(VK_ESCAPE)});
    // Detached before the local list goes out of scope.
    gOwnerLog = nullptr;
    std::vector<std::string> order;
    for (const auto& m : log) {
        if (m.message == WM_INITDIALOG) order.push_back("init");
        if (m.window == owner && m.message == WM_ENABLE) order.push_back(m.wParam ? "enable" : "disable");
        if (m.message == WM_COMMAND) order.push_back("command");
        if (m.message == WM_DESTROY && m.window != owner) order.push_back("destroy");
    }
    // The owner is disabled after WM_INITDIALOG and enabled again before the dialog is destroyed,
    // so that it can take the activation back. The single "command" comes from Esc, which also
    // means that filling the edits during init sends no WM_COMMAND.
    EXPECT_EQ(order, (std::vector<std::string>{"init", "disable", "command", "enable", "destroy"}));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, RealInputThroughTheOwnersQueue) {
    probe.name1 = u"";
    // Committed text from the input method and keys, as the back end posts them.
    headless->InjectText(owner, u"名前");
    // Input is addressed to the owner, and the dialog's loop must route it from there to the
    // focused edit and the default button.
    headless->PressKey(owner, VK_RETURN);
    EXPECT_EQ(DialogBox(kTemplateId, owner, ProbeProc, 0), 1);
    EXPECT_EQ(probe.accepted1, u"名前");
    const auto& input = headless->TextInputLog();
    ASSERT_FALSE(input.empty());
    EXPECT_TRUE(input.front().on) << "text input runs while an edit has the focus";
    EXPECT_EQ(input.front().window, owner);
    EXPECT_FALSE(input.back().on);
}

TEST_F(DialogTest, MouseClicksOnButtonsAndEdits) {
    probe.onInit = [&](WindowHandle dialog) {
        // Injected clicks use the owner's client coordinates, so the centre of a control is
        // converted from the screen to the owner.
        auto centre = [&](int id) {
            Rect r;
            GetWindowRect(GetDlgItem(dialog, id), &r);
            Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ScreenToClient(owner, &p);
            return p;
        };
        headless->Click(owner, centre(kName2));
        headless->InjectText(owner, u"!");
        headless->Click(owner, centre(IDCANCEL));
    };
    EXPECT_EQ(DialogBox(kTemplateId, owner, ProbeProc, 0), 2);
    bool typedIntoSecond = false;
    for (const auto& m : probe.log) {
        // The low word of wParam holds the control id and the high word the notification code.
        if (m.message == WM_COMMAND && LoWord(m.wParam) == kName2 && HiWord(m.wParam) == EN_CHANGE) {
            typedIntoSecond = true;
        }
    }
    EXPECT_TRUE(typedIntoSecond) << "the click gave the second edit the focus";
}

TEST_F(DialogTest, UnscriptedRunIsAbandoned) {
    // With no script and no input the run would wait forever, so the headless back end gives it
    // up. In Win32 IDCANCEL is 2, the value a real Cancel gives here as well, so the abandoned
    // flag is what tells them apart.
    EXPECT_EQ(DialogBox(kTemplateId, owner, ProbeProc, 0), IDCANCEL);
    EXPECT_TRUE(LastRun().abandoned);
    headless->SetAbandonedDialogResult(77);
    EXPECT_EQ(DialogBox(kTemplateId, owner, ProbeProc, 0), 77);
}

TEST_F(DialogTest, EndDialogDuringInitSkipsTheLoop) {
    std::vector<Message> log;
    gOwnerLog = &log;
    probe.onInit = [](WindowHandle dialog) { EndDialog(dialog, 5); };
    EXPECT_EQ(Run({DialogAction::ExpectOpen()}), 5);
    gOwnerLog = nullptr;
    // The owner was not disabled yet when the dialog ended, so it must not see any WM_ENABLE.
    for (const auto& m : log) EXPECT_NE(m.message, WM_ENABLE);
    EXPECT_EQ(LastRun().failures.size(), 1u);
}

TEST_F(DialogTest, DrawnOverTheOwnersFrameWhereItStands) {
    WindowHandle seenDialog = nullptr;
    probe.onInit = [&](WindowHandle dialog) {
        seenDialog = dialog;
        // Centre over the owner as the game's handler does.
        Rect o, d;
        GetWindowRect(owner, &o);
        GetWindowRect(dialog, &d);
        MoveWindow(dialog, o.left + (o.Width() - d.Width()) / 2, o.top + (o.Height() - d.Height()) / 2,
                   d.Width(), d.Height(), true);
    };
    Run({DialogAction::ExpectOpen(), DialogAction::Key(VK_ESCAPE)});
    const auto& frames = headless->Frames();
    ASSERT_GE(frames.size(), 2u);
    // The last frame is the owner redrawn after the close; the one before it still shows the
    // dialog.
    const auto& shown = frames[frames.size() - 2];
    // Dialog outer 285 x 216 centred in the owner's outer 646 x 509 rectangle, drawn in client coordinates.
    int32_t left = (646 - 285) / 2 - 3, top = (509 - 216) / 2 - 26;
    // The corner works out as left = 180 - 3 = 177 and top = 146 - 26 = 120, because the owner's
    // border and caption are outside its client area. One pixel further left is still the owner's
    // frame.
    EXPECT_EQ(shown.At(left - 1, top + 10), 0xFF102030u);
    EXPECT_EQ(shown.At(left + 200, top + 10), 0xFF2B579Au) << "caption bar";
    // The dialog's client area starts 3 pixels in and 21 down; its point (200, 40) lies within the
    // first edit, which spans 57 to 224 and 29 to 52.
    EXPECT_EQ(shown.At(left + 3 + 200, top + 21 + 40), 0xFFFFFFFFu)
        << "inside the first edit, after its text";
    EXPECT_EQ(frames.back().At(left + 200, top + 10), 0xFF102030u) << "gone after the run";
    EXPECT_NE(seenDialog, nullptr);
}

TEST_F(DialogTest, CompositionIsShownButNotInserted) {
    probe.name1 = u"";
    // Sends unfinished input-method text while the dialog opens. The field must stay empty until
    // text is committed, which the script's Type stands for.
    probe.onInit = [&](WindowHandle) { backend::NotifyComposition(owner, u"かな", 2); };
    EXPECT_EQ(
        Run({DialogAction::ExpectText(kName1, u""), DialogAction::Type(u"仮名"), DialogAction::Click(IDOK)}),
        1);
    EXPECT_EQ(probe.accepted1, u"仮名");
}

TEST_F(DialogTest, ModelessDialogLivesUntilDestroyed) {
    DialogTemplate t = NameTemplate();
    // A modeless dialog is shown on creation if its style says so, and the shared template does
    // not.
    t.style |= WS_VISIBLE;
    WindowHandle dialog = CreateDialogIndirect(t, owner, ProbeProc, 3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(probe.log.front().message, WM_INITDIALOG);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetOwner(dialog), owner);
    EXPECT_EQ(ActiveModalDialog(), nullptr);
    // For a modeless dialog EndDialog merely hides the window. The caller still has to destroy it,
    // here also before the probe goes away.
    EXPECT_TRUE(EndDialog(dialog, 1));
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_EQ(probe.log.back().message, WM_NCDESTROY);
}

TEST_F(DialogTest, BoxOverADialogDoesNotRunTheDialogsScript) {
    EXPECT_EQ(Run({DialogAction::SetText(kName1, u"box"), DialogAction::Key(VK_RETURN),
                   DialogAction::Key(VK_ESCAPE)}),
              1);
    // Enter opens the box, which takes its own default answer instead of the queued Esc. The
    // dialog then ends with 1 after two actions, and the unused Esc is the one failure.
    EXPECT_EQ(LastRun().actionsRun, 2u);
    EXPECT_EQ(LastRun().failures.size(), 1u);
    ASSERT_FALSE(headless->MessageBoxes().empty());
    EXPECT_EQ(headless->MessageBoxes().back().answer, IDYES) << "the unscripted box took its default";
    EXPECT_FALSE(headless->MessageBoxes().back().native) << "drawn over the dialog";
}

TEST_F(DialogTest, CheckBoxesAndRadioButtons) {
    DialogTemplate t;
    t.width = t.height = 100;
    t.controls = {
        {10, ControlKind::CheckBox, 0, 5, 5, 50, 10, u"check"},
        {20, ControlKind::RadioButton, WS_GROUP, 5, 20, 50, 10, u"a"},
        {21, ControlKind::RadioButton, 0, 5, 35, 50, 10, u"b"},
        {22, ControlKind::RadioButton, 0, 5, 50, 50, 10, u"c"},
    };
    probe.onInit = [](WindowHandle dialog) {
        // Checks 21 and clears the others in the range 20 to 22.
        CheckRadioButton(dialog, 20, 22, 21);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 21), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
        CheckDlgButton(dialog, 10, BST_CHECKED);
    };
    WindowHandle dialog = nullptr;
    headless->QueueDialogScript(
        {DialogAction::Click(22), DialogAction::Click(10), DialogAction::ExpectOpen()});
    // This template has no OK or Cancel and the script does not close it, so the run ends by being
    // abandoned with 9.
    headless->SetAbandonedDialogResult(9);
    probe.log.clear();
    EXPECT_EQ(DialogBoxIndirect(t, owner, ProbeProc, 0), 9);
    for (const auto& m : probe.log) {
        if (m.message == WM_COMMAND) {
            dialog = m.window;
            break;
        }
    }
    EXPECT_NE(dialog, nullptr) << "clicks notify the procedure";
    EXPECT_EQ(LastRun().actionsRun, 3u);
}

TEST_F(DialogTest, RunsWithoutAnyWindowInHeadlessScripts) {
    DestroyWindow(owner);
    // Run passes this handle on, so the dialog has to work without an owner to disable, draw on or
    // take input from.
    owner = nullptr;
    EXPECT_EQ(Run({DialogAction::SetText(kName1, u"ね"), DialogAction::Key(VK_RETURN)}), 1);
    EXPECT_EQ(probe.accepted1, u"ね");
}

}  // namespace
}  // namespace platform

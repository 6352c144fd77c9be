/*
 * Drives MessageBox through the headless back end and checks its answers, its drawing and its
 * effect on the owner window. The fixture shows an owner with a green frame already presented. A
 * test then queues keys, clicks, posted messages or scripted answers before it calls MessageBox,
 * because that call blocks and runs its own message loop over whatever is waiting. Afterwards it
 * looks at the return value, the logged boxes, the captured frames and the messages that OwnerProc
 * recorded through a global pointer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/window/text_painter.h"
#include "platform/window/window_system.h"

namespace platform {
namespace {

using headless::ScopedHeadless;

// A window procedure is a plain function without access to the fixture, so it finds the log
// through this pointer. Null switches the logging off.
std::vector<Message>* gOwnerLog = nullptr;

intptr_t OwnerProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (gOwnerLog) gOwnerLog->push_back({w, m, wp, lp});
    // Swallowed, because the default handling would destroy the owner.
    if (m == WM_CLOSE) return 0;
    // Lets a test destroy the owner from inside the box's own message loop.
    if (m == WM_USER + 9) DestroyWindow(w);
    return DefWindowProc(w, m, wp, lp);
}

constexpr uint32_t kGreen = 0xFF00C000;

class MessageBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gOwnerLog = &ownerLog;
        WindowClass cls;
        cls.name = u"Owner";
        cls.procedure = OwnerProc;
        ASSERT_TRUE(RegisterClass(cls));
        // With the headless frame of 3, 26, 3 and 3 pixels this outer size leaves a client area of
        // 640 x 480, the size of the frame presented below.
        owner =
            CreateWindow(0, u"Owner", u"Game", WS_CAPTION | WS_SYSMENU, 100, 100, 646, 509, nullptr, 0, 0);
        ShowWindow(owner, SW_SHOW);
        std::vector<uint32_t> frame(640 * 480, kGreen);
        PresentFrame(owner, frame.data(), 640, 480, 640);
        Message m;
        while (PeekMessage(m, true)) DispatchMessage(m);
        // Messages and frames from the setup are dropped once the queue is empty, so the tests see
        // just what their own box caused.
        ownerLog.clear();
        headless->ClearFrames();
    }
    // Members are destroyed in reverse order, ownerLog before headless. Clearing the pointer first
    // keeps a late message from being written to a dead vector.
    void TearDown() override { gOwnerLog = nullptr; }

    ScopedHeadless headless;
    std::vector<Message> ownerLog;
    WindowHandle owner = nullptr;
};

TEST_F(MessageBoxTest, WithoutOwnerTheNativeBoxTakesScriptedAnswersThenDefaults) {
    // One scripted answer is used up by the first box. The second box falls back on its default
    // button, Yes, and MB_DEFBUTTON2 moves that to No for the third.
    headless->QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, u"Quit?", u"Tessaly+", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, u"Quit?", u"Tessaly+", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, u"Quit?", u"Tessaly+", MB_YESNO | MB_DEFBUTTON2), IDNO);
    headless->SetDefaultMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, u"x", u"y", MB_OKCANCEL), IDCANCEL);
    const auto& log = headless->MessageBoxes();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[0].native);
    EXPECT_TRUE(log[0].scripted);
    EXPECT_FALSE(log[1].scripted);
    EXPECT_EQ(log[0].text, u"Quit?");
    EXPECT_EQ(log[0].caption, u"Tessaly+");
    EXPECT_EQ(log[0].type, MB_YESNO);
    // A native box is not drawn by the window system, so no frame is presented.
    EXPECT_TRUE(headless->Frames().empty());
}

TEST_F(MessageBoxTest, ScriptedAnswerEndsAnOwnedBoxAtOnce) {
    headless->QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBox(owner, u"Error : x", u"Product", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(headless->MessageBoxes().size(), 1u);
    EXPECT_EQ(headless->MessageBoxes()[0].owner, owner);
    // The owner is visible, so this box is not native, yet a scripted answer ends it just the
    // same.
    EXPECT_FALSE(headless->MessageBoxes()[0].native);
    EXPECT_TRUE(headless->MessageBoxes()[0].scripted);
}

struct KeyCase {
    uint32_t type;
    std::vector<uint32_t> keys;
    int expected;
};

TEST_F(MessageBoxTest, KeysAnswerPerBoxType) {
    // Escape gives Cancel where there is one, No in a Yes/No box and OK in a box with a single
    // button. Tab and the arrow keys move the selection from the default button: in a
    // Yes/No/Cancel box two steps right go from Yes over No to Cancel, which Return then answers.
    const KeyCase cases[] = {
        {MB_OK, {VK_RETURN}, IDOK},
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_OKCANCEL, {VK_RETURN}, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_OKCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL},
        {MB_YESNO, {VK_RETURN}, IDYES},
        {MB_YESNO, {VK_ESCAPE}, IDNO},
        {MB_YESNO, {'N'}, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, {VK_LEFT, VK_SPACE}, IDYES},
        {MB_YESNOCANCEL, {VK_RIGHT, VK_RIGHT, VK_RETURN}, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONHAND, {VK_ESCAPE}, IDCANCEL},
    };
    for (const auto& c : cases) {
        // The keys go to the owner's queue before the box opens, and the box's loop picks them up
        // from there.
        for (uint32_t key : c.keys) headless->PressKey(owner, key);
        EXPECT_EQ(MessageBox(owner, u"Question", u"Caption", c.type), c.expected) << "type " << c.type;
    }
    for (const auto& m : ownerLog) {
        EXPECT_FALSE(IsKeyboardMessage(m.message)) << "keys of a box must not reach the disabled owner";
    }
}

TEST_F(MessageBoxTest, RepeatedKeyDoesNotAnswer) {
    // KEY_PREVIOUS_BIT marks the auto-repeat of a key that was already down. If it counted, Return
    // would answer Yes before Escape is read; the expected No shows that it was skipped.
    PostMessage(owner, WM_KEYDOWN, VK_RETURN, 1 | KEY_PREVIOUS_BIT);
    headless->PressKey(owner, VK_ESCAPE);
    EXPECT_EQ(MessageBox(owner, u"Sure?", u"", MB_YESNO), IDNO);
}

TEST_F(MessageBoxTest, OwnerIsDisabledForTheBoxAndOtherMessagesStillArrive) {
    PostMessage(owner, WM_USER + 5, 0, 0);
    headless->PressKey(owner, VK_RETURN);
    MessageBox(owner, u"Hello", u"", MB_OK);
    std::vector<std::pair<uint32_t, uintptr_t>> seen;
    for (const auto& m : ownerLog) {
        if (m.message == WM_ENABLE || m.message == WM_USER + 5) seen.push_back({m.message, m.wParam});
    }
    // The user message was posted before the box opened but arrives between the two WM_ENABLE
    // messages, so it was the box's loop that dispatched it.
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uintptr_t>>{
                        {WM_ENABLE, 0}, {WM_USER + 5, 0}, {WM_ENABLE, 1}}));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MessageBoxTest, ClickingAButtonAnswers) {
    // Layout of a two-button box with a one-line text over a 640 x 480 frame: Cancel spans
    // x 324-398, y 250-272.
    headless->InjectMouse(owner, WM_LBUTTONDOWN, {360, 260});
    headless->InjectMouse(owner, WM_LBUTTONUP, {20, 20});  // released elsewhere: no answer
    // Press and release both fall inside Cancel, and that is what makes an answer.
    headless->Click(owner, {360, 260});
    EXPECT_EQ(MessageBox(owner, u"Hi", u"", MB_OKCANCEL), IDCANCEL);
}

TEST_F(MessageBoxTest, UnansweredBoxIsDrawnOverTheLastFrameAndTakesTheDefault) {
    headless->SetDefaultMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBox(owner, u"Question", u"Title", MB_YESNO), IDNO);
    const auto& frames = headless->Frames();
    ASSERT_GE(frames.size(), 2u);
    // The last frame is the one restored after the box closed, so the one before it still shows
    // the box.
    const auto& withBox = frames[frames.size() - 2];
    EXPECT_EQ(withBox.At(5, 5), kGreen);
    EXPECT_NE(withBox.At(320, 240), kGreen) << "the box covers the middle";
    EXPECT_EQ(frames.back().At(320, 240), kGreen) << "after the box the bare frame comes back";
    EXPECT_FALSE(headless->MessageBoxes().back().scripted);
}

TEST_F(MessageBoxTest, CloseRequestCancelsAndQuitEndsTheBox) {
    backend::NotifyCloseRequest(owner);
    EXPECT_EQ(MessageBox(owner, u"x", u"", MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(IsWindow(owner));

    PostQuitMessage(4);
    // The quit request is already waiting when the box opens. The box ends with No, the same
    // answer as for Escape, and leaves the request with its exit code to the outer loop.
    EXPECT_EQ(MessageBox(owner, u"x", u"", MB_YESNO), IDNO);
    Message m;
    ASSERT_TRUE(PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_QUIT) << "the quit request survives the box";
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(MessageBoxTest, BoxEndsWhenItsWindowGoesAway) {
    PostMessage(owner, WM_USER + 9, 0, 0);
    // The default differs from the expected answer on purpose: Yes would mean the box had run into
    // its default instead of noticing that its window was gone.
    headless->SetDefaultMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBox(owner, u"x", u"", MB_YESNO), IDNO) << "ends as by its close button";
    EXPECT_FALSE(IsWindow(owner));
}

TEST_F(MessageBoxTest, HiddenOrMinimizedOwnerGetsTheNativeBox) {
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_EQ(MessageBox(owner, u"x", u"", MB_OK), IDOK);
    EXPECT_TRUE(headless->MessageBoxes().back().native);
    ShowWindow(owner, SW_HIDE);
    EXPECT_EQ(MessageBox(owner, u"x", u"", MB_OK), IDOK);
    EXPECT_TRUE(headless->MessageBoxes().back().native);
}

// A painter that records what it was asked to draw, standing in for the glyph layer.
class RecordingPainter final : public TextPainter {
  public:
    int32_t LineHeight() const override { return 20; }
    int32_t Measure(std::u16string_view text) const override {
        return static_cast<int32_t>(text.size()) * 10;
    }
    void Draw(Canvas&, int32_t, int32_t, std::u16string_view text, uint32_t) const override {
        drawn.emplace_back(text);
    }
    // Mutable because Draw is const in the interface.
    mutable std::vector<std::u16string> drawn;
};

TEST_F(MessageBoxTest, TextGoesThroughTheInstalledPainter) {
    RecordingPainter painter;
    SetTextPainter(&painter);
    headless->PressKey(owner, VK_RETURN);
    MessageBox(owner, u"要結束遊戲。這樣可以嗎？", u"Tessaly+", MB_YESNO);
    // The window system keeps a bare pointer to the painter, so it has to be uninstalled before
    // the local object goes away.
    SetTextPainter(nullptr);
    // Looks for whole strings, so a text that was split over several Draw calls would not be
    // found. At 10 pixels a unit the question is 120 pixels wide and fits on one line.
    auto has = [&](std::u16string_view t) {
        return std::find(painter.drawn.begin(), painter.drawn.end(), t) != painter.drawn.end();
    };
    EXPECT_TRUE(has(u"要結束遊戲。這樣可以嗎？"));
    EXPECT_TRUE(has(u"Tessaly+"));
    EXPECT_TRUE(has(u"Yes"));
    EXPECT_TRUE(has(u"No"));
}

}  // namespace
}  // namespace platform

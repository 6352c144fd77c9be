#pragma once
// The headless back end: a fake window system without any device. The screen, work area and frame
// sizes are set by the test; device events are injected as posted messages; message boxes take
// scripted answers; dialogs run scripted actions inside their modal loop; presented frames,
// delivered messages, box and dialog runs, control texts, text-input switches and raise requests
// are recorded for assertions.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/headless/headless_input.h"
#include "platform/window/window_backend.h"

namespace platform::headless {

// One step of a dialog script, run inside the modal loop whenever the queue has run dry.
struct DialogAction {
    enum class Kind { SetText, Click, Type, Key, ExpectOpen, ExpectText, Close };
    Kind kind = Kind::ExpectOpen;
    int id = 0;
    std::u16string text;
    uint32_t key = 0;
    bool shift = false;
    bool control = false;

    // Sets a control's text as the program would (SetDlgItemText).
    static DialogAction SetText(int id, std::u16string text);
    // Clicks a button (or focuses an edit) as the user would; a disabled control ignores it.
    static DialogAction Click(int id);
    // Types text into the focused control (WM_CHAR units, as committed by the input method).
    static DialogAction Type(std::u16string text);
    // Presses and releases a key, optionally with Shift or Ctrl held.
    static DialogAction Key(uint32_t virtualKey, bool shift = false, bool control = false);
    // Records a failure when the dialog has already ended (the step cannot run then: see DialogRun).
    static DialogAction ExpectOpen();
    // Records a failure unless the control's text equals `text`.
    static DialogAction ExpectText(int id, std::u16string text);
    // Asks the dialog to close as the title-bar button would (WM_CLOSE).
    static DialogAction Close();
};

// One modal dialog run.
struct DialogRun {
    int templateId = 0;
    std::u16string caption;
    intptr_t result = 0;
    bool abandoned = false;  // the script ran out while the dialog was still open
    size_t actionsRun = 0;
    size_t actionsTotal = 0;            // steps left unrun (actionsTotal - actionsRun) ran after the end
    std::vector<std::string> failures;  // failed expectations and steps that could not run
};

struct MessageBoxRecord {
    WindowHandle owner = nullptr;
    std::u16string text;
    std::u16string caption;
    uint32_t type = 0;
    int answer = 0;
    bool native = false;    // shown without an owning window
    bool scripted = false;  // answered from the queue of scripted answers
};

struct ControlTextRecord {
    WindowHandle window = nullptr;
    WindowHandle dialog = nullptr;  // the dialog of a control, else null
    int id = 0;                     // control id, 0 for a dialog or top-level window
    std::u16string text;
};

struct DeliveredMessage {
    Message message;
    bool posted = false;
};

struct CapturedFrame {
    WindowHandle window = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;  // packed rows
    uint64_t number = 0;         // 1 for the first frame presented to this back end, counting dropped ones
    // A frame shown by the display device (platform/display/display.h) also keeps the surface it came from:
    // its bytes (rows `pitch` apart) in its format, how it was shown and where.
    bool fromDisplay = false;
    std::vector<uint8_t> bytes;
    int32_t pitch = 0;
    PixelFormat format;
    PresentKind kind = PresentKind::Blit;
    Rect target;
    uint32_t At(int32_t x, int32_t y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

struct TextInputRecord {
    WindowHandle window = nullptr;
    bool on = false;
    Rect candidate;
};

// What the back end was told about a native window.
struct FakeWindow {
    NativeWindowState state;
    int raiseCount = 0;
    int presentCount = 0;
};

class HeadlessBackend final : public WindowBackend {
  public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // ---- configuration ----
    // Screen 1920 x 1080 with a 40-pixel panel at the bottom by default.
    void SetScreen(const Rect& screen, const Rect& workArea);
    void SetButtonsSwapped(bool swapped) { swapped_ = swapped; }
    // Moves the fake cursor (screen coordinates); posts nothing.
    void SetCursorPos(Point screen) { cursor_ = screen; }
    void SetClipboardText(std::u16string text) { clipboard_ = std::move(text); }

    // ---- message boxes ----
    // Answers for the next boxes, in order (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7).
    void QueueMessageBoxAnswer(int answer) { answers_.push_back(answer); }
    // Answer of a box nobody scripted: a fixed id, or (nullopt, the default) the box's default button.
    void SetDefaultMessageBoxAnswer(std::optional<int> answer) { defaultAnswer_ = answer; }
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }

    // ---- dialogs ----
    // The script of the next modal dialog run; a run without a queued script is abandoned at once.
    void QueueDialogScript(std::vector<DialogAction> actions) { scripts_.push_back(std::move(actions)); }
    // Result of a run whose script ran out while the dialog was open (IDCANCEL by default).
    void SetAbandonedDialogResult(intptr_t result) { abandonedResult_ = result; }
    const std::vector<DialogRun>& DialogRuns() const { return runs_; }
    const std::vector<ControlTextRecord>& ControlTexts() const { return texts_; }
    // The last text set on a control of the last dialog run with that id, or empty.
    std::u16string LastControlText(int id) const;

    // ---- messages ----
    // The newest deliveries (at most 20000, so that a long headless run stays small).
    const std::deque<DeliveredMessage>& Delivered() const { return delivered_; }
    void ClearDelivered() { delivered_.clear(); }
    // Recording of delivered messages is on by default.
    void SetRecordDelivered(bool on) { recordDelivered_ = on; }

    // ---- device events, posted as the sdl back end would post them ----
    // A key press or release (WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP with Alt or for F10).
    void InjectKey(WindowHandle window, uint32_t virtualKey, bool down, bool alt = false);
    // Press and release.
    void PressKey(WindowHandle window, uint32_t virtualKey, bool alt = false);
    // Committed text as WM_CHAR units.
    void InjectText(WindowHandle window, std::u16string_view text);
    // A mouse message at a client position (WM_SETCURSOR first for moves); updates the cursor position.
    void InjectMouse(WindowHandle window, uint32_t message, Point client, uint32_t keys = 0);
    // Left button down and up at a client position.
    void Click(WindowHandle window, Point client);

    // ---- frames ----
    const std::vector<CapturedFrame>& Frames() const { return frames_; }
    void ClearFrames() { frames_.clear(); }
    // Only the newest `limit` frames are kept (64 by default).
    void SetFrameLimit(size_t limit) { frameLimit_ = limit; }
    // Frames presented so far, also those the limit dropped.
    uint64_t FrameCount() const { return frameCount_; }
    // The display device's picture behind the next frame presented to `window` (the headless display
    // calls this just before it presents the frame's ARGB copy).
    void SetNextFrameSource(WindowHandle window, const DisplaySurface& picture, PresentKind kind,
                            const Rect& target);

    // ---- native windows, cursor, text input ----
    const FakeWindow* Native(WindowHandle window) const;
    // Native windows cannot be made, for this reason (empty: they can again).
    void FailNativeWindows(std::string reason) { nativeFailure_ = std::move(reason); }
    bool CursorVisible() const { return cursorVisible_; }
    const std::vector<TextInputRecord>& TextInputLog() const { return textInput_; }
    bool TextInputOn() const { return !textInput_.empty() && textInput_.back().on; }

    // ---- input devices (platform/input/input.h) ----
    HeadlessInput& Input() { return input_; }

    // ---- single instance ----
    // Marks a name as held by another (pretend) copy.
    void PreRegisterInstance(std::u16string name) { instances_.insert(std::move(name)); }
    bool InstanceHeld(const std::u16string& name) const { return instances_.count(name) != 0; }
    const std::vector<std::u16string>& RaiseRequests() const { return raises_; }

    // ---- WindowBackend ----
    const char* Name() const override { return "headless"; }
    Rect ScreenRect() override { return screen_; }
    Rect WorkArea() override { return workArea_; }
    FrameBorders BordersFor(uint32_t style, uint32_t exStyle) override;
    bool ButtonsSwapped() override { return swapped_; }
    bool CreateNativeWindow(WindowHandle window, const NativeWindowState& state) override;
    std::string NativeWindowError() const override { return nativeFailure_; }
    void DestroyNativeWindow(WindowHandle window) override;
    void ApplyCaption(WindowHandle window, std::u16string_view caption) override;
    void ApplyGeometry(WindowHandle window, const Rect& outer, const Rect& client) override;
    void ApplyStyle(WindowHandle window, uint32_t style, uint32_t exStyle) override;
    void ApplyVisibility(WindowHandle window, bool visible, bool minimized) override;
    void ApplyIcon(WindowHandle window, int iconId) override;
    void Raise(WindowHandle window) override;
    void PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height,
                      int32_t pitch) override;
    void PumpEvents() override {}
    bool WaitEvents(uint32_t timeoutMs) override;
    Point CursorPos() override { return cursor_; }
    void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
    void SetTextInput(WindowHandle window, bool on, const Rect& candidate) override;
    std::u16string ClipboardText() override { return clipboard_; }
    int NativeMessageBox(const MessageBoxRequest& request) override;
    std::optional<int> PreAnswerMessageBox(const MessageBoxRequest& request) override;
    std::optional<int> AbandonedMessageBoxAnswer(const MessageBoxRequest& request) override;
    void MessageBoxAnswered(const MessageBoxRequest& request, int answer) override;
    void DialogStarted(WindowHandle dialog, int templateId) override;
    void DialogEnded(WindowHandle dialog, intptr_t result, bool abandoned) override;
    intptr_t AbandonedDialogResult(WindowHandle) override { return abandonedResult_; }
    bool RunsWithoutWindows() const override { return true; }
    void WindowTextChanged(WindowHandle window, std::u16string_view text) override;
    void MessageDelivered(const Message& message, bool posted) override;
    bool AcquireInstance(std::u16string_view name) override;
    void ReleaseInstance(std::u16string_view name) override;
    void RequestRaise(std::u16string_view name) override;

  private:
    struct ActiveRun {
        WindowHandle dialog = nullptr;
        size_t runIndex = 0;
        std::vector<DialogAction> actions;
        size_t next = 0;
    };
    bool RunNextAction(ActiveRun& run);
    void Fail(ActiveRun& run, std::string what);

    Rect screen_;
    Rect workArea_;
    FrameBorders captioned_{3, 26, 3, 3};
    FrameBorders plain_{};
    bool swapped_ = false;
    Point cursor_;
    bool cursorVisible_ = true;
    std::u16string clipboard_;

    std::deque<int> answers_;
    std::optional<int> defaultAnswer_;
    std::vector<MessageBoxRecord> boxes_;
    bool lastBoxScripted_ = false;
    bool lastBoxNative_ = false;

    std::deque<std::vector<DialogAction>> scripts_;
    std::vector<ActiveRun> active_;
    intptr_t abandonedResult_ = IDCANCEL;
    std::vector<DialogRun> runs_;
    std::vector<ControlTextRecord> texts_;

    bool recordDelivered_ = true;
    std::deque<DeliveredMessage> delivered_;
    std::vector<CapturedFrame> frames_;
    size_t frameLimit_ = 64;
    uint64_t frameCount_ = 0;
    std::optional<CapturedFrame> nextSource_;
    std::map<WindowHandle, FakeWindow> natives_;
    std::string nativeFailure_;
    std::vector<TextInputRecord> textInput_;

    std::set<std::u16string> instances_;
    std::vector<std::u16string> raises_;
    HeadlessInput input_;
};

// Installs a fresh headless back end for the scope (the window system starts empty) and puts
// automatic selection back afterwards.
class ScopedHeadless {
  public:
    ScopedHeadless();
    ~ScopedHeadless();
    ScopedHeadless(const ScopedHeadless&) = delete;
    ScopedHeadless& operator=(const ScopedHeadless&) = delete;
    HeadlessBackend& operator*() { return *backend_; }
    HeadlessBackend* operator->() { return backend_; }
    HeadlessBackend& Get() { return *backend_; }

  private:
    HeadlessBackend* backend_;
};

// The installed headless back end, null when another back end runs.
HeadlessBackend* Current();

}  // namespace platform::headless

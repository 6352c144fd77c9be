/*
 * Plays the window system and the user for a test, all in memory. The test fills queues of box
 * answers and dialog scripts and posts input as messages; the back end's calls take from the front
 * of those queues and append to logs that the test reads afterwards. Between DialogStarted and
 * DialogEnded a script moves on by one step per WaitEvents call, and these share the run through
 * active_ and runs_. PreAnswerMessageBox and NativeMessageBox leave two flags that
 * MessageBoxAnswered files and clears. A picture given to SetNextFrameSource is joined to the
 * PresentFrame that follows.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_host.h"
#include "platform/text/text.h"

namespace platform {

std::unique_ptr<WindowBackend> CreateHeadlessBackend() {
    return std::make_unique<headless::HeadlessBackend>();
}

namespace headless {
namespace {

constexpr size_t kDeliveredLimit = 20000;

// The answer of the button Enter would press.
int DefaultButtonAnswer(uint32_t type) {
    // The default-button field counts in steps of 0x100, so the shift gives a zero-based index:
    // MB_YESNO with MB_DEFBUTTON2 gives 1, which picks IDNO.
    size_t index = (type & MB_DEFMASK) >> 8;
    std::vector<int> ids;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            ids = {IDOK, IDCANCEL};
            break;
        case MB_YESNOCANCEL:
            ids = {IDYES, IDNO, IDCANCEL};
            break;
        case MB_YESNO:
            ids = {IDYES, IDNO};
            break;
        case MB_RETRYCANCEL:
            ids = {IDRETRY, IDCANCEL};
            break;
        default:
            ids = {IDOK};
            break;
    }
    // The index is clamped to the last button: MB_OKCANCEL with MB_DEFBUTTON3 asks for index 2 of
    // two buttons and gets IDCANCEL.
    return ids[std::min(index, ids.size() - 1)];
}

std::string Narrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

}  // namespace

DialogAction DialogAction::SetText(int id, std::u16string text) {
    DialogAction a;
    a.kind = Kind::SetText;
    a.id = id;
    a.text = std::move(text);
    return a;
}

DialogAction DialogAction::Click(int id) {
    DialogAction a;
    a.kind = Kind::Click;
    a.id = id;
    return a;
}

DialogAction DialogAction::Type(std::u16string text) {
    DialogAction a;
    a.kind = Kind::Type;
    a.text = std::move(text);
    return a;
}

DialogAction DialogAction::Key(uint32_t virtualKey, bool shift, bool control) {
    DialogAction a;
    a.kind = Kind::Key;
    a.key = virtualKey;
    a.shift = shift;
    a.control = control;
    return a;
}

DialogAction DialogAction::ExpectOpen() {
    // A default-made action already has the kind ExpectOpen, so nothing needs setting.
    return DialogAction{};
}

DialogAction DialogAction::ExpectText(int id, std::u16string text) {
    DialogAction a;
    a.kind = Kind::ExpectText;
    a.id = id;
    a.text = std::move(text);
    return a;
}

DialogAction DialogAction::Close() {
    DialogAction a;
    a.kind = Kind::Close;
    return a;
}

HeadlessBackend::HeadlessBackend() : screen_{0, 0, 1920, 1080}, workArea_{0, 0, 1920, 1040} {
    // The input core is given a pointer to the member input_, so the destructor has to detach it
    // before this object goes away.
    input::backend::AttachInput(this, &input_);
}

HeadlessBackend::~HeadlessBackend() {
    input::backend::DetachInput(this);
}

void HeadlessBackend::SetScreen(const Rect& screen, const Rect& workArea) {
    screen_ = screen;
    workArea_ = workArea;
}

std::u16string HeadlessBackend::LastControlText(int id) const {
    // Searches from the newest record back. Records without a dialog are skipped, because a plain
    // window also carries id 0 and would otherwise match a search for that id.
    for (auto it = texts_.rbegin(); it != texts_.rend(); ++it) {
        if (it->dialog && it->id == id) return it->text;
    }
    return {};
}

// ---- injection ----

void HeadlessBackend::InjectKey(WindowHandle window, uint32_t virtualKey, bool down, bool alt) {
    // F10 and the Alt key itself count as system keys even without `alt`, but the Alt bit in
    // lParam follows `alt` alone. F10 pressed by itself is thus WM_SYSKEYDOWN with lParam 1.
    bool system = alt || virtualKey == VK_F10 || virtualKey == VK_MENU;
    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The low bits hold the repeat count, one press. A release also sets the bits for "was down
    // before" and "is being released", as a window procedure expects of a key-up.
    intptr_t lParam = 1;
    if (alt) lParam |= KEY_ALT_BIT;
    if (!down) lParam |= KEY_PREVIOUS_BIT | KEY_RELEASE_BIT;
    PostMessage(window, message, virtualKey, lParam);
}

void HeadlessBackend::PressKey(WindowHandle window, uint32_t virtualKey, bool alt) {
    InjectKey(window, virtualKey, true, alt);
    InjectKey(window, virtualKey, false, alt);
}

void HeadlessBackend::InjectText(WindowHandle window, std::u16string_view text) {
    // One message is posted per UTF-16 unit, so a character outside the basic plane arrives as two
    // WM_CHAR messages, high surrogate first.
    for (char16_t unit : text) PostMessage(window, WM_CHAR, unit, 1);
}

void HeadlessBackend::InjectMouse(WindowHandle window, uint32_t message, Point client, uint32_t keys) {
    Point screen = client;
    ClientToScreen(window, &screen);
    // The cursor moves at once, while the messages are only queued. After several injections in a
    // row, a handler that asks for the cursor position sees the last one, not the one of its own
    // message.
    cursor_ = screen;
    if (message == WM_MOUSEMOVE)
        PostMessage(window, WM_SETCURSOR, reinterpret_cast<uintptr_t>(window),
                    MakeLParam(HTCLIENT, WM_MOUSEMOVE));
    PostMessage(window, message, keys, MakeLParam(client.x, client.y));
}

void HeadlessBackend::Click(WindowHandle window, Point client) {
    // The key state tells what is held after the event, so the button is in the mask for the press
    // and gone for the release.
    InjectMouse(window, WM_LBUTTONDOWN, client, MK_LBUTTON);
    InjectMouse(window, WM_LBUTTONUP, client, 0);
}

// ---- native windows ----

const FakeWindow* HeadlessBackend::Native(WindowHandle window) const {
    // The pointer leads into a std::map node: it stays good while other windows come and go, and
    // ends with DestroyNativeWindow for this window.
    auto it = natives_.find(window);
    return it == natives_.end() ? nullptr : &it->second;
}

FrameBorders HeadlessBackend::BordersFor(uint32_t style, uint32_t) {
    // WS_CAPTION is made of two bits, one of them WS_BORDER. The whole mask must match, or a
    // window with only a thin border would get the title-bar frame.
    return (style & WS_CAPTION) == WS_CAPTION ? captioned_ : plain_;
}

bool HeadlessBackend::CreateNativeWindow(WindowHandle window, const NativeWindowState& state) {
    // The reason text doubles as the switch: while it is not empty creation fails and no record is
    // made, and NativeWindowError returns the same text.
    if (!nativeFailure_.empty()) return false;
    natives_[window].state = state;
    return true;
}

void HeadlessBackend::DestroyNativeWindow(WindowHandle window) {
    natives_.erase(window);
}

void HeadlessBackend::ApplyCaption(WindowHandle window, std::u16string_view caption) {
    // Indexing makes an empty record when the window has none, here and in the other Apply calls,
    // Raise and PresentFrame.
    natives_[window].state.caption = caption;
}

void HeadlessBackend::ApplyGeometry(WindowHandle window, const Rect& outer, const Rect& client) {
    auto& state = natives_[window].state;
    state.outer = outer;
    state.client = client;
}

void HeadlessBackend::ApplyStyle(WindowHandle window, uint32_t style, uint32_t exStyle) {
    auto& state = natives_[window].state;
    state.style = style;
    state.exStyle = exStyle;
}

void HeadlessBackend::ApplyVisibility(WindowHandle window, bool visible, bool minimized) {
    auto& state = natives_[window].state;
    state.visible = visible;
    state.minimized = minimized;
}

void HeadlessBackend::ApplyIcon(WindowHandle window, int iconId) {
    natives_[window].state.iconId = iconId;
}

void HeadlessBackend::Raise(WindowHandle window) {
    ++natives_[window].raiseCount;
}

void HeadlessBackend::PresentFrame(WindowHandle window, const uint32_t* argb, int32_t width, int32_t height,
                                   int32_t pitch) {
    ++natives_[window].presentCount;
    ++frameCount_;
    // The pending picture is taken out before any early return, so it serves one present at most.
    // A frame for another window, or one that the limit drops, uses it up as well and cannot pass
    // it on to a later frame.
    std::optional<CapturedFrame> source = std::move(nextSource_);
    nextSource_.reset();
    if (frameLimit_ == 0) return;
    CapturedFrame frame;
    // The source brings the surface bytes, format, kind and target; number, window, size and ARGB
    // rows are filled in below for frames with or without a source.
    if (source && source->window == window) frame = std::move(*source);
    frame.number = frameCount_;
    frame.window = window;
    frame.width = width;
    frame.height = height;
    frame.argb.reserve(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        // The pitch counts pixels here, since it steps a uint32_t pointer. Each row is copied
        // without its padding, which is why CapturedFrame::At can index by width alone.
        const uint32_t* row = argb + static_cast<size_t>(y) * pitch;
        frame.argb.insert(frame.argb.end(), row, row + width);
    }
    // Makes room for one more and also catches up after the limit was lowered: with 64 frames kept
    // and a limit of 10, 55 are erased, 9 remain and the new one makes 10.
    if (frames_.size() >= frameLimit_)
        frames_.erase(frames_.begin(), frames_.begin() + (frames_.size() - frameLimit_ + 1));
    frames_.push_back(std::move(frame));
}

void HeadlessBackend::SetNextFrameSource(WindowHandle window, const DisplaySurface& picture, PresentKind kind,
                                         const Rect& target) {
    CapturedFrame source;
    source.window = window;
    source.fromDisplay = true;
    // The bytes are copied, so the display may draw on its surface again before the frame is
    // presented. Here the pitch counts bytes, unlike in PresentFrame.
    source.bytes.assign(picture.Bytes(),
                        picture.Bytes() + static_cast<size_t>(picture.Pitch()) * picture.Height());
    source.pitch = picture.Pitch();
    source.format = picture.Format();
    source.kind = kind;
    source.target = target;
    nextSource_ = std::move(source);
}

void HeadlessBackend::SetTextInput(WindowHandle window, bool on, const Rect& candidate) {
    textInput_.push_back({window, on, candidate});
}

// ---- message boxes ----

int HeadlessBackend::NativeMessageBox(const MessageBoxRequest& request) {
    // Scripted answers come before any default. Both paths set both flags, because
    // MessageBoxAnswered has no other way to learn how the box was answered.
    if (!answers_.empty()) {
        int answer = answers_.front();
        answers_.pop_front();
        lastBoxScripted_ = true;
        lastBoxNative_ = true;
        return answer;
    }
    lastBoxScripted_ = false;
    lastBoxNative_ = true;
    // A fixed default is returned as it stands, even if the box has no such button; without one
    // the box type decides.
    return defaultAnswer_.value_or(DefaultButtonAnswer(request.type));
}

std::optional<int> HeadlessBackend::PreAnswerMessageBox(const MessageBoxRequest&) {
    lastBoxScripted_ = false;
    // With no answer queued the box is left to go on normally, and the scripted flag, cleared
    // above, keeps an earlier box from marking this one.
    if (answers_.empty()) return std::nullopt;
    int answer = answers_.front();
    answers_.pop_front();
    lastBoxScripted_ = true;
    return answer;
}

std::optional<int> HeadlessBackend::AbandonedMessageBoxAnswer(const MessageBoxRequest& request) {
    return defaultAnswer_.value_or(DefaultButtonAnswer(request.type));
}

void HeadlessBackend::MessageBoxAnswered(const MessageBoxRequest& request, int answer) {
    MessageBoxRecord record;
    record.owner = request.owner;
    record.text = request.text;
    record.caption = request.caption;
    record.type = request.type;
    record.answer = answer;
    record.native = lastBoxNative_;
    record.scripted = lastBoxScripted_;
    // The flags describe one box only, so they are cleared as soon as they are filed.
    lastBoxScripted_ = false;
    lastBoxNative_ = false;
    boxes_.push_back(std::move(record));
}

// ---- dialogs ----

void HeadlessBackend::DialogStarted(WindowHandle dialog, int templateId) {
    DialogRun run;
    run.templateId = templateId;
    run.caption = GetWindowText(dialog);
    ActiveRun active;
    active.dialog = dialog;
    // The run is kept by index, not by pointer, because runs_ grows when a nested dialog starts
    // and may move its elements. The index is read before the push, so it names the record added
    // below.
    active.runIndex = runs_.size();
    // Scripts are handed out in the order dialogs start, nested ones included. With none queued
    // the run has zero steps.
    if (!scripts_.empty()) {
        active.actions = std::move(scripts_.front());
        scripts_.pop_front();
    }
    run.actionsTotal = active.actions.size();
    runs_.push_back(std::move(run));
    active_.push_back(std::move(active));
}

void HeadlessBackend::DialogEnded(WindowHandle dialog, intptr_t result, bool abandoned) {
    // Searches from the innermost run outwards; a dialog that DialogStarted never announced is
    // ignored.
    auto it = std::find_if(active_.rbegin(), active_.rend(),
                           [dialog](const ActiveRun& r) { return r.dialog == dialog; });
    if (it == active_.rend()) return;
    DialogRun& run = runs_[it->runIndex];
    run.result = result;
    run.abandoned = abandoned;
    // Each step not reached becomes a failure, numbered from one: with five steps and next at 3,
    // steps 4 and 5 are reported. This is where ExpectOpen can fail.
    for (size_t i = it->next; i < it->actions.size(); ++i) {
        bool expectOpen = it->actions[i].kind == DialogAction::Kind::ExpectOpen;
        run.failures.push_back("step " + std::to_string(i + 1) +
                               (expectOpen ? ": expected the dialog open, but it had ended"
                                           : ": not run, the dialog had ended"));
    }
    // Erase needs a forward iterator, and base() of a reverse iterator points one past its
    // element, hence the step on before converting.
    active_.erase(std::next(it).base());
}

void HeadlessBackend::Fail(ActiveRun& run, std::string what) {
    // RunNextAction has already moved `next` past the current step, so it is the one-based number:
    // the first step reports as "step 1".
    runs_[run.runIndex].failures.push_back("step " + std::to_string(run.next) + ": " + std::move(what));
}

bool HeadlessBackend::RunNextAction(ActiveRun& run) {
    if (run.next >= run.actions.size()) return false;
    // The step is counted before it runs, so one that fails still counts as run and is not tried
    // again.
    const DialogAction action = run.actions[run.next++];
    ++runs_[run.runIndex].actionsRun;
    WindowHandle dialog = run.dialog;
    switch (action.kind) {
        case DialogAction::Kind::SetText:
            if (!SetDlgItemText(dialog, action.id, action.text))
                Fail(run, "no control " + std::to_string(action.id));
            break;
        case DialogAction::Kind::Click:
            if (!dialog_host::ClickControl(dialog, action.id)) {
                Fail(run, "control " + std::to_string(action.id) + " cannot be clicked");
            }
            break;
        case DialogAction::Kind::Type:
            dialog_host::TypeText(dialog, action.text);
            break;
        case DialogAction::Kind::Key:
            dialog_host::PressKey(dialog, action.key, action.shift, action.control);
            break;
        // Getting here proves the dialog is still open, so there is nothing to check; the opposite
        // case is reported by DialogEnded.
        case DialogAction::Kind::ExpectOpen:
            break;
        case DialogAction::Kind::ExpectText: {
            std::u16string text = GetDlgItemText(dialog, action.id);
            if (text != action.text) {
                Fail(run, "control " + std::to_string(action.id) + " holds \"" + Narrow(text) +
                              "\", expected \"" + Narrow(action.text) + "\"");
            }
            break;
        }
        case DialogAction::Kind::Close:
            // The close is posted, not carried out here, so the dialog handles it when its loop
            // next takes messages.
            PostMessage(dialog, WM_CLOSE, 0, 0);
            break;
    }
    return true;
}

bool HeadlessBackend::WaitEvents(uint32_t) {
    // Only the innermost modal dialog runs its script; a box over it has nothing to wait for.
    auto* top = dynamic_cast<dialog_host::DialogOverlay*>(core::TopOverlay());
    // Answers at once whatever the timeout. False means that no step ran, either because another
    // overlay is on top or, below, because the script is used up.
    if (active_.empty() || !top || top->Dialog() != active_.back().dialog) return false;
    return RunNextAction(active_.back());
}

// ---- observation ----

void HeadlessBackend::WindowTextChanged(WindowHandle window, std::u16string_view text) {
    ControlTextRecord record;
    record.window = window;
    WindowHandle parent = GetParent(window);
    // The parent is tried first, so text set on a window inside a dialog is filed under that
    // dialog with its control id. A window that matches neither test keeps a null dialog and id 0.
    if (parent && dialog_host::StateOf(parent)) {
        record.dialog = parent;
        record.id = GetDlgCtrlID(window);
    } else if (dialog_host::StateOf(window)) {
        record.dialog = window;
    }
    record.text = text;
    texts_.push_back(std::move(record));
}

void HeadlessBackend::MessageDelivered(const Message& message, bool posted) {
    // A deactivated window's devices were unacquired, even if it is active again by now.
    const bool deactivated = (message.message == WM_ACTIVATEAPP && message.wParam == 0) ||
                             (message.message == WM_ACTIVATE && (message.wParam & 0xFFFF) == WA_INACTIVE);
    // This comes before the recording test, so input is interrupted even when the test has turned
    // recording off.
    if (deactivated) input_.InterruptInput();
    if (!recordDelivered_) return;
    if (delivered_.size() >= kDeliveredLimit) delivered_.pop_front();
    delivered_.push_back({message, posted});
}

// ---- single instance ----

bool HeadlessBackend::AcquireInstance(std::u16string_view name) {
    // The insert reports false for a name already in the set, whether taken through this call or
    // by PreRegisterInstance.
    return instances_.insert(std::u16string(name)).second;
}

void HeadlessBackend::ReleaseInstance(std::u16string_view name) {
    instances_.erase(std::u16string(name));
}

void HeadlessBackend::RequestRaise(std::u16string_view name) {
    raises_.emplace_back(name);
}

// ---- installation ----

ScopedHeadless::ScopedHeadless() {
    auto backend = std::make_unique<HeadlessBackend>();
    // The plain pointer is taken before ownership moves into InstallBackend; it is good only as
    // long as that back end stays installed.
    backend_ = backend.get();
    InstallBackend(std::move(backend));
}

ScopedHeadless::~ScopedHeadless() {
    InstallBackend(nullptr);
}

HeadlessBackend* Current() {
    HeadlessBackend* backend = dynamic_cast<HeadlessBackend*>(&Backend());
    return backend;
}

}  // namespace headless
}  // namespace platform

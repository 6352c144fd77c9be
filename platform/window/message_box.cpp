// Message boxes: drawn by the engine over the owner's last frame while a nested loop runs, or the
// back end's native box when there is no window to draw in.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/text/text.h"
#include "platform/window/widget_paint.h"
#include "platform/window/window_internal.h"

namespace platform {
namespace {

constexpr int32_t kEdge = 3;
constexpr int32_t kCaptionHeight = 18;
constexpr int32_t kMargin = 12;
constexpr int32_t kButtonWidth = 75;
constexpr int32_t kButtonHeight = 23;
constexpr int32_t kButtonGap = 8;
constexpr int32_t kIconSize = 32;
// Applies before the side margins are added, so the narrowest client area is 160 + 2 * 12 = 184.
constexpr int32_t kMinClientWidth = 160;

// The rect stays empty until Layout places the button.
struct BoxButton {
    int id;
    std::u16string label;
    Rect rect;
};

// The order here is both the left-to-right order on screen and the order the keys step through.
// Unknown types fall back to a lone OK, so the list is never empty, which DefaultIndex and the
// focus arithmetic rely on.
std::vector<BoxButton> ButtonsFor(uint32_t type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, u"OK", {}}, {IDCANCEL, u"Cancel", {}}};
        case MB_YESNOCANCEL:
            return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}, {IDCANCEL, u"Cancel", {}}};
        case MB_YESNO:
            return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, u"Retry", {}}, {IDCANCEL, u"Cancel", {}}};
        default:
            return {{IDOK, u"OK", {}}};
    }
}

int DefaultIndex(uint32_t type, size_t count) {
    // The default-button bits count in steps of 0x100: MB_DEFBUTTON3 is 0x200 and gives 2, which a
    // two-button box clamps to 1.
    size_t index = (type & MB_DEFMASK) >> 8;
    return static_cast<int>(std::min(index, count - 1));
}

// Esc and the close button: Cancel where the box has it, else No, else OK (an OK box).
int EscapeAnswer(const std::vector<BoxButton>& buttons) {
    // The wanted ids form the outer loop so that Cancel wins over No wherever the two stand in the
    // row.
    for (int wanted : {IDCANCEL, IDNO}) {
        for (const auto& b : buttons) {
            if (b.id == wanted) return wanted;
        }
    }
    // 0 means that no button fits. None of the sets from ButtonsFor gets there, as each has Cancel
    // or No or is a lone OK.
    return buttons.size() == 1 ? buttons[0].id : 0;
}

void DrawIcon(Canvas& canvas, int32_t x, int32_t y, uint32_t iconType) {
    uint32_t color = iconType == MB_ICONHAND          ? 0xFFD03030
                     : iconType == MB_ICONEXCLAMATION ? 0xFFE0B000
                                                      : 0xFF3070D0;
    int32_t r = kIconSize / 2;
    for (int32_t dy = -r; dy < r; ++dy) {
        for (int32_t dx = -r; dx < r; ++dx) {
            // Fills a disc around the icon's centre; pixels at exactly distance r are left out, so
            // the square's top row and left column stay empty.
            if (dx * dx + dy * dy < r * r) canvas.Set(x + r + dx, y + r + dy, color);
        }
    }
    std::u16string_view mark = iconType == MB_ICONHAND ? u"X" : iconType == MB_ICONQUESTION ? u"?" : u"!";
    CurrentTextPainter().Draw(canvas, x + r - 3, y + r - 7, mark, 0xFFFFFFFF);
}

class MessageBoxOverlay final : public ModalOverlay {
  public:
    MessageBoxOverlay(WindowHandle surface, const MessageBoxRequest& request)
        : surface_(surface), request_(request), buttons_(ButtonsFor(request.type)) {
        // Focus and layout both need buttons_ filled, which the initialiser list has done by now.
        focus_ = DefaultIndex(request.type, buttons_.size());
        Layout();
    }

    WindowHandle Surface() const override { return surface_; }
    // A box whose window went away ends as its close button would end it.
    bool Done() const override { return answer_ != 0 || !core::Lookup(surface_); }
    // answer_ is still 0 when the box ended because its window vanished; the escape answer, or
    // failing that the focused button, stands in, so the caller still gets a button id.
    int Answer() const {
        if (answer_) return answer_;
        int escape = EscapeAnswer(buttons_);
        return escape ? escape : buttons_[focus_].id;
    }

    // Draws from the positions Layout stored and measures nothing itself, so what is painted and
    // what HitButton tests stay the same rectangles.
    void Paint(Canvas& canvas) override {
        widget::DrawFrame(canvas, box_, kEdge, kCaptionHeight, request_.caption);
        const TextPainter& painter = CurrentTextPainter();
        int32_t y = textTop_;
        for (const auto& line : lines_) {
            painter.Draw(canvas, textLeft_, y, line, widget::kText);
            y += painter.LineHeight();
        }
        if (request_.type & MB_ICONMASK) DrawIcon(canvas, iconLeft_, iconTop_, request_.type & MB_ICONMASK);
        for (size_t i = 0; i < buttons_.size(); ++i) {
            widget::ButtonLook look;
            // Default and focused look go together because Enter presses whichever button has the
            // focus.
            look.isDefault = static_cast<int>(i) == focus_;
            look.focused = static_cast<int>(i) == focus_;
            look.pressed = static_cast<int>(i) == pressed_ && hoverPressed_;
            widget::DrawButton(canvas, buttons_[i].rect, buttons_[i].label, look);
        }
    }

    void HandleInput(const Message& m) override {
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                OnKey(static_cast<uint32_t>(m.wParam), m.lParam, m.message == WM_SYSKEYDOWN);
                break;
            case WM_LBUTTONDOWN:
            // The second press of a quick pair arrives as a double click; without this case it
            // would be lost.
            case WM_LBUTTONDBLCLK:
                pressed_ = HitButton(m.lParam);
                hoverPressed_ = pressed_ >= 0;
                // The focus stays on the pressed button even if the mouse is released elsewhere.
                if (pressed_ >= 0) focus_ = pressed_;
                Repaint();
                break;
            case WM_MOUSEMOVE:
                if (pressed_ >= 0) {
                    // Dragging off the button raises it again and dragging back sinks it, while
                    // pressed_ remembers where the press began.
                    hoverPressed_ = HitButton(m.lParam) == pressed_;
                    Repaint();
                }
                break;
            case WM_LBUTTONUP: {
                int hit = HitButton(m.lParam);
                // Only a press and release on the same button answers; letting go elsewhere
                // cancels the press.
                if (pressed_ >= 0 && hit == pressed_) answer_ = buttons_[hit].id;
                pressed_ = -1;
                Repaint();
                break;
            }
            default:
                break;
        }
    }

    void HandleCloseRequest() override {
        int escape = EscapeAnswer(buttons_);
        // With no escape answer the request is ignored and the box stays open.
        if (escape) answer_ = escape;
    }

    // Ends the box from outside by setting answer_, which makes Done true. On quit it answers as
    // Esc would; otherwise the back end may choose, with the focused button as the fallback.
    void Abandon(bool quit) override {
        if (quit) {
            int escape = EscapeAnswer(buttons_);
            answer_ = escape ? escape : buttons_[focus_].id;
            return;
        }
        answer_ = Backend().AbandonedMessageBoxAnswer(request_).value_or(buttons_[focus_].id);
    }

  private:
    // Runs once, from the constructor, and fixes every position for the life of the box. The last
    // frame's size comes first because the box is painted over that frame, then the client area,
    // then 640 x 480.
    void Layout() {
        NativeWindow* n = core::Lookup(surface_);
        int32_t width = 640, height = 480;
        if (n && n->hasFrame) {
            width = n->lastFrame.Width();
            height = n->lastFrame.Height();
        } else if (Rect client; GetClientRect(surface_, &client) && client.Width() > 0) {
            width = client.Width();
            height = client.Height();
        }
        const TextPainter& painter = CurrentTextPainter();
        bool icon = (request_.type & MB_ICONMASK) != 0;
        int32_t iconSpace = icon ? kIconSize + kMargin : 0;
        // Text may take five eighths of the width less the icon's share: 640 wide with an icon
        // gives 400 - 44 = 356. The floor of 120 keeps wrapping usable on tiny surfaces.
        int32_t maxText = std::max(width * 5 / 8 - iconSpace, 120);
        lines_ = widget::WrapText(painter, request_.text, maxText);
        int32_t textWidth = 0;
        for (const auto& line : lines_) textWidth = std::max(textWidth, painter.Measure(line));
        int32_t textHeight = static_cast<int32_t>(lines_.size()) * painter.LineHeight();
        int32_t count = static_cast<int32_t>(buttons_.size());
        // Gaps lie only between buttons, so three of them need 3 * 75 + 2 * 8 = 241.
        int32_t buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
        int32_t clientWidth = std::max({iconSpace + textWidth, buttonsWidth, kMinClientWidth}) + 2 * kMargin;
        int32_t bodyHeight = std::max(textHeight, icon ? kIconSize : 0);
        int32_t clientHeight = kMargin + bodyHeight + kMargin + kButtonHeight + kMargin;
        int32_t outerWidth = clientWidth + 2 * kEdge;
        int32_t outerHeight = clientHeight + 2 * kEdge + kCaptionHeight;
        // On a surface smaller than the box the clamp keeps the caption and left edge visible and
        // lets the right and bottom run over.
        int32_t left = std::max((width - outerWidth) / 2, 0);
        int32_t top = std::max((height - outerHeight) / 2, 0);
        box_ = {left, top, left + outerWidth, top + outerHeight};
        int32_t clientLeft = left + kEdge;
        int32_t clientTop = top + kEdge + kCaptionHeight;
        iconLeft_ = clientLeft + kMargin;
        iconTop_ = clientTop + kMargin;
        textLeft_ = clientLeft + kMargin + iconSpace;
        textTop_ = clientTop + kMargin + (bodyHeight - textHeight) / 2;
        int32_t x = clientLeft + (clientWidth - buttonsWidth) / 2;
        int32_t y = clientTop + kMargin + bodyHeight + kMargin;
        for (auto& b : buttons_) {
            b.rect = {x, y, x + kButtonWidth, y + kButtonHeight};
            x += kButtonWidth + kButtonGap;
        }
    }

    // Gives the index of the button under the mouse position packed in lParam, or -1 between and
    // outside the buttons.
    int HitButton(intptr_t lParam) const {
        Point p{XFromLParam(lParam), YFromLParam(lParam)};
        for (size_t i = 0; i < buttons_.size(); ++i) {
            if (buttons_[i].rect.Contains(p)) return static_cast<int>(i);
        }
        return -1;
    }

    // Letter keys come through here, so Y in a box without a Yes button does nothing.
    void Choose(int id) {
        for (const auto& b : buttons_) {
            if (b.id == id) answer_ = id;
        }
    }

    void OnKey(uint32_t key, intptr_t lParam, bool system) {
        // A held key repeating into a new box must not answer it.
        if (lParam & KEY_PREVIOUS_BIT) return;
        int count = static_cast<int>(buttons_.size());
        bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (key) {
            case VK_RETURN:
            case VK_SPACE:
                answer_ = buttons_[focus_].id;
                break;
            case VK_ESCAPE:
                HandleCloseRequest();
                break;
            case VK_TAB:
                // Stepping back adds count - 1 rather than subtracting 1, so the remainder never
                // goes negative: with three buttons, 0 goes to (0 + 2) % 3 = 2.
                focus_ = (focus_ + (shift ? count - 1 : 1)) % count;
                break;
            case VK_LEFT:
            case VK_UP:
                focus_ = (focus_ + count - 1) % count;
                break;
            case VK_RIGHT:
            case VK_DOWN:
                focus_ = (focus_ + 1) % count;
                break;
            case 'Y':
                Choose(IDYES);
                break;
            case 'N':
                Choose(IDNO);
                break;
            case 'R':
                Choose(IDRETRY);
                break;
            case VK_F4:
                // Plain F4 is ignored; only the system key form, Alt+F4, closes the box.
                if (system) HandleCloseRequest();
                break;
            default:
                break;
        }
        Repaint();
    }

    void Repaint() { core::InvalidateOverlays(surface_); }

    WindowHandle surface_;
    MessageBoxRequest request_;
    std::vector<BoxButton> buttons_;
    std::vector<std::u16string> lines_;
    Rect box_;
    int32_t textLeft_ = 0, textTop_ = 0, iconLeft_ = 0, iconTop_ = 0;
    // Index into buttons_, kept in range by DefaultIndex, the hit test and the modulo steps.
    int focus_ = 0;
    // Index of the button the mouse went down on, -1 when no press is under way.
    int pressed_ = -1;
    bool hoverPressed_ = false;
    // Id of the chosen button; 0 means the box is still open.
    int answer_ = 0;
};

// The window a box disables: the owner's top-level window.
WindowHandle OwnerToDisable(WindowHandle owner) {
    WindowHandle w = owner;
    // Climbs until a window without the child style is found; the limit of 64 keeps a circular
    // parent chain from hanging the loop.
    for (int guard = 0; w && (GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD) && guard < 64; ++guard)
        w = GetParent(w);
    return w;
}

}  // namespace

int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption, uint32_t type) {
    MessageBoxRequest request{owner, std::u16string(text), std::u16string(caption), type};
    WindowBackend& backend = Backend();
    WindowHandle surface = owner ? core::OverlaySurface(owner) : nullptr;
    // With nothing to draw on, the text also goes to stderr and the back end's own box supplies
    // the answer.
    if (!surface) {
        std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str());
        int answer = backend.NativeMessageBox(request);
        backend.MessageBoxAnswered(request, answer);
        return answer;
    }
    // A prepared answer returns before the owner is disabled or any overlay exists, so there is
    // nothing to undo.
    if (auto scripted = backend.PreAnswerMessageBox(request)) {
        backend.MessageBoxAnswered(request, *scripted);
        return *scripted;
    }
    WindowHandle disabled = OwnerToDisable(owner);
    // Remembers whether this box did the disabling. A box opened while another already holds the
    // window disabled must leave it so when it closes.
    bool reenable = IsWindowEnabled(disabled);
    if (reenable) EnableWindow(disabled, false);
    core::SetTextInputWanted(surface, false, {});
    MessageBoxOverlay box(surface, request);
    core::RunModal(box);
    // The nested loop may have destroyed the window, hence the check before enabling it. This
    // happens before the answer is reported, so the back end is told once the owner is usable
    // again.
    if (reenable && IsWindow(disabled)) EnableWindow(disabled, true);
    backend.MessageBoxAnswered(request, box.Answer());
    return box.Answer();
}

}  // namespace platform

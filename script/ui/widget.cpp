/*
 * Mouse input becomes press, click, release and hover events for a listener, over a tree of
 * rectangular widgets. It arrives either as a snapshot through OnInput or as window messages
 * through the hook SetWindow installs; both routes serve the children first and end in the same
 * On... handlers. Those ask HitTest, which consults a global registry of live widgets so that one
 * lying deeper down does not react. The button classes add redraws, and the composite one picks an
 * image from the resulting state. Children, listeners and images are held as plain pointers and
 * not deleted here. The registry and wheel counters have no lock, so widgets belong to one thread.
 */
#include "script/ui/widget.h"

#include <algorithm>
#include <vector>

#include "foundation/app/window.h"
#include "graphics/display/layer_container.h"
#include "platform/window/window_system.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/input/virtual_pad.h"

namespace {

// Built on first use, so a widget that is itself a static object can register during start-up, and
// the set still outlives it at exit.
std::set<TWidget*>& Registry() {
    static std::set<TWidget*> registry;
    return registry;
}

// The wheel's travel not yet made into whole notches, shared by every widget on the window-hook
// path as the wheel itself is one.
int32_t g_wheelAccumulator = 0;
// A wheel message is counted once, by the widget its hook reached; the children it passes the
// message to take the same notches instead of adding the travel again.
int32_t g_wheelNotches = 0;
// Above 0 while a widget is passing a message to its children; 0 therefore marks the call that
// came from the window hook, the one that counts wheel travel.
int32_t g_messageDepth = 0;

// A signed 16-bit half of a message parameter (client coordinates may lie left of or above 0).
int32_t LowWord(intptr_t value) {
    // The cast to 16 signed bits restores the sign: a low half of 0xFFF6 becomes -10, not 65526.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(value) & 0xFFFF));
}
int32_t HighWord(intptr_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uintptr_t>(value) >> 16) & 0xFFFF));
}

// An empty rectangle adds nothing, whatever its coordinates, so it cannot stretch the result
// towards its own position. Otherwise (10, 10)-(20, 20) with (30, 5)-(40, 15) gives (10, 5)-(40,
// 20).
TRect UnionOf(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return TRect::FromEdges(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                            std::max(a.bottom, b.bottom));
}

}  // namespace

TWidgetInput TWidgetInput::From(const TInputManager& input) {
    TWidgetInput snapshot;
    const platform::Point cursor = input.GetMousePos();
    snapshot.cursor = TPoint(cursor.x, cursor.y);
    snapshot.moved = input.IsMoved();
    // The mouse buttons are read as pad bits too: TakeInput tests kPadMouseLeft and kPadMouseRight
    // in these masks.
    const TPadState& pads = input.GetCombined();
    snapshot.pressed = pads.PressedBits();
    snapshot.held = pads.HeldBits();
    snapshot.released = pads.ReleasedBits();
    snapshot.wheel = input.GetWheel();
    return snapshot;
}

const std::set<TWidget*>& WidgetRegistry() {
    return Registry();
}

// ---- TWidget ----

TWidget::TWidget() {
    Registry().insert(this);
}

TWidget::~TWidget() {
    // Every pointer to this widget held by its owner, its children, the window's hook list and the
    // registry is withdrawn here; one left behind would be followed after the memory is gone. The
    // children are only detached and live on without an owner.
    SetOwner(nullptr);
    RemoveAllChildren();
    if (window_ != nullptr) window_->RemoveHook(&TWidget::HookProc, reinterpret_cast<uintptr_t>(this));
    Registry().erase(this);
}

// Visible means shown itself and under owners that are all shown. The walk goes to the top of the
// chain, so ownership must never form a loop.
bool TWidget::IsVisible() const {
    return TGraphicObject::IsVisible() && (owner_ == nullptr || owner_->IsVisible());
}

void TWidget::SetVisible(bool visible) {
    // Only the widget's own flag is compared, not its owners': showing it under a hidden owner
    // still clears its old press and hover. When the owner is shown later, its ResetState reaches
    // this widget again.
    const bool was = TGraphicObject::IsVisible();
    TGraphicObject::SetVisible(visible);
    if (visible && !was) ResetState();
}

// The one place where both ends of the link change, so owner_ and the owner's children_ always
// agree. It alters the old owner's children_, which is why loops that may lead here walk a copy.
void TWidget::SetOwner(TWidget* owner) {
    if (owner == owner_) return;
    if (owner_ != nullptr) owner_->children_.erase(this);
    owner_ = owner;
    if (owner_ != nullptr) owner_->children_.insert(this);
}

bool TWidget::HitTestRect(int32_t x, int32_t y) const {
    if (!IsVisible()) return false;
    // The right and bottom edges are outside: at x 10 with width 5 the widget covers 10 to 14, so
    // neighbours that touch never both claim a point.
    return x >= GetX() && y >= GetY() && x < GetX() + width_ && y < GetY() + height_;
}

// True only where the widget is the topmost taker of the point. A visible child covers its owner
// whatever its depth, and any visible widget of greater depth covers it even from another tree.
// Disabled widgets cover as well, and two unrelated widgets of equal depth do not block each
// other.
bool TWidget::HitTest(int32_t x, int32_t y) const {
    if (!HitTestRect(x, y)) return false;
    for (const TWidget* child : children_) {
        if (child->HitTestRect(x, y)) return false;
    }
    const int32_t depth = GetDepth();
    for (const TWidget* other : Registry()) {
        if (other->GetDepth() > depth && other->HitTestRect(x, y)) return false;
    }
    return true;
}

void TWidget::Setup(TWidget* owner, TWidgetListener* listener, int32_t id, int32_t depth, int32_t x,
                    int32_t y, int32_t width, int32_t height) {
    SetOwner(owner);
    SetListener(listener);
    SetId(id);
    SetDepth(depth);
    SetSize(width, height);
    PlaceOnScreen(x, y);
}

void TWidget::OnInput(const TInputManager& input) {
    if (!IsVisible()) return;
    // A copy, since a listener called from a child may attach or detach children during the loop.
    // The copied pointers are still used, so the widgets in it must stay alive until the loop
    // ends.
    const std::vector<TWidget*> children(children_.begin(), children_.end());
    for (TWidget* child : children) child->OnInput(input);
    // Each widget reads the snapshot as it stands when its turn comes: a listener that resets the
    // pad states keeps the same press from acting again further on.
    TakeInput(TWidgetInput::From(input));
}

// Here the whole tree acts on one fixed snapshot: pad states reset by a listener do not alter what
// later widgets see, unlike in the overload above.
void TWidget::OnInput(const TWidgetInput& input) {
    if (!IsVisible()) return;
    const std::vector<TWidget*> children(children_.begin(), children_.end());
    for (TWidget* child : children) child->OnInput(input);
    TakeInput(input);
}

void TWidget::TakeInput(const TWidgetInput& input) {
    const int32_t x = input.cursor.x;
    const int32_t y = input.cursor.y;
    const bool leftPressed = (input.pressed & kPadMouseLeft) != 0;
    // A press starts on the pressed edge but ends on the held level, so a release whose own frame
    // was missed still ends it. Press and release are alternatives: a button pressed and let go
    // within one snapshot goes down now and comes up on the next one.
    if (pressed_ == kPressedNone && leftPressed) {
        OnLeftDown(x, y);
    } else if ((pressed_ == kPressedLeft || leftDown_) && (input.held & kPadMouseLeft) == 0) {
        OnLeftUp(x, y);
    }
    // Tested after the left button has been handled: a left press just accepted has set pressed_,
    // so a right press in the same snapshot is ignored.
    if (pressed_ == kPressedNone && (input.pressed & kPadMouseRight) != 0) {
        OnRightDown(x, y);
    } else if ((pressed_ == kPressedRight || rightDown_) && (input.held & kPadMouseRight) == 0) {
        OnRightUp(x, y);
    }
    // Hover is also looked at when a button changes, because a listener may have moved or hidden
    // widgets under a cursor that stands still, and after ResetState, which asks for it through
    // hoverPending_.
    if (input.moved || leftPressed || (input.released & kPadMouseLeft) != 0 || hoverPending_) {
        hoverPending_ = false;
        OnPointerMove(x, y);
    }
    if (input.wheel != 0) OnWheel(input.wheel, x, y);
    AfterInput();
}

void TWidget::SetWindow(TWindow* window) {
    // Only a widget without an owner takes a hook; the others get their messages from their owner,
    // and a hook of their own would deliver each one twice.
    if (owner_ != nullptr || window == window_) return;
    const uintptr_t user = reinterpret_cast<uintptr_t>(this);
    // The function together with this pointer identifies the hook, so several widgets can share a
    // window and each removes just its own.
    if (window_ != nullptr) window_->RemoveHook(&TWidget::HookProc, user);
    window_ = window;
    if (window_ != nullptr) window_->AddHook(&TWidget::HookProc, user);
}

void TWidget::AddToLayers(TLayerContainer& container, int32_t baseDepth) {
    // The same baseDepth goes down unchanged: a child's depth counts from that base, not from its
    // owner's depth. Children are added before the owner here and after it in AddToLayersFront,
    // mirroring insertion at the back and at the front.
    for (TWidget* child : children_) child->AddToLayers(container, baseDepth);
    container.AddBackTo(baseDepth + GetDepth(), this);
}

void TWidget::AddToLayersFront(TLayerContainer& container, int32_t baseDepth) {
    container.AddFrontTo(baseDepth + GetDepth(), this);
    for (TWidget* child : children_) child->AddToLayersFront(container, baseDepth);
}

void TWidget::Notify(int32_t id, int32_t event, int32_t argument) {
    if (listener_ != nullptr) listener_->OnWidgetEvent(id, event, argument);
}

// The events of one button: press, click, release.
struct TWidget::ButtonEvents {
    int32_t pressed;
    int32_t press;
    int32_t click;
    int32_t release;
};

const TWidget::ButtonEvents TWidget::kLeftButton{kPressedLeft, kEventLeftPress, kEventLeftClick,
                                                 kEventLeftRelease};
const TWidget::ButtonEvents TWidget::kRightButton{kPressedRight, kEventRightPress, kEventRightClick,
                                                  kEventRightRelease};

void TWidget::ButtonDown(const ButtonEvents& button, bool& down, int32_t x, int32_t y) {
    // A press already running with either button refuses a new one, so pressed_ names a single
    // button until its release.
    if (!IsVisible() || !enabled_ || !inputEnabled_ || pressed_ != kPressedNone || !HitTest(x, y)) return;
    // A captured mouse is not needed: the platform layer reports positions outside the client area
    // while a button is held, so the release reaches the widget wherever it happens.
    pressed_ = button.pressed;
    // The state is set before the listener is told, so a listener that queries or resets the
    // widget works on the new press.
    down = true;
    Notify(id_, button.press);
}

void TWidget::ButtonUp(const ButtonEvents& button, bool& down, int32_t x, int32_t y) {
    // A hidden widget ignores the release and keeps its press; SetVisible(true) clears that
    // through ResetState.
    if (!IsVisible() || !(pressed_ == button.pressed || down)) return;
    // A click needs the release to fall on the widget too. Dragged off and let go elsewhere, a
    // press gives only the release event.
    if (pressed_ == button.pressed && listener_ != nullptr && HitTest(x, y)) {
        Notify(id_, button.click);
        // The listener may have ended the press itself.
        if (pressed_ == kPressedNone && !down) return;
    }
    down = false;
    pressed_ = kPressedNone;
    Notify(id_, button.release);
}

void TWidget::OnLeftDown(int32_t x, int32_t y) {
    ButtonDown(kLeftButton, leftDown_, x, y);
}

void TWidget::OnLeftUp(int32_t x, int32_t y) {
    ButtonUp(kLeftButton, leftDown_, x, y);
}

void TWidget::OnRightDown(int32_t x, int32_t y) {
    ButtonDown(kRightButton, rightDown_, x, y);
}

void TWidget::OnRightUp(int32_t x, int32_t y) {
    ButtonUp(kRightButton, rightDown_, x, y);
}

void TWidget::OnPointerMove(int32_t x, int32_t y) {
    if (!IsVisible() || !enabled_ || !inputEnabled_) return;
    const bool oldHover = hover_;
    const bool oldLeftDown = leftDown_;
    hover_ = HitTest(x, y);
    // While a button is held, its down flag follows the cursor but pressed_ stays: dragging off
    // lifts the button's look, dragging back lowers it again, and the release is still awaited.
    if (pressed_ == kPressedLeft) leftDown_ = hover_;
    if (pressed_ == kPressedRight) rightDown_ = hover_;
    if (hover_ != oldHover) Notify(id_, kEventHover);
    if (leftDown_ != oldLeftDown) Notify(id_, kEventLeftDown);
}

// Clears silently: the listener gets no release or hover event for what is dropped. hoverPending_
// has the hover worked out again on the next input, even if the mouse does not move.
void TWidget::ResetState() {
    pressed_ = kPressedNone;
    hover_ = false;
    leftDown_ = false;
    rightDown_ = false;
    hoverPending_ = true;
    for (TWidget* child : children_) child->ResetState();
}

void TWidget::AddChild(TWidget* child) {
    if (child != nullptr && child != this) child->SetOwner(this);
}

void TWidget::RemoveAllChildren() {
    const std::vector<TWidget*> children(children_.begin(), children_.end());
    for (TWidget* child : children) child->SetOwner(nullptr);
}

void TWidget::RemoveChild(TWidget* child) {
    if (child != nullptr && child->owner_ == this) child->SetOwner(nullptr);
}

void TWidget::HookProc(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam, uintptr_t user) {
    reinterpret_cast<TWidget*>(user)->OnWindowMessage(window, message, wParam, lParam);
}

void TWidget::OnWindowMessage(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == platform::WM_MOUSEWHEEL && g_messageDepth == 0) {
        // Whole notches are taken out and the rest kept, so fine-stepped wheels add up. With a
        // kWheelDelta of 120, a travel of 180 gives 1 notch and leaves 60; the next 60 gives
        // another. Division truncates towards 0, so -180 gives -1 and leaves -60.
        g_wheelAccumulator += HighWord(static_cast<intptr_t>(wParam));
        g_wheelNotches = g_wheelAccumulator / TInputManager::kWheelDelta;
        g_wheelAccumulator -= g_wheelNotches * TInputManager::kWheelDelta;
    }
    {
        // The destructor lowers the depth however the block is left, an exception included; a
        // depth stuck above 0 would stop the wheel from being counted.
        struct Nested {
            Nested() { ++g_messageDepth; }
            ~Nested() { --g_messageDepth; }
        } nested;
        const std::vector<TWidget*> children(children_.begin(), children_.end());
        for (TWidget* child : children) child->OnWindowMessage(window, message, wParam, lParam);
    }
    const int32_t x = LowWord(lParam);
    const int32_t y = HighWord(lParam);
    switch (message) {
        case platform::WM_MOUSEMOVE:
            OnPointerMove(x, y);
            break;
        case platform::WM_LBUTTONDOWN:
        // Windows sends the double-click message in place of the second button-down, so without
        // this case every second click of a quick series would be lost.
        case platform::WM_LBUTTONDBLCLK:
            OnLeftDown(x, y);
            break;
        case platform::WM_LBUTTONUP:
            OnLeftUp(x, y);
            break;
        case platform::WM_RBUTTONDOWN:
        case platform::WM_RBUTTONDBLCLK:
            OnRightDown(x, y);
            break;
        case platform::WM_RBUTTONUP:
            OnRightUp(x, y);
            break;
        case platform::WM_MOUSEWHEEL:
            if (g_wheelNotches != 0) OnWheel(g_wheelNotches, x, y);
            break;
        case platform::WM_FRAME_TICK: {
            platform::Point cursor;
            // If the cursor cannot be read, hoverPending_ stays set and the next tick tries again.
            if (hoverPending_ && window != nullptr && window->GetCursorPos(&cursor)) {
                hoverPending_ = false;
                OnPointerMove(cursor.x, cursor.y);
            }
            AfterInput();
            break;
        }
        default:
            break;
    }
}

// ---- TButtonWidget ----

void TButtonWidget::SetAlternateLook(bool alternate) {
    if (alternate == alternateLook_) return;
    alternateLook_ = alternate;
    Invalidate();
}

void TButtonWidget::Notify(int32_t id, int32_t event, int32_t argument) {
    TWidget::Notify(id, event, argument);
    // The redraw is asked for after the listener has run, so it also covers what the listener
    // changed.
    Invalidate();
}

void TButtonWidget::OnLeftDown(int32_t x, int32_t y) {
    TWidget::OnLeftDown(x, y);
    Invalidate();
}

void TButtonWidget::OnLeftUp(int32_t x, int32_t y) {
    TWidget::OnLeftUp(x, y);
    Invalidate();
}

void TButtonWidget::OnPointerMove(int32_t x, int32_t y) {
    // Moves come often, so a redraw is requested only when one of the states that choose the image
    // has changed.
    const bool hover = IsHover();
    const bool leftDown = IsLeftDown();
    TWidget::OnPointerMove(x, y);
    if (hover != IsHover() || leftDown != IsLeftDown()) Invalidate();
}

// ---- TCompositeWidget ----

void TCompositeWidget::Invalidate() {
    // Covers the images of every state as well as the widget's rectangle, so a larger image is
    // erased when a smaller one replaces it. With kImagesAtWidget the bounds are shifted: (0,
    // 0)-(40, 20) for a widget at (100, 50) becomes (100, 50)-(140, 70).
    TRect area = bounds_;
    if (imagePlacement_ == kImagesAtWidget) area = area.Offset(GetX(), GetY());
    area = UnionOf(area, RectOfSize(GetX(), GetY(), GetWidth(), GetHeight()));
    if (TScreenLayers* screen = TScreenLayers::Current(); screen != nullptr && !area.IsEmpty())
        screen->InvalidateRect(area);
}

void TCompositeWidget::SetVisible(bool visible) {
    // Effective visibility is compared, owners included: under a hidden owner nothing changes on
    // screen and no redraw is requested, yet the images still receive the new flag.
    const bool was = IsVisible();
    TButtonWidget::SetVisible(visible);
    if (was != IsVisible()) Invalidate();
    // An image standing in two places (hover defaults to normal) is told once: an animation
    // restarts every time it is shown.
    std::vector<TGraphicObject*> told;
    for (const auto& set : images_) {
        for (TGraphicObject* image : set) {
            if (image == nullptr || std::find(told.begin(), told.end(), image) != told.end()) continue;
            told.push_back(image);
            image->SetVisible(visible);
        }
    }
}

// Disabled wins over pressed, and pressed over hover. A missing image falls back to the normal one
// of the same set, never to the other set, so an alternate look without images draws nothing.
TGraphicObject* TCompositeWidget::CurrentImage() const {
    const auto& set = images_[GetAlternateLook() ? 1 : 0];
    TGraphicObject* image = nullptr;
    if (IsEnabled()) {
        if (IsLeftDown()) {
            image = set[kPressedImage];
        } else if (IsHover()) {
            image = set[kHover];
        }
    } else {
        image = set[kDisabled];
    }
    return image != nullptr ? image : set[kNormal];
}

void TCompositeWidget::Draw(TBitmap32& target) {
    if (!IsVisible()) return;
    TGraphicObject* image = CurrentImage();
    if (image == nullptr) return;
    // Set at every draw, because the images do not move along when the widget does.
    if (imagePlacement_ == kImagesAtWidget) image->SetPosition(GetX(), GetY());
    image->Draw(target);
}

void TCompositeWidget::StoreSet(int set, TGraphicObject* normal, TGraphicObject* pressed,
                                TGraphicObject* disabled, TGraphicObject* hover) {
    // The order must match the indices kNormal, kPressedImage, kDisabled and kHover that
    // CurrentImage reads. Images replaced here are just forgotten, not deleted.
    images_[static_cast<size_t>(set)] = {normal, pressed, disabled, hover};
    // The images follow the widget's visibility, and the bounds their rectangles.
    const bool visible = IsVisible();
    // Rebuilt from both sets, not only the one being stored, since SetAlternateLook can switch
    // between them without touching the bounds.
    bounds_ = TRect();
    std::vector<TGraphicObject*> told;
    for (const auto& images : images_) {
        for (TGraphicObject* image : images) {
            if (image == nullptr) continue;
            bounds_ = UnionOf(bounds_, image->GetRect());
            if (std::find(told.begin(), told.end(), image) != told.end()) continue;
            told.push_back(image);
            // Told only on a difference, so that an animation already showing is not restarted by
            // a change to the other images.
            if (image->IsVisible() != visible) image->SetVisible(visible);
        }
    }
}

void TCompositeWidget::SetImages(TGraphicObject* normal, TGraphicObject* pressed, TGraphicObject* disabled) {
    // Without a hover image the normal one takes its place, so pointing at the widget leaves its
    // look unchanged.
    StoreSet(0, normal, pressed, disabled, normal);
}

void TCompositeWidget::SetImages(TGraphicObject* normal, TGraphicObject* pressed, TGraphicObject* disabled,
                                 TGraphicObject* hover) {
    StoreSet(0, normal, pressed, disabled, hover);
}

void TCompositeWidget::SetAlternateImages(TGraphicObject* normal, TGraphicObject* pressed,
                                          TGraphicObject* disabled) {
    StoreSet(1, normal, pressed, disabled, normal);
}

void TCompositeWidget::SetAlternateImages(TGraphicObject* normal, TGraphicObject* pressed,
                                          TGraphicObject* disabled, TGraphicObject* hover) {
    StoreSet(1, normal, pressed, disabled, hover);
}

void TCompositeWidget::SetupWithImages(TWidget* owner, TWidgetListener* listener, int32_t id, int32_t depth,
                                       int32_t x, int32_t y, int32_t width, int32_t height,
                                       TGraphicObject* normal, TGraphicObject* pressed,
                                       TGraphicObject* disabled) {
    Setup(owner, listener, id, depth, x, y, width, height);
    SetImages(normal, pressed, disabled);
}

void TCompositeWidget::SetupWithImages(TWidget* owner, TWidgetListener* listener, int32_t id, int32_t depth,
                                       int32_t x, int32_t y, int32_t width, int32_t height,
                                       TGraphicObject* normal, TGraphicObject* pressed,
                                       TGraphicObject* disabled, TGraphicObject* hover) {
    Setup(owner, listener, id, depth, x, y, width, height);
    SetImages(normal, pressed, disabled, hover);
}

// ---- TAnimButton ----

TAnimButton::~TAnimButton() {
    // The images are the animations below, which go before the base class does.
    SetImages(nullptr, nullptr, nullptr, nullptr);
    // Both sets must be emptied. The call before this one still walks the alternate images in
    // StoreSet, which works because members live until the destructor's body ends; after this call
    // no pointer to them remains for the base classes.
    SetAlternateImages(nullptr, nullptr, nullptr, nullptr);
}

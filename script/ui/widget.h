#pragma once
// Widgets: the mouse-driven controls of the message system (the buttons of the submenu, automatic
// text, skip, hide-text and log-viewer Dwarfs, and the hit area of each choice of a menu).
//
// A widget is a graphic object with an owner and children, a rectangle for hit testing, an id and a
// listener that receives numbered events (press, release, click, hover). The Dwarf that owns a
// widget hands it the input manager's snapshot once per frame (OnInput) and adds it to a layer to
// be drawn; a top widget may instead be attached to a window, whose mouse messages then reach it
// through the window's hooks (SetWindow, OnWindowMessage). Every live widget is in one registry,
// which hit testing uses so that a point covered by a deeper widget does not reach the one below.
//
//   TWidget           the control: state, hit testing, the input pass and the window-hook path;
//                     draws nothing.
//   TButtonWidget     redraws itself whenever its look can change; an alternate look switch.
//   TCompositeWidget  draws one of four images (normal, pressed, disabled, hover) of one of two
//                     sets; the images are not owned.
//   TAnimButton       a composite whose images are four animations it holds for its owner.
//
// Owners embed their widgets and images; widgets never delete children or images. Main thread only;
// the registry is not locked.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "graphics/display/graphic_object.h"
#include "graphics/pixels/geometry.h"
#include "graphics/sprites/savable_sprites.h"

class TInputManager;
class TLayerContainer;
class TWindow;

// Receives a widget's events: (widget id, event code, argument); widgets always pass argument 0.
class TWidgetListener {
  public:
    virtual ~TWidgetListener() = default;
    virtual void OnWidgetEvent(int32_t id, int32_t event, int32_t argument) = 0;
};

// What one input pass reads of the input manager's snapshot.
struct TWidgetInput {
    TPoint cursor;
    bool moved = false;
    uint32_t pressed = 0;   // combined pad bits newly pressed this frame
    uint32_t held = 0;      // combined pad bits held
    uint32_t released = 0;  // combined pad bits released this frame
    int32_t wheel = 0;      // wheel notches of the frame

    static TWidgetInput From(const TInputManager& input);
};

class TWidget : public TGraphicObject {
  public:
    // Event codes.
    static constexpr int32_t kEventLeftClick = 0;
    static constexpr int32_t kEventRightClick = 1;
    static constexpr int32_t kEventLeftPress = 2;
    static constexpr int32_t kEventRightPress = 3;
    static constexpr int32_t kEventLeftRelease = 4;
    static constexpr int32_t kEventRightRelease = 5;
    static constexpr int32_t kEventHover = 10;
    static constexpr int32_t kEventLeftDown = 11;
    // Pressed: which button went down on the widget.
    static constexpr int32_t kPressedNone = 0;
    static constexpr int32_t kPressedLeft = 1;
    static constexpr int32_t kPressedRight = 2;

    // Visible, depth 0 at (0, 0), no owner, listener or window, id 0, enabled, taking input, a
    // pointer move pending; entered in the registry.
    TWidget();
    // Leaves its owner, drops its children, detaches from its window's hooks and leaves the registry.
    ~TWidget() override;
    TWidget(const TWidget&) = delete;
    TWidget& operator=(const TWidget&) = delete;

    // ---- the graphic object ----
    // Its own flag and, with an owner, the owner's visibility.
    bool IsVisible() const override;
    TPoint GetSize() const override { return TPoint(width_, height_); }
    void SetSize(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
    }
    using TGraphicObject::SetSize;
    // Stores the flag; turning visible from invisible starts from idle (ResetState).
    void SetVisible(bool visible) override;
    void Draw(TBitmap32& /*target*/) override {}
    int16_t GetKind() const override { return kKindWidget; }

    // ---- state ----
    virtual TWidget* GetOwner() const { return owner_; }
    virtual TWidgetListener* GetListener() const { return listener_; }
    virtual int32_t GetId() const { return id_; }
    virtual std::u16string GetText() const { return text_; }
    virtual bool IsEnabled() const { return enabled_; }
    virtual bool IsInputEnabled() const { return inputEnabled_; }
    virtual bool IsHover() const { return hover_; }
    virtual bool IsPressed() const { return pressed_ != kPressedNone; }
    virtual bool IsLeftDown() const { return leftDown_; }
    virtual bool IsRightDown() const { return rightDown_; }
    int32_t GetPressed() const { return pressed_; }
    bool IsHoverPending() const { return hoverPending_; }

    // Leaves the old owner's children and joins the new owner's (null: a top widget).
    virtual void SetOwner(TWidget* owner);
    virtual void SetListener(TWidgetListener* listener) { listener_ = listener; }
    virtual void SetId(int32_t id) { id_ = id; }
    virtual void SetText(std::u16string_view text) { text_ = std::u16string(text); }
    virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
    virtual void SetInputEnabled(bool enabled) { inputEnabled_ = enabled; }

    // Visible and the point in the rectangle (right and bottom edges excluded).
    virtual bool HitTestRect(int32_t x, int32_t y) const;
    // HitTestRect, and neither a child nor a deeper widget of the registry covers the point.
    virtual bool HitTest(int32_t x, int32_t y) const;

    // Owner, listener, id, depth and size, then the position, whose coordinates may be placement
    // codes against the screen.
    virtual void Setup(TWidget* owner, TWidgetListener* listener, int32_t id, int32_t depth, int32_t x,
                       int32_t y, int32_t width, int32_t height);

    // The per-frame input pass: children first, then presses, releases, pointer moves and the wheel.
    // Nothing while invisible.
    virtual void OnInput(const TInputManager& input);
    virtual void OnInput(const TWidgetInput& input);

    virtual TWindow* GetWindow() const { return window_; }
    // A top widget moves its hook from the old window to the new one (null: none); a widget with an
    // owner ignores it.
    virtual void SetWindow(TWindow* window);

    // Adds the widget and its children to the container's layers at base depth + their own depths:
    // at the back of the lists with the widget in front of (drawn after) its children, or all at
    // the front of the lists.
    virtual void AddToLayers(TLayerContainer& container, int32_t baseDepth);
    virtual void AddToLayersFront(TLayerContainer& container, int32_t baseDepth);

    // Passes the event to the listener, when there is one.
    virtual void Notify(int32_t id, int32_t event, int32_t argument = 0);

    virtual void OnLeftDown(int32_t x, int32_t y);
    virtual void OnLeftUp(int32_t x, int32_t y);
    virtual void OnRightDown(int32_t x, int32_t y);
    virtual void OnRightUp(int32_t x, int32_t y);
    virtual void OnPointerMove(int32_t x, int32_t y);
    virtual void OnWheel(int32_t /*notches*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void AfterInput() {}

    // Idle: nothing pressed, no hover, a pointer move pending; the children too.
    virtual void ResetState();

    virtual void AddChild(TWidget* child);
    // Every child becomes a top widget.
    virtual void RemoveAllChildren();
    virtual void RemoveChild(TWidget* child);
    const std::set<TWidget*>& GetChildren() const { return children_; }

    // The window-hook path: the message goes to every child first; mouse messages are then decoded
    // (x and y from the low and high 16 bits of lParam), the wheel is gathered into whole notches,
    // and the frame tick sends a pending pointer move at the window's cursor position.
    virtual void OnWindowMessage(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  private:
    struct ButtonEvents;
    static const ButtonEvents kLeftButton;
    static const ButtonEvents kRightButton;

    static void HookProc(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                         uintptr_t user);
    // The widget's own part of the input pass.
    void TakeInput(const TWidgetInput& input);
    // A press and a release of one button, whose look flag (LeftDown or RightDown) is `down`.
    void ButtonDown(const ButtonEvents& button, bool& down, int32_t x, int32_t y);
    void ButtonUp(const ButtonEvents& button, bool& down, int32_t x, int32_t y);

    TWidget* owner_ = nullptr;
    std::set<TWidget*> children_;
    TWindow* window_ = nullptr;
    TWidgetListener* listener_ = nullptr;
    int32_t id_ = 0;
    std::u16string text_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool enabled_ = true;
    bool inputEnabled_ = true;
    bool hoverPending_ = true;
    int32_t pressed_ = kPressedNone;
    bool hover_ = false;
    bool leftDown_ = false;
    bool rightDown_ = false;
};

// Every live widget, ordered by address.
const std::set<TWidget*>& WidgetRegistry();

class TButtonWidget : public TWidget {
  public:
    TButtonWidget() = default;

    bool GetAlternateLook() const { return alternateLook_; }
    virtual void SetAlternateLook(bool alternate);

    // Each redraws once its look may have changed.
    void Notify(int32_t id, int32_t event, int32_t argument = 0) override;
    void OnLeftDown(int32_t x, int32_t y) override;
    void OnLeftUp(int32_t x, int32_t y) override;
    void OnPointerMove(int32_t x, int32_t y) override;

  private:
    bool alternateLook_ = false;
};

class TCompositeWidget : public TButtonWidget {
  public:
    // Image kinds of a set.
    static constexpr int kNormal = 0;
    static constexpr int kPressedImage = 1;
    static constexpr int kDisabled = 2;
    static constexpr int kHover = 3;
    // ImagePlacement: the images keep their positions, or are moved to the widget's.
    static constexpr int32_t kKeepImagePositions = 0;
    static constexpr int32_t kImagesAtWidget = 1;

    TCompositeWidget() = default;

    // Marks dirty the union of Bounds (moved by the widget's position with ImagePlacement 1) and
    // the widget's own rectangle.
    void Invalidate() override;
    // Also redraws when the visibility changed and passes the flag to all eight images.
    void SetVisible(bool visible) override;
    // The image of the state (pressed while LeftDown, hover while Hover, disabled while not
    // Enabled; a missing one falls back to normal, and nothing is drawn without that).
    void Draw(TBitmap32& target) override;

    int32_t GetImagePlacement() const { return imagePlacement_; }
    virtual void SetImagePlacement(int32_t mode) { imagePlacement_ = mode; }
    // The first set; the hover image is the normal one unless given.
    virtual void SetImages(TGraphicObject* normal, TGraphicObject* pressed, TGraphicObject* disabled);
    virtual void SetImages(TGraphicObject* normal, TGraphicObject* pressed, TGraphicObject* disabled,
                           TGraphicObject* hover);
    // The second set, used while AlternateLook is on.
    virtual void SetAlternateImages(TGraphicObject* normal, TGraphicObject* pressed,
                                    TGraphicObject* disabled);
    virtual void SetAlternateImages(TGraphicObject* normal, TGraphicObject* pressed, TGraphicObject* disabled,
                                    TGraphicObject* hover);
    // Setup, then the first set.
    virtual void SetupWithImages(TWidget* owner, TWidgetListener* listener, int32_t id, int32_t depth,
                                 int32_t x, int32_t y, int32_t width, int32_t height, TGraphicObject* normal,
                                 TGraphicObject* pressed, TGraphicObject* disabled);
    virtual void SetupWithImages(TWidget* owner, TWidgetListener* listener, int32_t id, int32_t depth,
                                 int32_t x, int32_t y, int32_t width, int32_t height, TGraphicObject* normal,
                                 TGraphicObject* pressed, TGraphicObject* disabled, TGraphicObject* hover);

    const TRect& GetBounds() const { return bounds_; }
    TGraphicObject* GetImage(int set, int kind) const {
        return images_[static_cast<size_t>(set)][static_cast<size_t>(kind)];
    }
    // The image the next Draw uses, or null.
    TGraphicObject* CurrentImage() const;

  private:
    void StoreSet(int set, TGraphicObject* normal, TGraphicObject* pressed, TGraphicObject* disabled,
                  TGraphicObject* hover);

    int32_t imagePlacement_ = kKeepImagePositions;
    TRect bounds_;
    std::array<std::array<TGraphicObject*, 4>, 2> images_{};
};

// A composite button whose four images are animations it holds: its owner loads them (Animation)
// and hands them over with SetImages.
class TAnimButton : public TCompositeWidget {
  public:
    static constexpr int kAnimations = 4;

    TAnimButton() = default;
    // Leaves the images before the animations go.
    ~TAnimButton() override;

    const std::u16string& GetName() const { return name_; }
    void SetName(std::u16string_view name) { name_ = std::u16string(name); }
    AnisObjEx& Animation(int i) { return animations_[static_cast<size_t>(i)]; }

  private:
    std::u16string name_;
    std::array<AnisObjEx, kAnimations> animations_;
};

#include "script/ui/widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "foundation/app/window.h"
#include "graphics/display/color_box.h"
#include "graphics/pixels/bitmap32.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"
#include "sound_input/input/virtual_pad.h"

namespace headless = platform::headless;

namespace {

struct Event {
    int32_t id;
    int32_t code;
    bool operator==(const Event&) const = default;
};

class Recorder : public TWidgetListener {
  public:
    void OnWidgetEvent(int32_t id, int32_t event, int32_t argument) override {
        EXPECT_EQ(argument, 0);
        events.push_back({id, event});
    }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (const Event& e : events) codes.push_back(e.code);
        return codes;
    }
    std::vector<Event> events;
};

// A mouse that feeds widgets the snapshots the input manager would give: edges from the held
// buttons of the frame before, moved from the position of the frame before.
class Mouse {
  public:
    TWidgetInput Frame(int32_t x, int32_t y, bool left, bool right = false) {
        uint32_t held = (left ? kPadMouseLeft : 0u) | (right ? kPadMouseRight : 0u);
        TWidgetInput input;
        input.cursor = TPoint(x, y);
        input.moved = started_ && !(cursor_ == input.cursor);
        input.held = held;
        input.pressed = held & ~held_;
        input.released = held_ & ~held;
        held_ = held;
        cursor_ = input.cursor;
        started_ = true;
        return input;
    }

  private:
    uint32_t held_ = 0;
    TPoint cursor_;
    bool started_ = false;
};

TEST(WidgetTest, PressMoveOffAndReleaseSendsNoClickWhileComingBackOnClicks) {
    Recorder recorder;
    TWidget widget;
    widget.Setup(nullptr, &recorder, 7, 1, 100, 100, 50, 20);
    Mouse mouse;
    widget.OnInput(mouse.Frame(110, 105, false));
    // The first pass after construction sends a pointer move: the pointer is over the widget.
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{10}));
    EXPECT_TRUE(widget.IsHover());

    recorder.events.clear();
    widget.OnInput(mouse.Frame(110, 105, true));   // press
    widget.OnInput(mouse.Frame(300, 300, true));   // move off
    widget.OnInput(mouse.Frame(300, 300, false));  // release away from it
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{2, 10, 11, 4}));
    for (const Event& e : recorder.events) EXPECT_EQ(e.id, 7);
    EXPECT_FALSE(widget.IsPressed());
    EXPECT_FALSE(widget.IsLeftDown());

    recorder.events.clear();
    widget.OnInput(mouse.Frame(110, 105, false));  // back on: hover
    widget.OnInput(mouse.Frame(110, 105, true));   // press
    widget.OnInput(mouse.Frame(300, 300, true));   // off
    widget.OnInput(mouse.Frame(120, 110, true));   // back on before the release
    EXPECT_TRUE(widget.IsLeftDown());
    widget.OnInput(mouse.Frame(120, 110, false));  // release on it
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{10, 2, 10, 11, 10, 11, 0, 4}));

    // The right button alike, with its own events.
    recorder.events.clear();
    widget.OnInput(mouse.Frame(120, 110, false, true));
    widget.OnInput(mouse.Frame(120, 110, false, false));
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{3, 1, 5}));
}

TEST(WidgetTest, AWidgetOfGreaterDepthOrAChildCoversTheOneBelow) {
    Recorder recorder;
    TWidget low, high, child;
    low.Setup(nullptr, &recorder, 1, 1, 0, 0, 100, 100);
    high.Setup(nullptr, &recorder, 2, 2, 50, 50, 100, 100);
    child.Setup(&low, &recorder, 3, 1, 10, 10, 20, 20);
    ASSERT_EQ(child.GetOwner(), &low);
    ASSERT_EQ(low.GetChildren().count(&child), 1u);

    struct Case {
        TPoint point;
        std::vector<int32_t> pressedIds;
    };
    const std::vector<Case> cases = {
        {{60, 60}, {2}},    // where both lie, the deeper one alone
        {{20, 20}, {3}},    // the child covers its owner
        {{5, 5}, {1}},      // the low widget alone
        {{149, 149}, {2}},  // right and bottom edges excluded: (150, 150) would miss
        {{150, 150}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        recorder.events.clear();
        Mouse mouse;
        mouse.Frame(c.point.x, c.point.y, false);
        const TWidgetInput press = mouse.Frame(c.point.x, c.point.y, true);
        low.OnInput(press);  // the child takes its input first, through its owner
        high.OnInput(press);
        std::vector<int32_t> pressed;
        for (const Event& e : recorder.events)
            if (e.code == TWidget::kEventLeftPress) pressed.push_back(e.id);
        EXPECT_EQ(pressed, c.pressedIds);
        for (TWidget* w : {&low, &high, &child}) w->ResetState();
    }

    // A hidden deeper widget covers nothing.
    high.SetVisible(false);
    EXPECT_TRUE(low.HitTest(60, 60));
    EXPECT_FALSE(high.HitTest(60, 60));
}

TEST(WidgetTest, AHiddenOwnerHidesItsChildrenAndShowingStartsFromIdle) {
    Recorder recorder;
    TWidget owner, child;
    owner.Setup(nullptr, nullptr, 1, 0, 0, 0, 200, 200);
    child.Setup(&owner, &recorder, 2, 0, 0, 0, 50, 50);
    Mouse mouse;
    owner.OnInput(mouse.Frame(10, 10, false));
    ASSERT_TRUE(child.IsHover());

    owner.SetVisible(false);
    EXPECT_FALSE(child.IsVisible());
    recorder.events.clear();
    child.OnInput(mouse.Frame(10, 10, true));
    child.OnInput(mouse.Frame(10, 10, false));
    EXPECT_TRUE(recorder.events.empty()) << "a widget whose owner is hidden ignores input";

    // Turning visible again starts from idle: the first pass sends a pointer move although the mouse
    // did not move.
    owner.SetVisible(true);
    child.SetVisible(false);
    child.SetVisible(true);
    EXPECT_FALSE(child.IsHover());
    EXPECT_TRUE(child.IsHoverPending());
    child.OnInput(mouse.Frame(10, 10, false));
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{10}));
    EXPECT_FALSE(child.IsHoverPending());

    // Leaving its owner makes it a top widget; destroying the owner leaves no link behind.
    auto temporary = std::make_unique<TWidget>();
    child.SetOwner(temporary.get());
    EXPECT_EQ(owner.GetChildren().count(&child), 0u);
    temporary.reset();
    EXPECT_EQ(child.GetOwner(), nullptr);
    EXPECT_EQ(WidgetRegistry().count(&child), 1u);
}

// Draws the composite alone on black and answers the colour at (5, 5).
uint32_t DrawnColour(TCompositeWidget& widget) {
    TBitmap32 target;
    EXPECT_TRUE(target.CreateFilled(20, 20, 0xFF000000));
    widget.Draw(target);
    return *target.PixelPtr(5, 5);
}

TColorBox Box(uint32_t colour) {
    TColorBox box;
    box.SetBox(10, 10, colour, 255);
    return box;
}

TEST(WidgetTest, ACompositeDrawsTheImageOfItsStateWithTheNormalOneAsFallback) {
    TColorBox normal = Box(0xFF0000FF), pressed = Box(0xFF00FF00), disabled = Box(0xFFFF0000),
              hover = Box(0xFFFFFF00), alternate = Box(0xFF00FFFF);
    TCompositeWidget widget;
    widget.SetupWithImages(nullptr, nullptr, 0, 0, 0, 0, 10, 10, &normal, &pressed, &disabled, &hover);
    widget.SetAlternateImages(&alternate, nullptr, nullptr);
    EXPECT_EQ(widget.GetBounds(), TRect(0, 0, 10, 10));

    Mouse mouse;
    EXPECT_EQ(DrawnColour(widget), 0xFF0000FFu) << "normal";
    widget.OnInput(mouse.Frame(5, 5, false));
    EXPECT_EQ(DrawnColour(widget), 0xFFFFFF00u) << "hover";
    widget.OnInput(mouse.Frame(5, 5, true));
    EXPECT_EQ(DrawnColour(widget), 0xFF00FF00u) << "pressed";
    widget.SetAlternateLook(true);
    EXPECT_EQ(DrawnColour(widget), 0xFF00FFFFu) << "the second set, its pressed image missing";
    widget.SetAlternateLook(false);
    widget.OnInput(mouse.Frame(5, 5, false));
    widget.SetEnabled(false);
    EXPECT_EQ(DrawnColour(widget), 0xFFFF0000u) << "disabled";
    widget.SetImages(&normal, &pressed, nullptr);
    EXPECT_EQ(DrawnColour(widget), 0xFF0000FFu) << "disabled without a disabled image: normal";
    widget.SetImages(nullptr, &pressed, &disabled);
    widget.SetEnabled(true);
    EXPECT_EQ(DrawnColour(widget), 0xFF000000u) << "no normal image: nothing in the normal state";

    // With ImagePlacement 1 the image is moved to the widget first.
    widget.SetImages(&normal, nullptr, nullptr);
    widget.SetImagePlacement(TCompositeWidget::kImagesAtWidget);
    widget.SetPosition(8, 8);
    TBitmap32 target;
    ASSERT_TRUE(target.CreateFilled(20, 20, 0xFF000000));
    widget.Draw(target);
    EXPECT_EQ(*target.PixelPtr(5, 5), 0xFF000000u);
    EXPECT_EQ(*target.PixelPtr(10, 10), 0xFF0000FFu);

    // Hiding the widget hides its images.
    widget.SetVisible(false);
    EXPECT_FALSE(normal.IsVisible());
    EXPECT_FALSE(alternate.IsVisible());
}

class WidgetWindowTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(window_.Create(nullptr, 0, 0), 0); }
    void Send(uint32_t message, uintptr_t wParam, int32_t x, int32_t y) {
        platform::SendMessage(window_.GetHwnd(), message, wParam, platform::MakeLParam(x, y));
    }

    headless::ScopedFakeClocks clocks_;
    headless::ScopedHeadless backend_;
    TWindow window_{u"WidgetWindowTest"};
};

class WheelRecorder : public TWidget {
  public:
    void OnWheel(int32_t notches, int32_t, int32_t) override { wheel.push_back(notches); }
    std::vector<int32_t> wheel;
};

TEST_F(WidgetWindowTest, WindowMessagesReachAnAttachedTopWidgetAndItsChildren) {
    Recorder recorder;
    WheelRecorder widget, child;
    widget.Setup(nullptr, &recorder, 1, 0, 0, 0, 100, 100);
    child.Setup(&widget, &recorder, 2, 0, 200, 0, 50, 50);
    widget.SetWindow(&window_);
    child.SetWindow(&window_);  // a widget with an owner ignores it
    EXPECT_EQ(child.GetWindow(), nullptr);

    Send(platform::WM_MOUSEMOVE, 0, 10, 10);
    Send(platform::WM_LBUTTONDOWN, 0, 10, 10);
    Send(platform::WM_LBUTTONUP, 0, 10, 10);
    Send(platform::WM_LBUTTONDOWN, 0, 210, 10);
    Send(platform::WM_LBUTTONUP, 0, 210, 10);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{1, 10}, {1, 2}, {1, 0}, {1, 4}, {2, 2}, {2, 0}, {2, 4}}));

    // The wheel gathers whole notches of 120; the rest waits for more. Each message counts once, the
    // children taking the notches their owner's hook counted.
    for (int16_t delta : {60, 60, -200, -40})
        Send(platform::WM_MOUSEWHEEL, platform::MakeWParam(0, static_cast<uint16_t>(delta)), 5, 5);
    EXPECT_EQ(widget.wheel, (std::vector<int32_t>{1, -1, -1}));
    EXPECT_EQ(child.wheel, widget.wheel);

    // Detached, it hears nothing more.
    recorder.events.clear();
    widget.SetWindow(nullptr);
    Send(platform::WM_LBUTTONDOWN, 0, 10, 10);
    EXPECT_TRUE(recorder.events.empty());
}

}  // namespace

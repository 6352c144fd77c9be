/*
 * Checks the layered drawing container and the screen built on it, which redraws the dirty parts
 * of a canvas. Probe objects put into the layers append their name, position and clip to a shared
 * log, so most checks read the drawing order and the redraw passes from that log rather than from
 * pixels. On the screen, AddDirtyRect and the Invalidate calls gather what is dirty; Present turns
 * it into passes over the layers, reports the redrawn rectangles to the listener and clears the
 * dirty state. The container does not own the objects it lists.
 */
#include "graphics/display/layer_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display/color_box.h"
#include "graphics/pixels/bitmap32.h"
#include "tests/graphics/display/graphic_object_probe.h"

namespace {

using Strings = std::vector<std::string>;

TEST(LayerContainer, LayersInOrderFrontToBack) {
    TBitmap32 target;
    ASSERT_TRUE(target.Create(4, 4));
    std::vector<DrawRecord> log;
    Probe a(log, "a"), b(log, "b"), c(log, "c"), d(log, "d");
    // The depth chooses the layer for AddBack and AddFront; d needs none, since AddBackTo names
    // its layer.
    a.SetDepth(1);
    b.SetDepth(1);
    c.SetDepth(0);

    TLayerContainer layers;
    ASSERT_TRUE(layers.SetSizeAndLayers(4, 4, 3));
    layers.AddBack(&a);
    layers.AddFront(&b);  // b goes before a in layer 1
    layers.AddBack(&c);
    layers.AddBackTo(2, &d);
    layers.AddFrontTo(2, &a);  // an object may be in several lists
    layers.Draw(target);
    // Layers go in rising order and each list from front to back: c, then b and a, then a and d.
    // The back of a list is thus drawn last, over the rest.
    EXPECT_EQ(Names(log), (Strings{"c", "b", "a", "a", "d"}));
}

TEST(LayerContainer, DepthsAndIndicesOutsideTheLayersAreIgnored) {
    TBitmap32 target;
    ASSERT_TRUE(target.Create(4, 4));
    std::vector<DrawRecord> log;
    Probe p(log, "p");
    TLayerContainer layers;
    ASSERT_TRUE(layers.SetSizeAndLayers(4, 4, 2));

    // 2 equals the layer count, so it is the first index past the end; the extremes would expose
    // index arithmetic that overflows.
    const int32_t bad[] = {-1, 2, 255, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max()};
    for (int32_t i : bad) {
        p.SetDepth(i);
        layers.AddBack(&p);
        layers.AddFront(&p);
        layers.AddBackTo(i, &p);
        layers.AddFrontTo(i, &p);
        EXPECT_EQ(layers.GetLayer(i), nullptr) << i;
    }
    // Layer 0 exists, so the null pointer alone is the reason to refuse. AddFront has to notice it
    // before asking for a depth.
    layers.AddBackTo(0, nullptr);
    layers.AddFront(nullptr);
    layers.Draw(target);
    EXPECT_TRUE(log.empty());
    for (const TLayerContainer::Layer& layer : layers.GetLayers()) EXPECT_TRUE(layer.empty());

    TLayerContainer none;  // a container without layers takes nothing
    none.AddBack(&p);
    EXPECT_EQ(none.GetLayer(0), nullptr);
}

TEST(LayerContainer, PositionMovesTheDrawAndInvisibilityStopsIt) {
    TBitmap32 target;
    ASSERT_TRUE(target.Create(4, 4));
    std::vector<DrawRecord> log;
    Probe p(log, "p");
    p.SetPosition(1, 2);
    TLayerContainer layers;
    layers.SetSizeAndLayers(4, 4, 1);
    layers.AddBack(&p);

    // The container's position is added for the draw, (10, 0) + (1, 2) = (11, 2), and the object
    // has its own position back afterwards.
    layers.SetPosition(10, 0);
    layers.Draw(target);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].position, TPoint(11, 2));
    EXPECT_EQ(p.GetPosition(), TPoint(1, 2));

    layers.SetVisible(false);
    layers.Draw(target);
    EXPECT_EQ(log.size(), 1u);
}

TEST(LayerContainer, ClearAllAndResizingKeepTheObjects) {
    std::vector<DrawRecord> log;
    Probe p(log, "p");
    TLayerContainer layers;
    layers.SetSizeAndLayers(320, 200, 4);
    EXPECT_EQ(layers.GetSize(), TPoint(320, 200));
    layers.AddBackTo(3, &p);
    layers.AddBackTo(0, &p);
    // Empties the lists but keeps the layers, so layer 3 can be filled again below.
    layers.ClearAll();
    EXPECT_EQ(layers.LayerCount(), 4);
    for (const TLayerContainer::Layer& layer : layers.GetLayers()) EXPECT_TRUE(layer.empty());

    layers.AddBackTo(3, &p);
    layers.SetSizeAndLayers(320, 200, 2);  // layers beyond the count go, their objects stay alive
    EXPECT_EQ(layers.LayerCount(), 2);
    // A negative count is taken as zero layers.
    layers.SetSizeAndLayers(320, 200, -3);
    EXPECT_EQ(layers.LayerCount(), 0);
    EXPECT_EQ(p.GetSize(), TPoint(10, 10));
}

// An object whose first draw changes the container it is drawn from.
class Meddler : public Probe {
  public:
    Meddler(std::vector<DrawRecord>& log, std::string name, std::function<void()> act)
        : Probe(log, std::move(name)), act_(std::move(act)) {}
    void Draw(TBitmap32& target) override {
        // Logs first, so its own name comes before anything the action causes to be drawn.
        Probe::Draw(target);
        if (!act_) return;
        // Moved out and cleared before the call, so the action runs once even if it leads to
        // another draw of this object. A moved-from std::function need not be empty, hence the
        // explicit nullptr.
        auto act = std::move(act_);
        act_ = nullptr;
        act();
    }

  private:
    std::function<void()> act_;
};

// An object's draw may change the container it is drawn from. Growing the layer vector moves every
// list; the walk goes on in the order of drawing, appended objects included. Emptying the lists ends
// the walk of the list it was in; what is added afterwards to a later layer is still drawn.
TEST(LayerContainer, ADrawMayChangeTheContainerItIsDrawnFrom) {
    using Act = std::function<void(TLayerContainer&, Probe & x, Probe & y)>;
    const struct {
        const char* what;
        Act act;
        Strings drawn;
    } cases[] = {
        {"grows and appends",
         [](TLayerContainer& layers, Probe& x, Probe& y) {
             // Goes from 3 to 64 layers while layer 0 is being walked: x lands behind a in that
             // same list, y in a layer that did not exist when the draw began.
             layers.SetSizeAndLayers(4, 4, 64);
             layers.AddBackTo(0, &x);
             layers.AddBackTo(40, &y);
         },
         {"meddler", "a", "x", "b", "y"}},
        {"empties",
         [](TLayerContainer& layers, Probe& x, Probe&) {
             // This drops a and b before their turn. Layer 2 comes after the layer being walked,
             // so x is still reached.
             layers.ClearAll();
             layers.AddBackTo(2, &x);
         },
         {"meddler", "x"}},
    };
    for (const auto& c : cases) {
        TBitmap32 target;
        ASSERT_TRUE(target.Create(4, 4));
        std::vector<DrawRecord> log;
        TLayerContainer layers;
        ASSERT_TRUE(layers.SetSizeAndLayers(4, 4, 3));
        Probe a(log, "a"), b(log, "b"), x(log, "x"), y(log, "y");
        // Capturing by reference works because the action runs inside layers.Draw below, while the
        // locals are alive.
        Meddler meddler(log, "meddler", [&] { c.act(layers, x, y); });
        layers.AddBackTo(0, &meddler);
        layers.AddBackTo(0, &a);
        layers.AddBackTo(1, &b);
        layers.Draw(target);
        EXPECT_EQ(Names(log), c.drawn) << c.what;
    }
}

// ---- The screen face and its present rule ------------------------------------------------------------

struct ScreenFixture : ::testing::Test {
    // The order of the members matters: they are built from the top, and screen refers to canvas
    // as probe does to log.
    TBitmap32 canvas;
    TScreenLayers screen{canvas};
    std::vector<DrawRecord> log;
    Probe probe{log, "p"};
    std::vector<TRect> redrawn;

    void SetUp() override {
        ASSERT_TRUE(screen.SetSizeAndLayers(640, 480, 256));
        screen.SetRedrawListener([this](const TRect& r) { redrawn.push_back(r); });
        // The one logging object, in a single layer, so one log record stands for one pass; Passes
        // relies on this.
        screen.AddBackTo(0, &probe);
    }
    // The clip of every pass over the layers.
    std::vector<TRect> Passes() const {
        std::vector<TRect> clips;
        for (const DrawRecord& r : log) clips.push_back(r.clip);
        return clips;
    }
};

TEST_F(ScreenFixture, TheFaceIsTheScreenAndSizesTheCanvas) {
    EXPECT_EQ(TScreenLayers::Current(), &screen);
    EXPECT_EQ(screen.GetSize(), TPoint(640, 480));
    EXPECT_EQ(canvas.Width(), 640);
    EXPECT_EQ(canvas.GetPixel(639, 479), 0xFF000000u);  // opaque black
    EXPECT_EQ(screen.LayerCount(), 256);

    // A marker colour, to show that the second sizing neither recreates nor clears the canvas.
    canvas.Fill(0xFF123456u);
    // The answer is about the canvas: it is false although the layer count does change to 8.
    EXPECT_FALSE(screen.SetSizeAndLayers(320, 240, 8));  // the canvas exists: left as it was
    EXPECT_EQ(screen.LayerCount(), 8);
    EXPECT_EQ(screen.GetSize(), TPoint(640, 480));
    EXPECT_EQ(canvas.GetPixel(0, 0), 0xFF123456u);
}

TEST_F(ScreenFixture, InvalidatingTheFaceAsksForAFullRedraw) {
    // Asks for the full redraw without adding a rectangle; the dirty list holds just the one from
    // the next call.
    screen.Invalidate();
    screen.InvalidateRect(TRect::FromEdges(700, 10, 5, 20));  // kept unchanged, even inverted
    EXPECT_TRUE(screen.FullRedrawRequested());
    EXPECT_EQ(screen.DirtyRects(), std::vector<TRect>{TRect::FromEdges(700, 10, 5, 20)});
    EXPECT_TRUE(screen.NeedsRedraw());
    screen.Present();
    // The full redraw covers the listed rectangle as well: one pass, not two.
    EXPECT_EQ(Passes(), std::vector<TRect>{TRect(0, 0, 640, 480)});
    EXPECT_FALSE(screen.NeedsRedraw());
}

// 10 x 10 rectangles spread over the screen, on a 5 x 4 grid of 128 x 120 cells.
std::vector<TRect> Spread(int n) {
    std::vector<TRect> rects;
    // Index 14 lands at (532, 260) and index 15 at (20, 380), so sixteen rectangles span 20 to 542
    // across and 20 to 390 down.
    for (int i = 0; i < n; ++i) rects.push_back(TRect((i % 5) * 128 + 20, (i / 5) * 120 + 20, 10, 10));
    return rects;
}

TEST_F(ScreenFixture, PresentRule) {
    struct Case {
        const char* name;
        std::vector<TRect> dirty;
        std::vector<TRect> passes;
    };
    const std::vector<TRect> fifteen = Spread(15);
    const std::vector<TRect> sixteen = Spread(16);
    const Case cases[] = {
        {"15 spread rectangles are redrawn one by one", fifteen, fifteen},
        {"a 16th turns them into their union", sixteen, {TRect::FromEdges(20, 20, 542, 390)}},
        {"overlapping rectangles are redrawn as their union",
         {TRect::FromEdges(0, 0, 10, 10), TRect::FromEdges(5, 5, 15, 15)},
         {TRect::FromEdges(0, 0, 15, 15)}},
        {"a rectangle reaching outside is redrawn inside the canvas",
         {TRect::FromEdges(600, 470, 700, 500)},
         {TRect::FromEdges(600, 470, 640, 480)}},
        {"two distant rectangles, one partly outside",
         {TRect(0, 0, 4, 4), TRect::FromEdges(630, 470, 660, 490)},
         {TRect(0, 0, 4, 4), TRect::FromEdges(630, 470, 640, 480)}},
        {"empty rectangles add nothing", {TRect(3, 3, 0, 5), TRect(8, 8, 2, 2)}, {TRect(8, 8, 2, 2)}},
        {"a rectangle wholly outside draws nothing", {TRect(700, 10, 20, 20)}, {}},
        {"nothing dirty draws nothing", {}, {}},
    };
    // The cases share one screen, so a rectangle left dirty by one Present would spill into the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        redrawn.clear();
        for (const TRect& r : c.dirty) screen.AddDirtyRect(r);
        screen.Present();
        EXPECT_EQ(Passes(), c.passes);
        // The listener gets the rectangles as redrawn, after union and clipping, not as they were
        // added.
        EXPECT_EQ(redrawn, c.passes);
        EXPECT_FALSE(screen.NeedsRedraw());
        EXPECT_TRUE(screen.DirtyRects().empty());
    }
}

TEST_F(ScreenFixture, RedrawsDrawIntoTheCanvasWithinTheirRectangles) {
    TColorBox box;
    box.SetBox(640, 480, 0xFFFFFFFFu, 255);
    screen.ClearAll();
    screen.AddBackTo(5, &box);
    screen.AddDirtyRect(TRect(0, 0, 2, 2));
    // Far enough from the first to get its own pass. Their union would reach from (0, 0) to (102,
    // 102) and paint (50, 50), which must stay black.
    screen.AddDirtyRect(TRect(100, 100, 2, 2));
    screen.Present();
    EXPECT_EQ(canvas.GetPixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.GetPixel(101, 101), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.GetPixel(2, 2), 0xFF000000u);  // not cleared, not drawn: old pixels stay
    EXPECT_EQ(canvas.GetPixel(50, 50), 0xFF000000u);
}

TEST_F(ScreenFixture, AnInvisibleFaceKeepsItsDirtyStateForTheNextPresent) {
    screen.AddDirtyRect(TRect(1, 2, 3, 4));
    screen.SetVisible(false);
    // Must leave the dirty list alone, or the change would be lost once the face is visible again.
    screen.Present();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(screen.DirtyRects().size(), 1u);

    screen.SetVisible(true);
    screen.Present();
    EXPECT_EQ(Passes(), std::vector<TRect>{TRect(1, 2, 3, 4)});
}

TEST_F(ScreenFixture, RedrawUsesTheFacePositionAndDrawAllLayersDoesNot) {
    screen.SetPosition(10, 0);
    // The face position moves the objects but not the clip: the probe is drawn at (10, 0) while
    // the rectangle stays at the origin.
    screen.RedrawRect(canvas, TRect(0, 0, 50, 50));
    screen.DrawAllLayers(canvas);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].position, TPoint(10, 0));
    EXPECT_EQ(log[0].clip, TRect(0, 0, 50, 50));
    EXPECT_EQ(log[1].position, TPoint(0, 0));
    // The narrow clip of RedrawRect must not linger into the next draw.
    EXPECT_EQ(log[1].clip, TRect(0, 0, 640, 480));
    EXPECT_EQ(probe.GetPosition(), TPoint(0, 0));
}

TEST(ScreenLayers, TheLastFaceAliveIsTheScreen) {
    // Needs the screens of earlier tests in this process to be destroyed, as Current is shared by
    // them all.
    EXPECT_EQ(TScreenLayers::Current(), nullptr);
    TBitmap32 c1, c2;
    auto first = std::make_unique<TScreenLayers>(c1);
    {
        TScreenLayers second(c2);
        EXPECT_EQ(TScreenLayers::Current(), &second);
    }
    // Destroying the newer face brings the older one back instead of leaving no screen.
    EXPECT_EQ(TScreenLayers::Current(), first.get());
    first.reset();
    EXPECT_EQ(TScreenLayers::Current(), nullptr);
}

}  // namespace

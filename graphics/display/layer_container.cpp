#include "graphics/display/layer_container.h"

#include <algorithm>
#include <type_traits>

#include "graphics/pixels/bitmap32.h"

// ---- TLayerContainer --------------------------------------------------------------------------------

void TLayerContainer::Draw(TBitmap32& target) {
    if (!IsVisible()) return;
    DrawLayers(target, GetX(), GetY());
}

// An object's Draw may change this container: add layers (the vector reallocates and moves its
// lists), add objects to a list, or empty the lists. So the walk holds no reference into the vector:
// layers by index, each list by an iterator to its current element, whose end is read again after
// every draw (a list's element iterators survive the list's move). A change that may have erased
// elements (ClearAll, fewer layers) ends the walk of the current list, whose iterator may be gone;
// the later layers are still walked. Objects appended during the walk are drawn in it, as a walk
// along the links of a list would draw them.
void TLayerContainer::DrawLayers(TBitmap32& target, int32_t dx, int32_t dy) {
    static_assert(std::is_nothrow_move_constructible_v<Layer>,
                  "growing the layer vector must move the lists, not copy them");
    const bool moved = dx != 0 || dy != 0;
    for (size_t i = 0; i < layers_.size(); ++i) {
        const uint64_t erasures = erasures_;
        for (auto it = layers_[i].begin(); it != layers_[i].end(); ++it) {
            TGraphicObject* object = *it;
            if (moved) {
                object->DrawAt(target, dx, dy);
            } else {
                object->Draw(target);
            }
            if (erasures_ != erasures || i >= layers_.size()) break;
        }
    }
}

TLayerContainer::Layer* TLayerContainer::GetLayer(int32_t i) {
    if (i < 0 || i >= LayerCount()) return nullptr;
    return &layers_[static_cast<size_t>(i)];
}

void TLayerContainer::AddFront(TGraphicObject* object) {
    if (object) AddFrontTo(object->GetDepth(), object);
}

void TLayerContainer::AddFrontTo(int32_t layer, TGraphicObject* object) {
    Layer* list = GetLayer(layer);
    if (list && object) list->push_front(object);
}

void TLayerContainer::AddBack(TGraphicObject* object) {
    if (object) AddBackTo(object->GetDepth(), object);
}

void TLayerContainer::AddBackTo(int32_t layer, TGraphicObject* object) {
    Layer* list = GetLayer(layer);
    if (list && object) list->push_back(object);
}

bool TLayerContainer::SetSizeAndLayers(int32_t width, int32_t height, int32_t count) {
    width_ = width;
    height_ = height;
    const size_t layers = static_cast<size_t>(std::max(count, 0));
    if (layers < layers_.size()) ++erasures_;
    layers_.resize(layers);
    return true;
}

void TLayerContainer::ClearAll() {
    ++erasures_;
    for (Layer& layer : layers_) layer.clear();
}

// ---- TScreenLayers ----------------------------------------------------------------------------------

namespace {

// The faces alive, in order of construction; the last one is the screen.
std::vector<TScreenLayers*>& LiveScreens() {
    static std::vector<TScreenLayers*> screens;
    return screens;
}

}  // namespace

TScreenLayers::TScreenLayers(TBitmap32& canvas) : canvas_(canvas) {
    LiveScreens().push_back(this);
}

TScreenLayers::~TScreenLayers() {
    auto& screens = LiveScreens();
    screens.erase(std::remove(screens.begin(), screens.end(), this), screens.end());
}

TScreenLayers* TScreenLayers::Current() {
    const auto& screens = LiveScreens();
    return screens.empty() ? nullptr : screens.back();
}

TPoint TScreenLayers::GetSize() const {
    return TPoint(canvas_.Width(), canvas_.Height());
}

int32_t TScreenLayers::GetWidth() const {
    return canvas_.Width();
}

int32_t TScreenLayers::GetHeight() const {
    return canvas_.Height();
}

bool TScreenLayers::SetSizeAndLayers(int32_t width, int32_t height, int32_t count) {
    TLayerContainer::SetSizeAndLayers(width, height, count);
    return CreateCanvas(TPoint(width, height));
}

bool TScreenLayers::CreateCanvas(const TPoint& size) {
    return canvas_.CreateFilled(size, 0xFF000000u);
}

void TScreenLayers::ClearDirty() {
    fullRedraw_ = false;
    std::vector<TRect>().swap(dirty_);
}

void TScreenLayers::DrawAllLayers(TBitmap32& target) {
    target.ResetClip();
    DrawLayers(target, 0, 0);
}

void TScreenLayers::RedrawRect(TBitmap32& target, const TRect& rect) {
    if (rect.IsEmpty()) return;
    TRect area;
    // Nothing of an area wholly outside the canvas can be drawn.
    if (!IntersectRects(rect, TRect(0, 0, canvas_.Width(), canvas_.Height()), area)) return;
    target.SetClip(area);
    DrawLayers(target, GetX(), GetY());
}

void TScreenLayers::Redraw(const TRect& rect) {
    RedrawRect(canvas_, rect);
    TRect area;
    if (listener_ && !rect.IsEmpty() &&
        IntersectRects(rect, TRect(0, 0, canvas_.Width(), canvas_.Height()), area)) {
        listener_(area);
    }
}

// The present rule. A full-redraw request redraws the whole canvas. Otherwise, with U the union of
// the dirty rectangles cut to the canvas: 16 or more rectangles are redrawn as U in one pass (many
// small changes); fewer are redrawn one by one when together they cover less than half of U (a few
// distant changes do not redraw everything between them), else U is redrawn once.
void TScreenLayers::Present() {
    if (!IsVisible()) return;
    if (fullRedraw_) {
        Redraw(TRect(0, 0, canvas_.Width(), canvas_.Height()));
        ClearDirty();
        return;
    }
    if (dirty_.empty()) return;

    TRect uni;
    bool any = false;
    int64_t covered = 0;
    for (const TRect& r : dirty_) {
        if (r.IsEmpty()) continue;
        covered += (int64_t{r.right} - r.left) * (int64_t{r.bottom} - r.top);
        if (!any) {
            uni = r;
            any = true;
            continue;
        }
        uni = TRect::FromEdges(std::min(uni.left, r.left), std::min(uni.top, r.top),
                               std::max(uni.right, r.right), std::max(uni.bottom, r.bottom));
    }
    TRect area;
    if (!any || !IntersectRects(uni, TRect(0, 0, canvas_.Width(), canvas_.Height()), area)) {
        ClearDirty();
        return;
    }

    if (dirty_.size() >= kUnionThreshold) {
        Redraw(area);
    } else if (covered < int64_t{area.Width()} * area.Height() / 2) {
        // Redraw may run a listener; walk a copy so that nothing it adds disturbs the walk.
        const std::vector<TRect> rects = dirty_;
        for (const TRect& r : rects) Redraw(r);
    } else {
        Redraw(area);
    }
    ClearDirty();
}

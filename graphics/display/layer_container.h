#pragma once
// Layers. A TLayerContainer is a graphic object holding an ordered set of layers, each an ordered
// list of borrowed graphic objects, and draws them in order: layer 0 first, and within a layer from
// the front of its list to the back, so later objects cover earlier ones.
//
// TScreenLayers is the layer face of the one screen canvas: a container that draws into the screen's
// 32-bit canvas and keeps the list of dirty rectangles and the full-redraw flag that decide what the
// next Present redraws. The screen canvas (a TScreenBitmap tied to the display's back surface) embeds
// one and hands it the canvas; the face reports the canvas's size as its own and creates the
// canvas's pixels through CreateCanvas. The most recently constructed face still alive is the
// process's screen, which every graphic object reaches through TScreenLayers::Current.

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "graphics/display/graphic_object.h"
#include "graphics/pixels/geometry.h"

class TBitmap32;

class TLayerContainer : public TGraphicObject {
  public:
    using Layer = std::list<TGraphicObject*>;

    TLayerContainer() = default;
    ~TLayerContainer() override = default;
    TLayerContainer(const TLayerContainer&) = delete;
    TLayerContainer& operator=(const TLayerContainer&) = delete;

    TPoint GetSize() const override { return TPoint(width_, height_); }
    void SetSize(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
    }
    // Every layer in order; with a position other than (0, 0) each object is drawn moved by it.
    // Nothing when the container is invisible; the objects' visibility is their own business.
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindLayerContainer; }

    virtual const std::vector<Layer>& GetLayers() const { return layers_; }
    // The list of layer i, or null when there is no such layer.
    virtual Layer* GetLayer(int32_t i);
    // The add operations ignore an object whose depth, or a layer index, lies outside the layers.
    virtual void AddFront(TGraphicObject* object);
    virtual void AddFrontTo(int32_t layer, TGraphicObject* object);
    virtual void AddBack(TGraphicObject* object);
    virtual void AddBackTo(int32_t layer, TGraphicObject* object);
    // Stores the size and makes the layer vector count layers long (a negative count as 0).
    virtual bool SetSizeAndLayers(int32_t width, int32_t height, int32_t count);
    // Empties every layer list; the objects stay alive and the layer count stays.
    virtual void ClearAll();

    int32_t LayerCount() const { return static_cast<int32_t>(layers_.size()); }

  protected:
    // Every object of every layer, each drawn moved by the offset when that is not (0, 0).
    void DrawLayers(TBitmap32& target, int32_t dx, int32_t dy);

  private:
    std::vector<Layer> layers_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // Counts the changes that may erase list elements, so that a walk of the layers can tell when
    // the list it walks was changed under it.
    uint64_t erasures_ = 0;
};

class TScreenLayers : public TLayerContainer {
  public:
    // Told of every area Present has redrawn, in the canvas's pixels, cut to the canvas.
    using RedrawListener = std::function<void(const TRect& area)>;

    // With this many dirty rectangles or more, Present redraws their union in one pass.
    static constexpr size_t kUnionThreshold = 16;

    // The face draws into the canvas, which must outlive it. It becomes the process's screen.
    explicit TScreenLayers(TBitmap32& canvas);
    ~TScreenLayers() override;

    // The screen of the process: the most recently constructed face still alive, or null.
    static TScreenLayers* Current();

    TBitmap32& Canvas() { return canvas_; }

    // Invalidating the face itself asks for a full redraw; a rectangle is kept as it is.
    void Invalidate() override { RequestFullRedraw(); }
    void InvalidateRect(const TRect& rect) override { AddDirtyRect(rect); }
    // The canvas's size, not the container's own size fields.
    TPoint GetSize() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    // The container's layers and size, then the canvas pixels; false when the canvas already has
    // pixels (it is then left as it was).
    bool SetSizeAndLayers(int32_t width, int32_t height, int32_t count) override;

    // Redraws the dirty part of the canvas (see the .cpp for the rule), then ClearDirty. Nothing
    // while the face is invisible: the dirty state waits for the next Present.
    virtual void Present();
    virtual void ClearDirty();
    virtual bool NeedsRedraw() const { return fullRedraw_ || !dirty_.empty(); }
    // Resets the target's clip and draws every object of every layer, without offset.
    virtual void DrawAllLayers(TBitmap32& target);
    // Draws every layer into the target clipped to the rectangle cut to the canvas; the area is not
    // cleared first. Nothing for an empty rectangle. The clip stays set afterwards.
    virtual void RedrawRect(TBitmap32& target, const TRect& rect);
    virtual void RequestFullRedraw() { fullRedraw_ = true; }
    virtual void AddDirtyRect(const TRect& rect) { dirty_.push_back(rect); }

    const std::vector<TRect>& DirtyRects() const { return dirty_; }
    bool FullRedrawRequested() const { return fullRedraw_; }
    void SetRedrawListener(RedrawListener listener) { listener_ = std::move(listener); }

  protected:
    // Gives the canvas its pixels: opaque black, false when it already has pixels. The screen canvas
    // may route this through its own CreateCanvas.
    virtual bool CreateCanvas(const TPoint& size);

  private:
    void Redraw(const TRect& rect);

    TBitmap32& canvas_;
    std::vector<TRect> dirty_;
    bool fullRedraw_ = false;
    RedrawListener listener_;
};

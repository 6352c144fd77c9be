#pragma once
// A drawable for the graphic-object and layer tests: a sized object that draws nothing but writes
// into a shared log its name, its position and the target's clip rectangle at every Draw.

#include <string>
#include <vector>

#include "graphics/display/graphic_object.h"
#include "graphics/pixels/bitmap32.h"

struct DrawRecord {
    std::string name;
    TPoint position;
    TRect clip;
};

class Probe : public TGraphicObject {
  public:
    Probe(std::vector<DrawRecord>& log, std::string name, int32_t width = 10, int32_t height = 10)
        : log_(log), name_(std::move(name)), width_(width), height_(height) {}

    TPoint GetSize() const override { return TPoint(width_, height_); }
    void SetSize(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
    }
    void Draw(TBitmap32& target) override { log_.push_back({name_, GetPosition(), target.ClipRect()}); }
    int16_t GetKind() const override { return 99; }

  private:
    std::vector<DrawRecord>& log_;
    std::string name_;
    int32_t width_;
    int32_t height_;
};

inline std::vector<std::string> Names(const std::vector<DrawRecord>& log) {
    std::vector<std::string> names;
    for (const DrawRecord& r : log) names.push_back(r.name);
    return names;
}

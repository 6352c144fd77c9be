#pragma once
// The frames q8run writes as PNG files: which frames a list names, and the writer that puts each
// one into a folder as frame_NNN.png, so that a listing's screens can be looked at and compared.
//
// A frame list is a comma-separated list of items:
//   N       frame N (frames count from 0, as in the input file)
//   A-B     frames A to B, both included
//   A-      frame A and every frame after it
//   last    the last frame the run composed (where the script ended, ran out of frames or failed)
// No spaces; an empty list, an empty item or a range that runs backwards is refused.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TFrameSelection {
  public:
    // Every frame.
    TFrameSelection() = default;
    // False with the reason for a list that does not parse.
    bool Parse(std::string_view list, std::string& error);

    bool Contains(uint32_t frame) const;
    bool WantsLast() const { return all_ || last_; }

  private:
    struct TRange {
        uint32_t first;
        uint32_t last;  // inclusive; UINT32_MAX for an open range
    };
    bool all_ = true;
    bool last_ = false;
    std::vector<TRange> ranges_;
};

class TFrameWriter {
  public:
    explicit TFrameWriter(std::string folder) : folder_(std::move(folder)) {}

    // Makes the folder when it is missing; false with the reason when it cannot.
    bool Prepare(std::string& error) const;
    // Writes 0x??RRGGBB pixels, row by row, as <folder>/frame_NNN.png (at least three
    // digits). The file is written under another name and renamed, so a reader never sees half a
    // frame. False with the reason when it cannot be written.
    bool Write(uint32_t frame, const std::vector<uint32_t>& pixels, int width, int height,
               std::string& error) const;
    std::string PathOf(uint32_t frame) const;

  private:
    std::string folder_;
};

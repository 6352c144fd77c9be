#pragma once
// Writes small test movies: MPEG-1 video with MP2 sound (or none) in an MPEG program stream, each
// picture one solid colour. The tests make their clips with it; no FFmpeg type shows here.

#include <cstdint>
#include <string>
#include <vector>

namespace movie_writer {

struct ClipPlan {
    int32_t width = 160;
    int32_t height = 120;
    int32_t framesPerSecond = 25;
    // One picture per entry, 0x00RRGGBB.
    std::vector<uint32_t> colours;
    // A sine tone of `toneHz` over the clip's length (44100 Hz stereo), or no sound stream.
    bool sound = true;
    int32_t toneHz = 440;
};

// Writes the clip to a host path; false with `error` set when the encoders or the file fail.
bool WriteClip(const std::string& hostPath, const ClipPlan& plan, std::string* error = nullptr);

}  // namespace movie_writer

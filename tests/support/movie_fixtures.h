#pragma once
// Test clips for the movie tests, written with platform/movie_writer: solid-colour MPEG-1 pictures
// with an MP2 tone (or without sound) in an MPEG program stream, and a helper that tells which of
// the clip's colours a decoded pixel is closest to (MPEG loses a little of each colour).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/movie_writer/movie_writer.h"

namespace fixtures {

// Red, green, blue, white: far apart, so lossy coding cannot confuse them.
inline const std::vector<uint32_t> kClipColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// A clip of `frames` pictures at 25 per second, two pictures per colour of kClipColours in turn.
inline movie_writer::ClipPlan ColourClip(int frames = 8, bool sound = true) {
    movie_writer::ClipPlan plan;
    plan.sound = sound;
    for (int i = 0; i < frames; ++i) plan.colours.push_back(kClipColours[(i / 2) % kClipColours.size()]);
    return plan;
}

// Writes a clip to a host path; the error text when it fails.
inline std::string WriteClip(const std::string& hostPath, const movie_writer::ClipPlan& plan) {
    std::string error;
    return movie_writer::WriteClip(hostPath, plan, &error) ? std::string()
                                                           : (error.empty() ? "failed" : error);
}

// The index in kClipColours nearest to a 0x00RRGGBB pixel, or -1 when none is within `tolerance`
// in every channel.
inline int NearestClipColour(uint32_t pixel, int tolerance = 48) {
    for (size_t i = 0; i < kClipColours.size(); ++i) {
        bool near = true;
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((pixel >> shift) & 0xFF);
            const int b = static_cast<int>((kClipColours[i] >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance) near = false;
        }
        if (near) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace fixtures

#include "sound_input/sound/volume_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Computed once. No entry lies within 10^-6 of an integer, so the double logarithm floors to the
// same value as exact arithmetic.
const std::array<int32_t, 256>& Table() {
    static const std::array<int32_t, 256> table = [] {
        std::array<int32_t, 256> entries{};
        entries[0] = -10000;
        for (int32_t v = 1; v <= 255; ++v)
            entries[static_cast<size_t>(v)] =
                static_cast<int32_t>(std::floor(3000.0 * std::log10(v / 255.0)));
        return entries;
    }();
    return table;
}

}  // namespace

int32_t AttenuationOfVolume(int32_t volume) {
    return Table()[static_cast<size_t>(std::clamp(volume, 0, 255))];
}

int32_t ChainVolume(int32_t parent, int32_t volume) {
    const int64_t product = int64_t{parent} * volume / 255;
    return static_cast<int32_t>(std::clamp<int64_t>(product, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

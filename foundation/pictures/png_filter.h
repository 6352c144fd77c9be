#pragma once
// The built-in PNG filter over libpng. Output is a top-down picture of 1, 2, 4, 8 or 24 bits:
// palette and grey pictures of up to 8 bits keep their depth (samples stay packed, leftmost pixel in
// the highest bits; grey pictures get a black-to-white ramp as colour table), RGB pictures and 16-bit
// grey pictures become 24 bits in blue-green-red order. 16-bit samples are reduced to 8 bits; alpha
// channels and transparency chunks are dropped (pictures with alpha come from a companion picture or
// the raw ARGB format).

#include "foundation/pictures/plugin_filter.h"

class TPngFilter : public TPictureFilter {
  public:
    // Bytes read from an open file to recognise a PNG.
    static constexpr size_t kFileProbeBytes = 18;

    TPngFilter() : TPictureFilter(u"qvxpng.spi") {}

    int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) override;
    // The PNG signature at the start.
    int32_t IsSupported(const char16_t* name, const PluginData& data) override;
    // 0, or 2 for any failure (damaged data, a short read, a picture over the size limit).
    int32_t Decode(TStream& stream, MemBlock& info, MemBlock& bits) override;
};

#pragma once
// The two built-in picture filters that need no library: TBmpFilter reads uncompressed Windows
// bitmap files, TArgbFilter the engine's raw 32-bit ARGB format (a 16-byte header "BGRA", channel
// depths, width, height, then rows from the top of blue, green, red, alpha bytes; TDib::SaveArgb
// writes it).
//
// Both check what the file says against what it holds: a header whose offsets, sizes, colour count,
// dimensions or compression do not agree with the data is refused (result 2), never read past.

#include "foundation/pictures/plugin_filter.h"

class TBmpFilter : public TPictureFilter {
  public:
    // Bytes read from an open file to recognise a bitmap.
    static constexpr size_t kFileProbeBytes = 60;

    TBmpFilter() : TPictureFilter(u"qvxbmp.spi") {}

    int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) override;
    // "BM" at the start.
    int32_t IsSupported(const char16_t* name, const PluginData& data) override;
    // The file header, then everything up to the pixel offset as the information block and the pixel
    // rows as stored (bottom-up or top-down) as the bits block.
    int32_t Decode(TStream& stream, MemBlock& info, MemBlock& bits) override;
};

class TArgbFilter : public TPictureFilter {
  public:
    static constexpr uint32_t kMagic = 0x41524742;  // "BGRA" in the file
    static constexpr size_t kHeaderBytes = 16;

    TArgbFilter() : TPictureFilter(u"qvxargb.spi") {}

    int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) override;
    int32_t IsSupported(const char16_t* name, const PluginData& data) override;
    // A top-down 32-bit picture with bit-field masks 0xFF0000, 0xFF00, 0xFF; the file's pixels are
    // the picture's pixels as they stand.
    int32_t Decode(TStream& stream, MemBlock& info, MemBlock& bits) override;
};

#pragma once
// The built-in JPEG filter over libjpeg (the 6b API of libjpeg-turbo). Grey pictures become 8 bits
// with a grey ramp, colour pictures 24 bits in blue-green-red order, both top-down with rows padded
// to whole 32-bit words; a density given in dots per centimetre becomes pixels per metre. Other
// colour spaces (CMYK) are refused. A file that ends early decodes what it has.
//
// Library errors leave the decoder through setjmp/longjmp in the error manager (never an exception
// through the library's C frames) and free everything; warnings are not shown anywhere.

#include "foundation/pictures/plugin_filter.h"

class TJpegFilter : public TPictureFilter {
  public:
    // Bytes read from an open file to recognise a JPEG.
    static constexpr size_t kFileProbeBytes = 32;

    TJpegFilter() : TPictureFilter(u"qvxjpg.spi") {}

    int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) override;
    // Start of image (0xFF 0xD8) at the start.
    int32_t IsSupported(const char16_t* name, const PluginData& data) override;
    // 0, or 2 for any failure (damaged or empty data, CMYK, a picture over the size limit).
    int32_t Decode(TStream& stream, MemBlock& info, MemBlock& bits) override;
};

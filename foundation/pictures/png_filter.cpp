#include "foundation/pictures/png_filter.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"

namespace {

const char16_t* const kPngInfo[4] = {u"00IN", u"PNG to DIB filter Ver 1.0 by KORVEN/ZEB-U", u"*.PNG",
                                     u"PNG files"};

// libpng reports errors through these; leaving by png_longjmp keeps its own message printing out and
// lands in the setjmp of DecodeInto. Nothing with a destructor may be alive in the frames in between.
void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Reads ahead in large pieces: libpng asks for a few bytes at a time, and a file stream is not
// buffered.
struct ReadAhead {
    static constexpr size_t kBytes = 64 * 1024;
    TStream* stream = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBytes);
    size_t position = 0;
    size_t end = 0;
};

// Called from inside libpng: no exception may leave it.
void ReadFromStream(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<ReadAhead*>(png_get_io_ptr(png));
    while (count > 0) {
        if (source->position == source->end) {
            uint32_t got = 0;
            try {
                got =
                    source->stream->Read(source->buffer.data(), static_cast<uint32_t>(source->buffer.size()));
            } catch (...) {
                got = 0;
            }
            if (got == 0) png_error(png, "short read");
            source->position = 0;
            source->end = got;
        }
        const size_t piece = std::min(count, source->end - source->position);
        std::memcpy(out, source->buffer.data() + source->position, piece);
        source->position += piece;
        out += piece;
        count -= piece;
    }
}

// Everything a decode owns, kept outside the frame that calls setjmp so that a jump back there
// destroys nothing.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadAhead source;
    MemBlock infoBlock;
    MemBlock bitsBlock;
    std::vector<png_bytep> rows;

    ~PngDecode() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct PngLayout {
    uint32_t outputBits = 0;
    uint32_t colorCount = 0;
};

// Output depth and colour count from the header (colour type 6 counts as RGB, 4 as grey).
bool ChooseLayout(int bitDepth, int colorType, int paletteEntries, PngLayout& layout) {
    const int lookup = colorType == PNG_COLOR_TYPE_RGB_ALPHA    ? PNG_COLOR_TYPE_RGB
                       : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? PNG_COLOR_TYPE_GRAY
                                                                : colorType;
    switch (lookup) {
        case PNG_COLOR_TYPE_PALETTE:
            if (bitDepth > 8 || paletteEntries <= 0) return false;
            layout = {static_cast<uint32_t>(bitDepth), static_cast<uint32_t>(paletteEntries)};
            return true;
        case PNG_COLOR_TYPE_RGB:
            layout = {24, 0};
            return true;
        case PNG_COLOR_TYPE_GRAY:
            if (bitDepth == 16) {
                layout = {24, 0};
            } else {
                layout = {static_cast<uint32_t>(bitDepth), 1u << bitDepth};
            }
            return true;
        default:
            return false;
    }
}

// The highest palette index used by the rows (packed at `bits` per pixel).
uint32_t HighestIndex(const std::vector<png_bytep>& rows, uint32_t width, uint32_t bits) {
    uint32_t highest = 0;
    const uint32_t perByte = 8 / bits;
    const uint32_t mask = (1u << bits) - 1;
    for (png_bytep row : rows) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t shift = 8 - bits * (x % perByte + 1);
            const uint32_t index = (row[x / perByte] >> shift) & mask;
            if (index > highest) highest = index;
        }
    }
    return highest;
}

void WriteHeader(uint8_t* out, uint32_t width, uint32_t height, uint32_t bits, uint32_t colors) {
    StoreLe32(out, 40);
    StoreLe32(out + 4, width);
    StoreLe32(out + 8, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    StoreLe16(out + 12, 1);
    StoreLe16(out + 14, static_cast<uint16_t>(bits));
    StoreLe32(out + 32, colors);
}

// The libpng part of the decode. Only plain values live in this frame; what must be released lives in
// `d`. Answers false for any failure.
bool DecodeInto(PngDecode& d, TStream& stream) {
    if (setjmp(png_jmpbuf(d.png))) return false;

    d.source.stream = &stream;
    png_set_read_fn(d.png, &d.source, ReadFromStream);
    png_set_user_limits(d.png, kMaxPictureDimension, kMaxPictureDimension);
    png_read_info(d.png, d.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    int paletteEntries = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(d.png, d.info, &palette, &paletteEntries);
    PngLayout layout;
    if (!ChooseLayout(bitDepth, colorType, paletteEntries, layout)) return false;

    if (colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(d.png);
    if (bitDepth == 16) png_set_strip_16(d.png);
    if (layout.outputBits == 24) {
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(d.png);
        png_set_bgr(d.png);
    }
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);

    const uint64_t rowBytes = DibRowBytes(width, layout.outputBits);
    const uint64_t imageBytes = rowBytes * height;
    if (png_get_rowbytes(d.png, d.info) > rowBytes || imageBytes > MaxPictureBytes()) return false;

    d.bitsBlock = platform::MemHandle::Allocate(imageBytes);
    if (!d.bitsBlock) return false;
    d.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = d.bitsBlock->Data() + y * rowBytes;
    png_read_image(d.png, d.rows.data());
    png_read_end(d.png, nullptr);

    // A palette picture whose pixels use indices past its palette gets black entries up to the highest
    // index, so that nothing reading the picture looks past its colour table.
    uint32_t colors = layout.colorCount;
    if (colorType == PNG_COLOR_TYPE_PALETTE && colors < (1u << layout.outputBits)) {
        const uint32_t highest = HighestIndex(d.rows, width, layout.outputBits);
        if (highest >= colors) colors = highest + 1;
    }
    d.infoBlock = platform::MemHandle::Allocate(40 + 4 * colors);
    if (!d.infoBlock) return false;
    uint8_t* header = d.infoBlock->Data();
    WriteHeader(header, width, height, layout.outputBits, colors);
    uint8_t* table = header + 40;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < paletteEntries; ++i) {
            table[4 * i] = palette[i].blue;
            table[4 * i + 1] = palette[i].green;
            table[4 * i + 2] = palette[i].red;
        }
    } else if (layout.colorCount > 0) {
        // Black to white: 2 entries for 1 bit, 4 for 2 bits, 16 for 4 bits, 256 for 8 bits.
        const uint32_t step = std::max(1u, 255u / ((1u << bitDepth) - 1));
        uint32_t entry = 0;
        for (uint32_t v = 0; v < 256 && entry < layout.colorCount; v += step, ++entry) {
            std::memset(table + 4 * entry, static_cast<int>(v), 3);
        }
    }
    return true;
}

}  // namespace

int32_t TPngFilter::GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    return CopyInfoText(kPngInfo, info, buffer, length);
}

int32_t TPngFilter::IsSupported(const char16_t*, const PluginData& data) {
    uint8_t head[kFileProbeBytes] = {};
    if (!data.Read(head, data.IsFile() ? kFileProbeBytes : 8)) return 0;
    return png_sig_cmp(head, 0, 8) == 0 ? 1 : 0;
}

int32_t TPngFilter::Decode(TStream& stream, MemBlock& info, MemBlock& bits) {
    info.reset();
    bits.reset();
    try {
        PngDecode d;
        d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        if (!d.png) return kPluginBadData;
        d.info = png_create_info_struct(d.png);
        if (!d.info || !DecodeInto(d, stream)) return kPluginBadData;
        info = std::move(d.infoBlock);
        bits = std::move(d.bitsBlock);
        return kPluginSuccess;
    } catch (const std::bad_alloc&) {
        return kPluginNoMemory;
    }
}

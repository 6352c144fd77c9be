#include "foundation/pictures/png_filter.h"

#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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

// Reads ahead for libpng's small requests (chunk headers, checksums), which would otherwise each be a
// call through the stream; requests of at least kDirectBytes (picture data) go from the stream
// straight into libpng's buffer, so the data is not copied through this one on the way.
struct ReadAhead {
    static constexpr size_t kBytes = 4096;
    static constexpr size_t kDirectBytes = 1024;
    TStream* stream = nullptr;
    std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(kBytes);
    size_t position = 0;
    size_t end = 0;
};

// One Read of the stream; 0 for a failure. Called from inside libpng: no exception may leave it.
uint32_t ReadSome(TStream& stream, uint8_t* out, size_t count) {
    try {
        return stream.Read(out, static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX)));
    } catch (...) {
        return 0;
    }
}

void ReadFromStream(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<ReadAhead*>(png_get_io_ptr(png));
    while (count > 0) {
        if (source->position < source->end) {
            const size_t piece = std::min(count, source->end - source->position);
            std::memcpy(out, source->buffer.get() + source->position, piece);
            source->position += piece;
            out += piece;
            count -= piece;
            continue;
        }
        if (count >= ReadAhead::kDirectBytes) {
            const uint32_t got = ReadSome(*source->stream, out, count);
            if (got == 0) png_error(png, "short read");
            out += got;
            count -= got;
            continue;
        }
        const uint32_t got = ReadSome(*source->stream, source->buffer.get(), ReadAhead::kBytes);
        if (got == 0) png_error(png, "short read");
        source->position = 0;
        source->end = got;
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

// The highest palette index used by rows packed at `bits` per pixel, `width` pixels each. Rows are
// scanned a byte at a time: 8-bit rows by a vector maximum, packed
// rows through a table of the highest index each byte value holds (a per-pixel shift and division
// costs more than decoding the picture). Unused bits at the end of a packed row are masked off.
class IndexScan {
  public:
    // The largest of count bytes, sixteen at a time where the processor has SSE2 (an optimising
    // build at -O2 leaves the plain loop a byte per step).
    static uint8_t HighestByte(const uint8_t* bytes, uint32_t count) {
        uint32_t i = 0;
        uint8_t highest = 0;
#if defined(__SSE2__)
        __m128i wide = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16)
            wide = _mm_max_epu8(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
        alignas(16) uint8_t lanes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
        for (uint8_t lane : lanes) highest = std::max(highest, lane);
#endif
        for (; i < count; ++i) highest = std::max(highest, bytes[i]);
        return highest;
    }

    IndexScan(uint32_t width, uint32_t bits)
        : bits_(bits),
          wholeBytes_(width * bits / 8),
          restMask_(static_cast<uint8_t>(0xFF00u >> (width * bits % 8))) {
        if (bits >= 8) return;  // no table: 8-bit rows are scanned directly
        const uint32_t mask = (1u << bits) - 1;
        for (uint32_t value = 0; value < 256; ++value) {
            for (uint32_t shift = 0; shift < 8; shift += bits) {
                highestIn_[value] =
                    static_cast<uint8_t>(std::max<uint32_t>(highestIn_[value], (value >> shift) & mask));
            }
        }
    }

    // The maximum is kept in a local: a byte member could alias the row.
    void Row(const uint8_t* row) {
        uint8_t highest = highest_;
        if (bits_ == 8) {
            highest = std::max(highest, HighestByte(row, wholeBytes_));
        } else {
            for (uint32_t i = 0; i < wholeBytes_; ++i) highest = std::max(highest, highestIn_[row[i]]);
            if (restMask_ != 0) highest = std::max(highest, highestIn_[row[wholeBytes_] & restMask_]);
        }
        highest_ = highest;
    }

    uint32_t Highest() const {
        return highest_;
    }

  private:
    uint32_t bits_;
    uint32_t wholeBytes_;
    uint8_t restMask_;
    std::array<uint8_t, 256> highestIn_{};
    uint8_t highest_ = 0;
};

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
    const int passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(d.png) : 1;
    png_read_update_info(d.png, d.info);

    const uint64_t rowBytes = DibRowBytes(width, layout.outputBits);
    const uint64_t imageBytes = rowBytes * height;
    const size_t written = png_get_rowbytes(d.png, d.info);
    if (written == 0 || written > rowBytes || imageBytes > MaxPictureBytes()) return false;

    // libpng writes every pixel of every row, so only what it leaves alone is zeroed, not the whole
    // block: the padding up to the 4-byte row size, and the last byte it writes, whose bits past the
    // row's last packed pixel it keeps as they were.
    d.bitsBlock = platform::MemHandle::Allocate(imageBytes, false);
    if (!d.bitsBlock) return false;
    d.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        d.rows[y] = d.bitsBlock->Data() + y * rowBytes;
        std::memset(d.rows[y] + written - 1, 0, rowBytes - written + 1);
    }

    // A palette picture whose pixels use indices past its palette gets black entries up to the highest
    // index, so that nothing reading the picture looks past its colour table. The rows are scanned
    // as the last pass completes each one, while it is still in the cache.
    uint32_t colors = layout.colorCount;
    const bool scan = colorType == PNG_COLOR_TYPE_PALETTE && colors < (1u << layout.outputBits);
    IndexScan indices(width, layout.outputBits);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_bytep row : d.rows) {
            png_read_row(d.png, row, nullptr);
            if (scan && pass == passes - 1) indices.Row(row);
        }
    }
    png_read_end(d.png, nullptr);
    if (scan && indices.Highest() >= colors) colors = indices.Highest() + 1;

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

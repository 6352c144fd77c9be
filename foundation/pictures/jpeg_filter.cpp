#include "foundation/pictures/jpeg_filter.h"

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"

namespace {

const char16_t* const kJpegInfo[4] = {u"00IN", u"JPEG to DIB filter Ver 1.0 by KORVEN/ZEB-U",
                                      u"*.JPG;*.JPE;*.JPEG", u"JPEG files"};

// Large pieces: a file stream is not buffered.
constexpr size_t kSourceBufferBytes = 64 * 1024;

// ---- error manager: errors jump back into DecodeInto, messages go nowhere ----

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void OnEmitMessage(j_common_ptr, int) {}
void OnOutputMessage(j_common_ptr) {}

// ---- source manager over a TStream ----

struct StreamSource {
    jpeg_source_mgr pub;
    TStream* stream;
    JOCTET* buffer;
    boolean startOfFile;
};

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<StreamSource*>(cinfo->src)->startOfFile = TRUE;
}

// Called from inside the library: no exception may leave it.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    uint32_t got = 0;
    try {
        got = source->stream->Read(source->buffer, kSourceBufferBytes);
    } catch (...) {
        got = 0;
    }
    if (got == 0) {
        if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file that ends early: the library sees an end-of-image marker and finishes what it has.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    source->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    while (static_cast<size_t>(count) > source->pub.bytes_in_buffer) {
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void InstallSource(j_decompress_ptr cinfo, TStream& stream) {
    auto* source = static_cast<StreamSource*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(StreamSource)));
    source->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                     JPOOL_PERMANENT, kSourceBufferBytes));
    source->stream = &stream;
    source->startOfFile = TRUE;
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo->src = &source->pub;
}

// Everything a decode owns, kept outside the frame that calls setjmp so that a jump back there
// destroys nothing.
struct JpegDecode {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    bool created = false;
    MemBlock infoBlock;
    MemBlock bitsBlock;

    ~JpegDecode() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

void WriteColorTable(const jpeg_decompress_struct& cinfo, uint8_t* table) {
    if (cinfo.quantize_colors && cinfo.colormap) {
        const int count = cinfo.actual_number_of_colors < 256 ? cinfo.actual_number_of_colors : 256;
        for (int i = 0; i < count; ++i) {
            const bool three = cinfo.out_color_components == 3;
            table[4 * i] = cinfo.colormap[three ? 2 : 0][i];
            table[4 * i + 1] = cinfo.colormap[three ? 1 : 0][i];
            table[4 * i + 2] = cinfo.colormap[0][i];
        }
        return;
    }
    for (int i = 0; i < 256; ++i) std::memset(table + 4 * i, i, 3);
}

// The library part of the decode. Only plain values live in this frame; what must be released lives
// in `d`. Answers false for any failure.
bool DecodeInto(JpegDecode& d, TStream& stream) {
    d.cinfo.err = jpeg_std_error(&d.errors.pub);
    d.errors.pub.error_exit = OnError;
    d.errors.pub.emit_message = OnEmitMessage;
    d.errors.pub.output_message = OnOutputMessage;
    if (setjmp(d.errors.jump)) return false;

    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    // Beyond this the library refuses instead of asking for a backing store (huge progressive files).
    d.cinfo.mem->max_memory_to_use = static_cast<long>(MaxPictureBytes() * 2 + (16 << 20));
    InstallSource(&d.cinfo, stream);
    jpeg_read_header(&d.cinfo, TRUE);

    const bool grey = d.cinfo.quantize_colors || d.cinfo.out_color_space == JCS_GRAYSCALE;
    if (!grey && d.cinfo.out_color_space != JCS_RGB) return false;
    // The library delivers colour rows in the picture's blue-green-red order itself.
    if (!grey) d.cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&d.cinfo);
    const uint32_t components = static_cast<uint32_t>(d.cinfo.output_components);
    if (components != (grey ? 1u : 3u)) return false;
    const uint32_t width = d.cinfo.output_width;
    const uint32_t height = d.cinfo.output_height;
    if (width == 0 || height == 0 || width > kMaxPictureDimension || height > kMaxPictureDimension)
        return false;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * components + 3) & ~uint64_t{3};
    if (rowBytes * height > MaxPictureBytes()) return false;

    jpeg_start_decompress(&d.cinfo);
    const uint32_t colors = grey ? 256 : 0;
    d.infoBlock = platform::MemHandle::Allocate(40 + 4 * colors);
    d.bitsBlock = platform::MemHandle::Allocate(rowBytes * height);
    if (!d.infoBlock || !d.bitsBlock) return false;

    uint8_t* header = d.infoBlock->Data();
    StoreLe32(header, 40);
    StoreLe32(header + 4, width);
    StoreLe32(header + 8, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    StoreLe16(header + 12, 1);
    StoreLe16(header + 14, grey ? 8 : 24);
    if (d.cinfo.density_unit == 2) {
        StoreLe32(header + 24, d.cinfo.X_density * 100u);
        StoreLe32(header + 28, d.cinfo.Y_density * 100u);
    }
    StoreLe32(header + 32, colors);
    if (grey) WriteColorTable(d.cinfo, header + 40);

    // Scan lines go straight into the rows; the padding bytes stay zero.
    while (d.cinfo.output_scanline < height) {
        JSAMPROW row = d.bitsBlock->Data() + static_cast<uint64_t>(d.cinfo.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

}  // namespace

int32_t TJpegFilter::GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    return CopyInfoText(kJpegInfo, info, buffer, length);
}

int32_t TJpegFilter::IsSupported(const char16_t*, const PluginData& data) {
    uint8_t head[kFileProbeBytes] = {};
    if (!data.Read(head, data.IsFile() ? kFileProbeBytes : 2)) return 0;
    return head[0] == 0xFF && head[1] == 0xD8 ? 1 : 0;
}

int32_t TJpegFilter::Decode(TStream& stream, MemBlock& info, MemBlock& bits) {
    info.reset();
    bits.reset();
    try {
        JpegDecode d;
        if (!DecodeInto(d, stream)) return kPluginBadData;
        info = std::move(d.infoBlock);
        bits = std::move(d.bitsBlock);
        return kPluginSuccess;
    } catch (const std::bad_alloc&) {
        return kPluginNoMemory;
    }
}

// A test picture plug-in reading the "TPIC" format: the magic, width and height (32-bit
// little-endian), then width x height pixels of red, green and blue bytes, rows from the top.
// Built several times: with version text "00XN" (an export filter), without IsSupported, and
// without GetPreview, to test how the engine loads plug-ins.

#include "tests/foundation/pictures/test_plugins/plugin_common.h"

using namespace test_plugin;

namespace {

#ifdef TEST_PLUGIN_EXPORT_FILTER
const char16_t kVersion[] = u"00XN";
#else
const char16_t kVersion[] = u"00IN";
#endif
const char16_t* const kInfo[4] = {kVersion, u"Test picture plug-in", u"*.TPIC", u"Test pictures"};

// "TLIE" pictures are decoded into blocks that do not agree with each other (the header promises
// more rows than the bits block holds), to test that the engine checks what a plug-in hands out.
bool IsLie(const uint8_t* bytes, size_t size) {
    return size >= 12 && std::memcmp(bytes, "TLIE", 4) == 0;
}
bool IsPicture(const uint8_t* bytes, size_t size) {
    return size >= 12 && (std::memcmp(bytes, "TPIC", 4) == 0 || IsLie(bytes, size));
}

int32_t Decode(const uint8_t* data, size_t size, TessalyPluginBlock* info, TessalyPluginBlock* bits) {
    if (!IsPicture(data, size)) return 2;
    const uint32_t width = Load32(data + 4);
    const uint32_t height = Load32(data + 8);
    if (width == 0 || height == 0 || width > 4096 || height > 4096) return 2;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (size - 12 < static_cast<size_t>(width) * height * 3) return 2;
    std::vector<uint8_t> header(40, 0);
    Store32(header.data(), 40);
    Store32(header.data() + 4, width);
    Store32(header.data() + 8, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    Store16(header.data() + 12, 1);
    Store16(header.data() + 14, 24);
    std::vector<uint8_t> rows(stride * height, 0);
    if (IsLie(data, size)) rows.resize(rows.size() / 2);
    const uint8_t* pixel = data + 12;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x, pixel += 3) {
            if (y * stride + x * 3 + 3 > rows.size()) continue;
            uint8_t* out = rows.data() + y * stride + x * 3;
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
        }
    }
    if (!HandOut(header, info)) return 4;
    if (!HandOut(rows, bits)) {
        std::free(info->data);
        info->data = nullptr;
        return 4;
    }
    return 0;
}

int32_t LoadPicture(const void* buffer, int64_t length, uint32_t flag, TessalyPluginBlock* info,
                    TessalyPluginBlock* bits) {
    if (!buffer || !info || !bits) return -1;
    switch (flag & 7) {
        case TESSALY_INPUT_FILE: {
            std::vector<uint8_t> bytes;
            if (!ReadFile(static_cast<const char16_t*>(buffer), length, bytes)) return 6;
            return Decode(bytes.data(), bytes.size(), info, bits);
        }
        case TESSALY_INPUT_MEMORY:
            if (length < 0) return 2;
            return Decode(static_cast<const uint8_t*>(buffer), static_cast<size_t>(length), info, bits);
        default:
            return -1;
    }
}

}  // namespace

extern "C" {

int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    return CopyInfo(info, kInfo, buffer, length);
}

#ifndef TEST_PLUGIN_WITHOUT_IS_SUPPORTED
int32_t IsSupported(const char16_t*, const TessalyPluginSource* source) {
    uint8_t head[12];
    return SourceBytes(source, head, sizeof head) && IsPicture(head, sizeof head) ? 1 : 0;
}
#endif

int32_t GetPictureInfo(const void*, int64_t, uint32_t, TessalyPictureInfo*) {
    return -1;
}

int32_t GetPicture(const void* buffer, int64_t length, uint32_t flag, TessalyPluginBlock* info,
                   TessalyPluginBlock* bits, TessalyProgressCallback progress, intptr_t user) {
    if (progress && progress(0, 1, user) != 0) return 1;
    return LoadPicture(buffer, length, flag, info, bits);
}

#ifndef TEST_PLUGIN_WITHOUT_PREVIEW
int32_t GetPreview(const void* buffer, int64_t length, uint32_t flag, TessalyPluginBlock* info,
                   TessalyPluginBlock* bits, TessalyProgressCallback, intptr_t) {
    return LoadPicture(buffer, length, flag, info, bits);
}
#endif

}  // extern "C"

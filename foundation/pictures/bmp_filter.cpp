/*
 * Turns BMP and 32-bit ARGB files into a pair of blocks, one with the bitmap information and one
 * with the pixels. Both Decode methods empty the outputs, read a fixed header, check the promised
 * sizes against the picture limit and the rest of the stream, and hand the blocks over only when
 * everything was read. The BMP information is copied from the file, while the ARGB one is built
 * here.
 */
#include "foundation/pictures/bmp_filter.h"

#include <cstring>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"

namespace {

// Bytes left after the position (0 when the position is past the end).
uint64_t BytesLeft(TStream& stream) {
    const uint32_t size = stream.Size();
    const uint32_t position = stream.Tell();
    // Compared before subtracting, since size 10 and position 12 would wrap to 4294967294.
    return size > position ? size - position : 0;
}

bool ReadWhole(TStream& stream, platform::MemHandle& block) {
    // An empty block counts as read. The cast below loses nothing, as both callers take their
    // sizes from 32-bit header fields or bound them by the stream's 32-bit size.
    if (block.Size() == 0) return true;
    return stream.Read(block.Data(), static_cast<uint32_t>(block.Size())) == block.Size();
}

const char16_t* const kBmpInfo[4] = {u"00IN", u"DIB to DIB filter Ver 1.0 by KORVEN/ZEB-U", u"*.BMP;*.DIB",
                                     u"Windows bitmap files(Non Compression)"};
const char16_t* const kArgbInfo[4] = {u"00IN", u"ARGB to DIB filter Ver 1.0 by KORVEN/ZEB-U", u"*.ARGB",
                                      u"BETA include Alpha image files(Non Compression,32bits)"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBmpFilter

int32_t TBmpFilter::GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    return CopyInfoText(kBmpInfo, info, buffer, length);
}

int32_t TBmpFilter::IsSupported(const char16_t*, const PluginData& data) {
    uint8_t head[kFileProbeBytes] = {};
    // A file must supply the whole probe, data in memory only the two bytes tested.
    if (!data.Read(head, data.IsFile() ? kFileProbeBytes : 2)) return 0;
    return head[0] == 'B' && head[1] == 'M' ? 1 : 0;
}

int32_t TBmpFilter::Decode(TStream& stream, MemBlock& info, MemBlock& bits) {
    info.reset();
    bits.reset();
    uint8_t header[14];
    if (stream.Read(header, sizeof header) != sizeof header || header[0] != 'B' || header[1] != 'M') {
        return kPluginBadData;
    }
    const uint64_t fileSize = LoadLe32(header + 2);
    const uint64_t pixelOffset = LoadLe32(header + 10);
    // The information block must hold at least the 40-byte bitmap header, and the file must hold
    // what its header promises, before anything is allocated for it.
    if (pixelOffset < sizeof header + 40 || fileSize < pixelOffset) return kPluginBadData;
    // The check above keeps these subtractions from wrapping. With file size 70 and pixel offset
    // 54, 56 bytes must follow the header: 40 of information and 16 of pixels.
    if (fileSize - sizeof header > BytesLeft(stream)) return kPluginBadData;
    if (pixelOffset - sizeof header > MaxPictureBytes() || fileSize - pixelOffset > MaxPictureBytes()) {
        return kPluginBadData;
    }

    // Takes everything between file header and pixels, so a colour table comes along: offset 1078
    // gives 1064 bytes, the 40-byte header and 256 colours of 4 bytes.
    MemBlock infoBlock = platform::MemHandle::Allocate(pixelOffset - sizeof header);
    MemBlock bitsBlock = platform::MemHandle::Allocate(fileSize - pixelOffset);
    if (!infoBlock || !bitsBlock) return kPluginNoMemory;
    // No seek is needed, because the information block ends exactly at the pixel offset.
    if (!ReadWhole(stream, *infoBlock) || !ReadWhole(stream, *bitsBlock)) return kPluginBadData;
    if (!PictureBlocksAgree(infoBlock.get(), bitsBlock.get())) return kPluginBadData;
    info = std::move(infoBlock);
    bits = std::move(bitsBlock);
    return kPluginSuccess;
}

// ---------------------------------------------------------------------------------------------
// TArgbFilter

int32_t TArgbFilter::GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    return CopyInfoText(kArgbInfo, info, buffer, length);
}

int32_t TArgbFilter::IsSupported(const char16_t*, const PluginData& data) {
    uint8_t head[kHeaderBytes] = {};
    if (!data.Read(head, data.IsFile() ? kHeaderBytes : 4)) return 0;
    return LoadLe32(head) == kMagic ? 1 : 0;
}

int32_t TArgbFilter::Decode(TStream& stream, MemBlock& info, MemBlock& bits) {
    info.reset();
    bits.reset();
    uint8_t header[kHeaderBytes];
    if (stream.Read(header, sizeof header) != sizeof header || LoadLe32(header) != kMagic)
        return kPluginBadData;
    // The channel-depth word is written but never examined.
    const uint64_t width = LoadLe32(header + 8);
    const uint64_t height = LoadLe32(header + 12);
    // Each side is limited before the multiplication, as two unchecked 32-bit values times 4 could
    // overflow even 64 bits.
    if (width == 0 || height == 0 || width > kMaxPictureDimension || height > kMaxPictureDimension) {
        return kPluginBadData;
    }
    const uint64_t pixelBytes = width * height * 4;
    if (pixelBytes > MaxPictureBytes() || pixelBytes > BytesLeft(stream)) return kPluginBadData;

    // The 40-byte bitmap header plus three 4-byte colour masks.
    MemBlock infoBlock = platform::MemHandle::Allocate(52);
    MemBlock bitsBlock = platform::MemHandle::Allocate(pixelBytes);
    if (!infoBlock || !bitsBlock) return kPluginBadData;
    uint8_t* out = infoBlock->Data();
    StoreLe32(out, 40);
    StoreLe32(out + 4, static_cast<uint32_t>(width));
    // A negative height marks rows stored from the top down, so the pixels can be read without
    // reordering; 480 is stored as 0xFFFFFE20.
    StoreLe32(out + 8, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    StoreLe16(out + 12, 1);
    StoreLe16(out + 14, 32);
    // BI_BITFIELDS: the masks at offsets 40 to 48 say where red, green and blue lie. They leave
    // the top byte of each pixel uncovered.
    StoreLe32(out + 16, 3);
    StoreLe32(out + 20, static_cast<uint32_t>(pixelBytes));
    StoreLe32(out + 40, 0x00FF0000);
    StoreLe32(out + 44, 0x0000FF00);
    StoreLe32(out + 48, 0x000000FF);
    if (!ReadWhole(stream, *bitsBlock)) return kPluginBadData;
    info = std::move(infoBlock);
    bits = std::move(bitsBlock);
    return kPluginSuccess;
}

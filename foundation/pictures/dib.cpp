/*
 * Keeps a Windows bitmap as two locked memory blocks, header with colour table or masks in one and
 * pixel rows in the other, and reads, changes, converts, draws and saves it. Whatever way a
 * picture arrives, Bind checks the header against the block sizes and sets the pointers, the
 * signed row step and the accessor for the depth. Single-pixel calls pass through InPicture to
 * that accessor, which finds its row through the owner's top row and step, so bottom-up and
 * top-down pictures look alike. Conversion and drawing bring pixels to 0xAARRGGBB first. Free
 * drops blocks, palette and accessor together, and Create and Attach begin with it.
 */
#include "foundation/pictures/dib.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"

namespace {

// Header field offsets in the information block.
constexpr size_t kOffWidth = 4, kOffHeight = 8, kOffPlanes = 12, kOffBitCount = 14, kOffCompression = 16,
                 kOffSizeImage = 20, kOffClrUsed = 32;
// Nothing the engine handles comes near this; sizes beyond it only come from damaged headers.
constexpr uint64_t kMaxBlockBytes = 0x7FFFFFFF;
constexpr uint32_t kArgbMagic = 0x41524742;
constexpr uint32_t kArgbDepths = 0x08080808;

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes. The width must not be negative, since the cast would turn it into a huge
// number.
uint64_t RowBytesFor(int64_t width, uint32_t bitCount) {
    return (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
}

// Widening before the negation lets INT32_MIN become 2147483648 instead of overflowing. Code that
// casts the result back to 32 bits has to refuse that height first, as Bind and CreateFrom do.
uint64_t AbsHeight(int32_t height) {
    return static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
}

// The colour count of a header: biClrUsed, else 2^bits for 1, 4 and 8 bits, else 0.
uint32_t ColorCountOf(const uint8_t* info) {
    // The stored count is taken as it stands, even above 2^bits, so users with a 256-entry table
    // or a byte index cut it themselves. A 2-bit header with biClrUsed 0 answers 0 and so gets no
    // palette.
    uint32_t used = LoadLe32(info + kOffClrUsed);
    if (used != 0) return used;
    uint16_t bits = LoadLe16(info + kOffBitCount);
    return bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0;
}

// Must list the same depths as MakeAccessor: Create relies on it so that a picture it makes can be
// reached pixel by pixel.
bool HasAccessorDepth(uint16_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Palette entries and 24- and 32-bit pixels share the byte order blue, green, red, so one helper
// serves them. Bytes 0x10, 0x20, 0x30 become 0x00102030, with red 0x30 lowest.
uint32_t RgbFromQuad(const uint8_t* quad) {
    return static_cast<uint32_t>(quad[2]) | static_cast<uint32_t>(quad[1]) << 8 |
           static_cast<uint32_t>(quad[0]) << 16;
}

// 0x00BBGGRR (or 0xAABBGGRR) to 0xAARRGGBB with the given alpha.
uint32_t Win32ToArgb(uint32_t value, uint32_t alpha) {
    // Red and blue change places and green stays: 0x00112233 with alpha 0xFF becomes 0xFF332211.
    // Whatever stood in the top byte of the value is dropped in favour of the given alpha.
    return alpha << 24 | (value & 0xFF) << 16 | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// ---- the accessor family ----

class TPaletteAccessor : public TPixelAccessor {
  public:
    bool Prepare() override {
        colorCount_ = owner_ ? owner_->GetColorCount() : 0;
        return true;
    }
    uint32_t GetPixel(int32_t x, int32_t y) const override {
        uint32_t index = GetIndex(x, y);
        const uint8_t* palette = owner_->GetPalette();
        // Pixel data may hold an index past the colour table, for instance 200 in an 8-bit picture
        // with 16 colours; it reads as black instead of reaching beyond the table.
        if (!palette || index >= owner_->GetColorCount()) return 0;
        return RgbFromQuad(palette + 4 * index);
    }
    void SetPixel(int32_t x, int32_t y, uint32_t value) override { SetIndex(x, y, Nearest(value)); }

  private:
    // Finds the palette entry with the smallest weighted difference, green counting 5, red 2 and
    // blue 1. Pure red against black and white gives 510 for black and 1530 for white, so black
    // wins. On a tie the lower index stays, because only a strictly smaller distance replaces it.
    // Without a palette the answer is 0, and entries past 256 are not tried since the index is one
    // byte.
    uint8_t Nearest(uint32_t value) const {
        const uint8_t* palette = owner_->GetPalette();
        uint32_t count = palette ? std::min<uint32_t>(owner_->GetColorCount(), 256) : 0;
        int r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
        uint32_t best = 0;
        int bestDistance = INT32_MAX;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* quad = palette + 4 * i;
            int distance = 5 * std::abs(g - quad[1]) + 2 * std::abs(r - quad[2]) + std::abs(b - quad[0]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
                if (distance == 0) break;
            }
        }
        return static_cast<uint8_t>(best);
    }

    uint32_t colorCount_ = 0;
};

// Palette depths below 8 bits: `kBits` bits per pixel, the leftmost pixel in the high bits.
template <int kBits>
class TPackedAccessor : public TPaletteAccessor {
  public:
    uint8_t GetIndex(int32_t x, int32_t y) const override {
        const uint8_t byte = Row(y)[x / kPerByte];
        return static_cast<uint8_t>((byte >> Shift(x)) & kMask);
    }
    // The index is masked to the field so that it never reaches a neighbouring pixel.
    void SetIndex(int32_t x, int32_t y, uint8_t index) override {
        uint8_t& byte = Row(y)[x / kPerByte];
        const int shift = Shift(x);
        // Clears the pixel's own field before the new bits go in; with a plain OR the old index
        // would show through.
        byte = static_cast<uint8_t>((byte & ~(kMask << shift)) | (index & kMask) << shift);
    }

  private:
    static constexpr int kPerByte = 8 / kBits;
    static constexpr int kMask = (1 << kBits) - 1;
    // Distance of the pixel's field from the low end of its byte. At 4 bits, x = 0 gives 4 and x =
    // 1 gives 0; at 1 bit, x = 10 lies in byte 1 with shift 8 - 1 - 2 = 5.
    static int Shift(int32_t x) { return 8 - kBits - kBits * (x % kPerByte); }
};

class TAccessor8 : public TPaletteAccessor {
  public:
    uint8_t GetIndex(int32_t x, int32_t y) const override { return Row(y)[x]; }
    void SetIndex(int32_t x, int32_t y, uint8_t index) override { Row(y)[x] = index; }
};

// Words are read and written as five bits each of red, green and blue from bit 14 down, the layout
// of the masks Create stores for 16 bits.
class TAccessor16 : public TPixelAccessor {
  public:
    uint32_t GetPixel(int32_t x, int32_t y) const override {
        uint16_t word = LoadLe16(Row(y) + 2 * x);
        // Scaling by 255 / 31 reaches both ends of the range, 0 to 0 and 31 to 255, which a shift
        // by three would not (31 would give 248). Values between round down: 16 becomes 131.
        uint32_t r = ((word >> 10) & 31) * 255 / 31, g = ((word >> 5) & 31) * 255 / 31,
                 b = (word & 31) * 255 / 31;
        return r | g << 8 | b << 16;
    }
    void SetPixel(int32_t x, int32_t y, uint32_t value) override {
        // The reverse scaling also rounds down: 255 gives 31, 128 gives 3968 / 255 = 15.
        uint32_t r = (value & 0xFF) * 31 / 255, g = ((value >> 8) & 0xFF) * 31 / 255,
                 b = ((value >> 16) & 0xFF) * 31 / 255;
        StoreLe16(Row(y) + 2 * x, static_cast<uint16_t>(r << 10 | g << 5 | b));
    }
};

class TAccessor24 : public TPixelAccessor {
  public:
    uint32_t GetPixel(int32_t x, int32_t y) const override {
        const uint8_t* p = Row(y) + 3 * x;
        return RgbFromQuad(p);
    }
    void SetPixel(int32_t x, int32_t y, uint32_t value) override {
        uint8_t* p = Row(y) + 3 * x;
        p[0] = static_cast<uint8_t>(value >> 16);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value);
    }
};

// The fourth byte travels in bits 24-31 both ways, so a value read and written back keeps its
// alpha.
class TAccessor32 : public TPixelAccessor {
  public:
    uint32_t GetPixel(int32_t x, int32_t y) const override {
        const uint8_t* p = Row(y) + 4 * x;
        return RgbFromQuad(p) | static_cast<uint32_t>(p[3]) << 24;
    }
    void SetPixel(int32_t x, int32_t y, uint32_t value) override {
        uint8_t* p = Row(y) + 4 * x;
        p[0] = static_cast<uint8_t>(value >> 16);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value);
        p[3] = static_cast<uint8_t>(value >> 24);
    }
};

// Null for a depth without an accessor. Bind still accepts such a picture; pixel reads then answer
// 0, and conversion and drawing do nothing.
std::unique_ptr<TPixelAccessor> MakeAccessor(uint16_t bits) {
    switch (bits) {
        case 1:
            return std::make_unique<TPackedAccessor<1>>();
        case 2:
            return std::make_unique<TPackedAccessor<2>>();
        case 4:
            return std::make_unique<TPackedAccessor<4>>();
        case 8:
            return std::make_unique<TAccessor8>();
        case 16:
            return std::make_unique<TAccessor16>();
        case 24:
            return std::make_unique<TAccessor24>();
        case 32:
            return std::make_unique<TAccessor32>();
        default:
            return nullptr;
    }
}

// Works on colours without alpha and may leave bits set above them: NotSrcCopy of 0x123456 is
// 0xFFEDCBA9, so Draw masks the result to 24 bits. The default branch is the plain copy.
uint32_t ApplyRop(uint32_t rop, uint32_t source, uint32_t target) {
    switch (rop) {
        case kRopSrcPaint:
            return target | source;
        case kRopSrcAnd:
            return target & source;
        case kRopSrcInvert:
            return target ^ source;
        case kRopNotSrcCopy:
            return ~source;
        case kRopBlackness:
            return 0;
        case kRopWhiteness:
            return 0xFFFFFF;
        default:
            return source;
    }
}

// Draw asks this before touching a pixel. An operation added to ApplyRop must be added here too,
// or Draw refuses it; one added only here would be drawn as a plain copy.
bool KnownRop(uint32_t rop) {
    switch (rop) {
        case kRopSrcCopy:
        case kRopSrcPaint:
        case kRopSrcAnd:
        case kRopSrcInvert:
        case kRopNotSrcCopy:
        case kRopBlackness:
        case kRopWhiteness:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The step is signed, so the same sum walks either order. In a bottom-up picture of 3 rows of 12
// bytes the top row is at offset 24 and the step is -12, which puts row 2 at offset 0.
uint8_t* TPixelAccessor::Row(int32_t y) const {
    return owner_->GetTopRow() + static_cast<ptrdiff_t>(y) * owner_->GetRowStep();
}

// Turns blue, green, red into red, green, blue with flags 0. The entries are built aside and moved
// in at the end, so a refused call leaves the earlier ones as they were.
int TGdiPalette::Create(uint32_t count, const uint8_t* entries) {
    if (count == 0 || !entries) return 0;
    std::vector<Entry> made(count);
    for (uint32_t i = 0; i < count; ++i)
        made[i] = {entries[4 * i + 2], entries[4 * i + 1], entries[4 * i], 0};
    entries_ = std::move(made);
    return 1;
}

// ---------------------------------------------------------------------------------------------

TDib::TDib() = default;

// Inside a destructor the virtual call resolves to TDib's own Free, even when the object is of a
// derived class.
TDib::~TDib() {
    Free();
}

// Unlocks the blocks before releasing them and clears the raw pointers that led into them; IsEmpty
// judges by info_ alone. Each handle is tested first, so calling this on an empty picture does no
// harm.
void TDib::Free() {
    if (infoHandle_) infoHandle_->Unlock();
    if (bitsHandle_) bitsHandle_->Unlock();
    infoHandle_.reset();
    bitsHandle_.reset();
    gdiPalette_.reset();
    accessor_.reset();
    infoSize_ = 0;
    info_ = nullptr;
    palette_ = nullptr;
    bits_ = nullptr;
    rowStep_ = 0;
}

// Expects both handles to be in place. On false it may already have locked the blocks and set some
// pointers, so the caller has to follow with Free, as Attach and Create do.
bool TDib::Bind() {
    if (!infoHandle_ || !bitsHandle_) return false;
    infoSize_ = static_cast<uint32_t>(infoHandle_->Size());
    if (infoSize_ < kBitmapHeaderSize) return false;
    info_ = static_cast<uint8_t*>(infoHandle_->Lock());
    bits_ = static_cast<uint8_t*>(bitsHandle_->Lock());
    const int32_t width = LoadLeS32(info_ + kOffWidth), height = LoadLeS32(info_ + kOffHeight);
    const uint16_t bitCount = LoadLe16(info_ + kOffBitCount);
    if (width < 0 || height == INT32_MIN || bitCount == 0) return false;
    const uint64_t row = RowBytesFor(width, bitCount), rows = AbsHeight(height);
    // The larger of the computed size and biSizeImage has to fit. A 3 x 2 picture of 24 bits needs
    // 24 bytes, but 30 if its header says 30, because SaveBmp writes biSizeImage bytes straight
    // from the block.
    const uint64_t pixelBytes = std::max<uint64_t>(row * rows, LoadLe32(info_ + kOffSizeImage));
    if (row * rows > kMaxBlockBytes || pixelBytes > bitsHandle_->Size()) return false;
    const uint64_t colors = ColorCountOf(info_);
    // The colour table is taken to start right after the 40 header bytes; with 256 colours the
    // information block needs at least 1064 bytes.
    if (kBitmapHeaderSize + 4 * colors > infoSize_) return false;
    palette_ = colors > 0 ? info_ + kBitmapHeaderSize : nullptr;
    // A negative height means top-down, so the next row down lies higher in memory; otherwise the
    // first stored row is the bottom one and the step is negative.
    rowStep_ = static_cast<int32_t>(height < 0 ? row : -static_cast<int64_t>(row));
    accessor_ = MakeAccessor(bitCount);
    if (accessor_) accessor_->SetOwner(this);
    return true;
}

// Whatever was held is freed before the new blocks are looked at, so a refused pair leaves the
// picture empty and not as it was.
bool TDib::Attach(std::unique_ptr<platform::MemHandle> info, std::unique_ptr<platform::MemHandle> bits) {
    Free();
    infoHandle_ = std::move(info);
    bitsHandle_ = std::move(bits);
    if (!Bind()) {
        Free();
        return false;
    }
    const uint16_t bitCount = GetBitCount();
    // The picture stays attached even when this test answers false, so the result alone does not
    // tell whether there is a picture; IsEmpty does.
    return !((bitCount == 16 || bitCount == 32) && GetCompression() != kCompressionBitFields);
}

bool TDib::Create(int32_t width, int32_t height, uint16_t bitCount) {
    Free();
    if (width < 0 || height < 0 || !HasAccessorDepth(bitCount)) return false;
    const uint64_t row = RowBytesFor(width, bitCount);
    const uint64_t image = row * static_cast<uint64_t>(height);
    // With the depth at most 32 and both dimensions below 2^31, the product fits 64 bits, so an
    // oversized picture is caught here before anything is allocated or cut to 32 bits.
    if (image > kMaxBlockBytes) return false;
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    const bool masked = bitCount == 16 || bitCount == 32;
    // Gives 48, 104 and 1064 bytes for 1, 4 and 8 bits, 52 where three masks follow the header,
    // and 44 for 2 and 24 bits, which get neither table nor masks.
    const uint32_t infoSize = paletted ? kBitmapHeaderSize + 4 * (1u << bitCount) : masked ? 52 : 44;
    auto info = platform::MemHandle::Allocate(infoSize, true);
    auto bits = platform::MemHandle::Allocate(image, true);
    if (!info || !bits) return false;
    uint8_t* h = info->Data();
    StoreLe32(h, kBitmapHeaderSize);
    StoreLe32(h + kOffWidth, static_cast<uint32_t>(width));
    // The negative height marks the rows as top-down, which gives a positive row step in Bind.
    StoreLe32(h + kOffHeight, static_cast<uint32_t>(-height));
    StoreLe16(h + kOffPlanes, 1);
    StoreLe16(h + kOffBitCount, bitCount);
    StoreLe32(h + kOffCompression, masked ? kCompressionBitFields : kCompressionRgb);
    StoreLe32(h + kOffSizeImage, static_cast<uint32_t>(image));
    StoreLe32(h + kOffClrUsed, paletted ? 1u << bitCount : 0);
    if (bitCount == 16) {
        StoreLe32(h + 40, 0x7C00);
        StoreLe32(h + 44, 0x03E0);
        StoreLe32(h + 48, 0x001F);
    } else if (bitCount == 32) {
        StoreLe32(h + 40, 0xFF0000);
        StoreLe32(h + 44, 0xFF00);
        StoreLe32(h + 48, 0xFF);
    }
    infoHandle_ = std::move(info);
    bitsHandle_ = std::move(bits);
    // A new picture goes through the same checks as a foreign one, which also sets the palette,
    // row step and accessor.
    if (!Bind()) {
        Free();
        return false;
    }
    return true;
}

bool TDib::CreateFrom(const void* headerBlock, const void* bitsBlock) {
    if (!headerBlock || !bitsBlock) return false;
    const auto* header = static_cast<const uint8_t*>(headerBlock);
    const int32_t width = LoadLeS32(header + kOffWidth), height = LoadLeS32(header + kOffHeight);
    const uint16_t bitCount = LoadLe16(header + kOffBitCount);
    // This height has no positive 32-bit counterpart, so the cast in the next step could not hold
    // its row count.
    if (height == INT32_MIN) return false;
    // Create frees what this picture held, so the source blocks must not be its own: the colour
    // table and rows are read from them only afterwards.
    if (!Create(width, static_cast<int32_t>(AbsHeight(height)), bitCount)) return false;
    // Create has already succeeded here, so false leaves a picture of the right size with zeroed
    // pixels, not an empty one.
    if ((bitCount == 16 || bitCount == 32) && LoadLe32(header + kOffCompression) != kCompressionBitFields)
        return false;
    if (palette_) {
        // The new table has 2^bits entries while the source may name fewer or more. A source of 16
        // colours at 8 bits fills the first 16 and leaves the rest zero.
        uint32_t count = std::min(ColorCountOf(header), GetColorCount());
        std::memcpy(palette_, header + kBitmapHeaderSize, 4 * static_cast<size_t>(count));
    }
    const auto* source = static_cast<const uint8_t*>(bitsBlock);
    const size_t row = RowBytes();
    const int32_t rows = GetAbsHeight();
    for (int32_t y = 0; y < rows; ++y) {
        // Width and depth are equal on both sides, so the row length is too. A bottom-up source is
        // read from its end: with 3 rows, row 0 of the copy comes from stored row 2.
        const uint8_t* from = source + row * static_cast<size_t>(height < 0 ? y : rows - 1 - y);
        std::memcpy(GetTopRow() + static_cast<ptrdiff_t>(y) * rowStep_, from, row);
    }
    return true;
}

// Proves the sizes the pointer form takes on trust, then hands over to it; the casts to const
// void* pick that overload. The negative width has to go before RowBytesFor, which cannot take
// one.
bool TDib::CreateFrom(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    if (info.size() < kBitmapHeaderSize) return false;
    const int32_t width = LoadLeS32(info.data() + kOffWidth), height = LoadLeS32(info.data() + kOffHeight);
    const uint16_t bitCount = LoadLe16(info.data() + kOffBitCount);
    if (width < 0 || height == INT32_MIN) return false;
    if (kBitmapHeaderSize + 4 * static_cast<uint64_t>(ColorCountOf(info.data())) > info.size()) return false;
    if (RowBytesFor(width, bitCount) * AbsHeight(height) > bits.size()) return false;
    return CreateFrom(static_cast<const void*>(info.data()), static_cast<const void*>(bits.data()));
}

bool TDib::LoadResource(std::u16string_view name) {
    TResourceStream resource;
    if (!resource.Open(name, u"BITMAP")) return false;
    const uint32_t size = resource.Size();
    const uint8_t* data = resource.GetBuffer();
    if (size < kBitmapHeaderSize) return false;
    const uint16_t bitCount = LoadLe16(data + kOffBitCount);
    uint64_t colors = LoadLe32(data + kOffClrUsed);
    if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
    // Finds where the pixels start, as the resource has no file header with an offset. An 8-bit
    // picture with biClrUsed 0 gives 40 + 1024 = 1064. The count is held in 64 bits so that a huge
    // biClrUsed cannot wrap round and pass the size test.
    uint64_t infoLength = kBitmapHeaderSize + 4 * colors;
    // Bit-field pictures carry their three masks where a colour table would be.
    if (colors == 0 && LoadLe32(data + kOffCompression) == kCompressionBitFields) infoLength += 12;
    if (infoLength > size) return false;
    auto info = platform::MemHandle::Allocate(infoLength, true);
    auto bits = platform::MemHandle::Allocate(size - infoLength, true);
    if (!info || !bits) return false;
    std::memcpy(info->Data(), data, infoLength);
    if (size > infoLength) std::memcpy(bits->Data(), data + infoLength, size - infoLength);
    // The result is set aside because Attach also answers false for a 16- or 32-bit picture
    // without bit fields that it did attach. Up to this call a failure leaves the earlier picture
    // in place.
    Attach(std::move(info), std::move(bits));
    return !IsEmpty();
}

// ---- header views ----

TBitmapInfoHeader TDib::GetHeader() const {
    TBitmapInfoHeader header;
    if (!info_) return header;
    header.size = LoadLe32(info_);
    header.width = LoadLeS32(info_ + kOffWidth);
    header.height = LoadLeS32(info_ + kOffHeight);
    header.planes = LoadLe16(info_ + kOffPlanes);
    header.bitCount = LoadLe16(info_ + kOffBitCount);
    header.compression = LoadLe32(info_ + kOffCompression);
    header.sizeImage = LoadLe32(info_ + kOffSizeImage);
    header.xPelsPerMeter = LoadLeS32(info_ + 24);
    header.yPelsPerMeter = LoadLeS32(info_ + 28);
    header.clrUsed = LoadLe32(info_ + kOffClrUsed);
    header.clrImportant = LoadLe32(info_ + 36);
    return header;
}

int32_t TDib::GetWidth() const {
    return info_ ? LoadLeS32(info_ + kOffWidth) : 0;
}
int32_t TDib::GetHeight() const {
    return info_ ? LoadLeS32(info_ + kOffHeight) : 0;
}
int32_t TDib::GetAbsHeight() const {
    // The cast back to 32 bits holds because Bind refuses INT32_MIN; an empty picture answers 0.
    return static_cast<int32_t>(AbsHeight(GetHeight()));
}
uint16_t TDib::GetBitCount() const {
    return info_ ? LoadLe16(info_ + kOffBitCount) : 0;
}
uint32_t TDib::GetCompression() const {
    return info_ ? LoadLe32(info_ + kOffCompression) : 0;
}
uint32_t TDib::GetSizeImage() const {
    return info_ ? LoadLe32(info_ + kOffSizeImage) : 0;
}
uint32_t TDib::GetColorCount() const {
    return info_ ? ColorCountOf(info_) : 0;
}

uint32_t TDib::GetMask(int channel) const {
    if (!info_ || channel < 0 || channel > 2 || GetCompression() != kCompressionBitFields) return 0;
    // Bind does not ask for room for masks, so a bit-field header may come with a bare 40-byte
    // block. Channel 2 needs 52 bytes; a mask that would lie past the end reads as 0.
    if (kBitmapHeaderSize + 4u * (channel + 1) > infoSize_) return 0;
    return LoadLe32(info_ + kBitmapHeaderSize + 4 * channel);
}

uint32_t TDib::RowBytes() const {
    return static_cast<uint32_t>(rowStep_ < 0 ? -rowStep_ : rowStep_);
}

const uint8_t* TDib::GetTopRow() const {
    return const_cast<TDib*>(this)->GetTopRow();
}

// In a bottom-up picture the top row is the last one stored: 3 rows of 12 bytes give offset 24.
// With no rows the block's start is returned, since rows - 1 would turn into a huge offset.
uint8_t* TDib::GetTopRow() {
    if (!bits_) return nullptr;
    if (rowStep_ >= 0) return bits_;
    const int32_t rows = GetAbsHeight();
    return rows > 0 ? bits_ + static_cast<size_t>(rows - 1) * RowBytes() : bits_;
}

uint8_t* TDib::GetPixelAddress(int32_t x, int32_t y) {
    uint8_t* top = GetTopRow();
    if (!top) return nullptr;
    // Neither coordinate is checked against the picture, unlike in GetPixel and SetPixel; the
    // caller must keep them inside.
    return top + static_cast<ptrdiff_t>(y) * rowStep_ + static_cast<ptrdiff_t>(x) * (GetBitCount() / 8);
}

// ---- pixel access ----

bool TDib::InPicture(int32_t x, int32_t y) const {
    // The single gate for pixel access: the accessors check no bounds themselves. The accessor is
    // tested last because it is null for depths MakeAccessor does not know.
    return x >= 0 && x < GetWidth() && y >= 0 && y < GetAbsHeight() && bits_ && accessor_ &&
           accessor_->Prepare();
}

uint32_t TDib::GetPixel(int32_t x, int32_t y) const {
    return InPicture(x, y) ? accessor_->GetPixel(x, y) : 0;
}

void TDib::SetPixel(int32_t x, int32_t y, uint32_t value) {
    if (InPicture(x, y)) accessor_->SetPixel(x, y, value);
}

uint8_t TDib::GetIndex(int32_t x, int32_t y) const {
    return InPicture(x, y) ? accessor_->GetIndex(x, y) : 0;
}

void TDib::SetIndex(int32_t x, int32_t y, uint8_t index) {
    if (InPicture(x, y)) accessor_->SetIndex(x, y, index);
}

void TDib::Fill(uint32_t value) {
    if (!bits_) return;
    // Counts in 32-bit words, not pixels, so the caller repeats the pixel within the value: at 8
    // bits, 0x05050505 sets four neighbouring pixels to index 5. Row padding is filled as well.
    const size_t words = std::min<size_t>(GetSizeImage(), GetBitsSize()) / 4;
    for (size_t i = 0; i < words; ++i) StoreLe32(bits_ + 4 * i, value);
}

// ---- palette ----

bool TDib::SetPaletteQuads(uint32_t first, uint32_t count, const uint8_t* entries) {
    if (!palette_ || !entries) return false;
    const uint32_t colors = std::min<uint32_t>(GetColorCount(), (infoSize_ - kBitmapHeaderSize) / 4);
    // The loop index also addresses `entries`, so the caller passes a table that starts at colour
    // 0: with first = 10 the first entry read is at byte 40. The end is summed in 64 bits so that
    // a large count cannot wrap round.
    for (uint64_t i = first; i < colors && i < static_cast<uint64_t>(first) + count; ++i) {
        std::memcpy(palette_ + 4 * i, entries + 4 * i, 4);
    }
    // Keeps an existing GDI palette in step with the changed table; one not yet made is left for
    // Draw to make.
    if (gdiPalette_) CreateGdiPalette();
    return true;
}

bool TDib::SetPaletteRGB(uint32_t first, uint32_t count, const uint8_t* entries) {
    if (!palette_ || !entries) return false;
    const uint32_t colors = std::min<uint32_t>(GetColorCount(), (infoSize_ - kBitmapHeaderSize) / 4);
    // As in SetPaletteQuads, entry i of the source goes to entry i of the table, counted from
    // colour 0 and not from `first`.
    for (uint64_t i = first; i < colors && i < static_cast<uint64_t>(first) + count; ++i) {
        const uint8_t* rgb = entries + 4 * i;
        uint8_t* quad = palette_ + 4 * i;
        quad[0] = rgb[2];
        quad[1] = rgb[1];
        quad[2] = rgb[0];
        quad[3] = 0;
    }
    if (gdiPalette_) CreateGdiPalette();
    return true;
}

bool TDib::CreateGdiPalette() {
    // Dropped first, so a failure leaves no palette behind instead of one that no longer matches
    // the colour table.
    gdiPalette_.reset();
    const uint32_t count = GetColorCount();
    if (!palette_ || count < 1 || count > 256) return false;
    auto palette = std::make_unique<TGdiPalette>();
    if (!palette->Create(count, palette_)) return false;
    gdiPalette_ = std::move(palette);
    return true;
}

// ---- writing ----

int TDib::SaveBmp(TStream& stream) {
    if (!info_ || !bits_) return 0;
    const uint32_t row = RowBytes();
    const int32_t rows = GetAbsHeight();
    // A header may leave biSizeImage at 0, in which case the size is worked out from the rows.
    const uint32_t image = GetSizeImage() != 0 ? GetSizeImage() : row * static_cast<uint32_t>(rows);
    uint8_t fileHeader[14] = {'B', 'M'};
    // The 14 bytes are the file header. A 3 x 2 picture of 24 bits from Create has 44 information
    // bytes and 24 pixel bytes: file size 82, pixels at offset 58.
    StoreLe32(fileHeader + 2, infoSize_ + image + 14);
    StoreLe32(fileHeader + 10, infoSize_ + 14);
    if (stream.Write(fileHeader, 14) != 14) return 0;
    // A top-down picture goes out bottom-up with a positive height; the picture in memory keeps
    // its own header.
    std::vector<uint8_t> info(info_, info_ + infoSize_);
    const bool topDown = GetHeight() < 0;
    if (topDown) StoreLe32(info.data() + kOffHeight, static_cast<uint32_t>(rows));
    if (stream.Write(info.data(), infoSize_) != infoSize_) return 0;
    // Bottom-up rows already lie in file order and go out in one piece.
    if (!topDown) return stream.Write(bits_, image) == image ? 1 : 0;
    for (int32_t y = rows - 1; y >= 0; --y) {
        if (stream.Write(GetTopRow() + static_cast<size_t>(y) * row, row) != row) return 0;
    }
    return 1;
}

int TDib::SaveArgb(TStream& stream, const TDib* mask) {
    const int32_t width = GetWidth(), height = GetAbsHeight();
    // Sizes are compared by row count, so a top-down picture may take a bottom-up mask.
    if (mask && (mask->GetWidth() != width || mask->GetAbsHeight() != height)) return 0;
    uint8_t header[16];
    StoreLe32(header, kArgbMagic);
    StoreLe32(header + 4, kArgbDepths);
    StoreLe32(header + 8, static_cast<uint32_t>(width));
    StoreLe32(header + 12, static_cast<uint32_t>(height));
    if (stream.Write(header, 16) != 16) return 0;
    // Rows in this format carry no padding, and four bytes per pixel need none.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = GetPixel(x, y);
            uint8_t* p = row.data() + 4 * x;
            p[0] = static_cast<uint8_t>(v >> 16);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v);
            // Without a mask, pictures below 32 bits get alpha 0, because their pixel values leave
            // the top byte empty.
            p[3] = static_cast<uint8_t>(mask ? mask->GetPixel(x, y) & 0xFF : v >> 24);
        }
        if (stream.Write(row.data(), static_cast<uint32_t>(row.size())) != row.size()) return 0;
    }
    return 1;
}

// ---- conversion ----

uint32_t TDib::ArgbAt(int32_t x, int32_t y) const {
    const uint32_t value = GetPixel(x, y);
    return Win32ToArgb(value, GetBitCount() == 32 ? value >> 24 : 0xFF);
}

void TDib::To32Bit(uint32_t* destination, int32_t width, int32_t height, int32_t pitch, int32_t sourceX,
                   int32_t sourceY, const TDibKeyOptions* options) const {
    const uint16_t bits = GetBitCount();
    if (!destination || !bits_ || !accessor_ || sourceX < 0 || sourceY < 0) return;
    if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return;
    width = std::min(width, GetWidth() - sourceX);
    height = std::min(height, GetAbsHeight() - sourceY);
    // The pitch comes in bytes and is used in words: 1024 gives 256. A negative pitch, or one
    // shorter than the cut row, ends the call with nothing written.
    const int32_t pitchWords = pitch / 4;
    if (width <= 0 || height <= 0 || pitchWords < width) return;

    std::array<uint32_t, 256> table;
    // Indices past the colour table come out as opaque black.
    table.fill(0xFF000000);
    if (palette_) {
        const uint32_t colors = std::min<uint32_t>(GetColorCount(), 256);
        for (uint32_t i = 0; i < colors; ++i) table[i] = Win32ToArgb(RgbFromQuad(palette_ + 4 * i), 0xFF);
    }
    const bool indexed = bits <= 8;
    auto convert = [&](int32_t x, int32_t y) {
        return indexed ? table[accessor_->GetIndex(x, y)] : ArgbAt(x, y);
    };

    const uint16_t mode = options ? options->mode : 0;
    const uint32_t colorKey = Win32ToArgb(options ? options->color : 0, 0xFF);
    // The corner is one of the whole picture, not of the region asked for, so a picture converted
    // piece by piece keeps the same key throughout.
    const int32_t cornerX = (mode & 0x10) ? 0 : GetWidth() - 1;
    const int32_t cornerY = (mode & 0x20) ? 0 : GetAbsHeight() - 1;
    const uint32_t cornerIndex = indexed ? accessor_->GetIndex(cornerX, cornerY) : 0;
    const uint32_t cornerArgb = convert(cornerX, cornerY);

    for (int32_t y = 0; y < height; ++y) {
        uint32_t* out = destination + static_cast<ptrdiff_t>(y) * pitchWords;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t px = sourceX + x, py = sourceY + y;
            const uint32_t index = indexed ? accessor_->GetIndex(px, py) : 0;
            const uint32_t argb = indexed ? table[index] : ArgbAt(px, py);
            // The key has alpha 0xFF, so a 32-bit pixel matches only when it is fully opaque. A
            // key of 0x000000FF, red, is compared as 0xFFFF0000.
            bool transparent = (mode & 1) && argb == colorKey;
            transparent |= (mode & 2) && indexed && options && static_cast<int32_t>(index) == options->index;
            // Up to 8 bits the index decides, so another palette entry of the same colour as the
            // corner stays visible.
            transparent |= (mode & 0xF0) && (indexed ? index == cornerIndex : argb == cornerArgb);
            out[x] = transparent ? 0 : argb;
        }
    }
}

void TDib::To16Bit(uint16_t* destination, int32_t width, int32_t height, int32_t pitch, int32_t sourceX,
                   int32_t sourceY, const void*) const {
    const uint16_t bits = GetBitCount();
    if (!destination || !bits_ || !accessor_ || sourceX < 0 || sourceY < 0) return;
    if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return;
    width = std::min(width, GetWidth() - sourceX);
    height = std::min(height, GetAbsHeight() - sourceY);
    const int32_t pitchWords = pitch / 2;
    if (width <= 0 || height <= 0 || pitchWords < width) return;
    // Keeps the upper four bits of each channel: 0xFF8040C0 becomes 0xF84C.
    auto pack = [](uint32_t argb) {
        return static_cast<uint16_t>((argb >> 28) << 12 | ((argb >> 20) & 0xF) << 8 |
                                     ((argb >> 12) & 0xF) << 4 | ((argb >> 4) & 0xF));
    };
    std::array<uint16_t, 256> table;
    // Opaque black in A4R4G4B4, for indices past the colour table.
    table.fill(0xF000);
    if (palette_) {
        const uint32_t colors = std::min<uint32_t>(GetColorCount(), 256);
        for (uint32_t i = 0; i < colors; ++i)
            table[i] = pack(Win32ToArgb(RgbFromQuad(palette_ + 4 * i), 0xFF));
    }
    for (int32_t y = 0; y < height; ++y) {
        uint16_t* out = destination + static_cast<ptrdiff_t>(y) * pitchWords;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t px = sourceX + x, py = sourceY + y;
            out[x] = bits <= 8 ? table[accessor_->GetIndex(px, py)] : pack(ArgbAt(px, py));
        }
    }
}

// ---- drawing ----

int TDib::Draw(const TArgbTarget& target, int32_t x, int32_t y, uint32_t rop) {
    return Draw(target, x, y, GetWidth(), GetAbsHeight(), rop);
}

int TDib::Draw(const TArgbTarget& target, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
    // A negative width or height gives a rectangle with its edges reversed, which mirrors the
    // picture.
    return Draw(target, TDibRect{x, y, x + width, y + height}, TDibRect{0, 0, GetWidth(), GetAbsHeight()},
                rop);
}

int TDib::Draw(const TArgbTarget& target, const TDibRect& destination, const TDibRect& source, uint32_t rop) {
    if (!bits_ || !accessor_ || !KnownRop(rop)) return 0;
    if (!gdiPalette_) CreateGdiPalette();
    // Source edges are put in order, so a reversed source rectangle does not mirror; only a
    // reversed destination does.
    const int64_t srcLeft = std::min(source.left, source.right), srcTop = std::min(source.top, source.bottom);
    const int64_t srcWidth = std::abs(static_cast<int64_t>(source.right) - source.left);
    const int64_t srcHeight = std::abs(static_cast<int64_t>(source.bottom) - source.top);
    const int64_t dstWidth = static_cast<int64_t>(destination.right) - destination.left;
    const int64_t dstHeight = static_cast<int64_t>(destination.bottom) - destination.top;
    if (srcWidth == 0 || srcHeight == 0 || dstWidth == 0 || dstHeight == 0) return 0;
    const int64_t absWidth = std::abs(dstWidth), absHeight = std::abs(dstHeight);
    for (int64_t dy = 0; dy < absHeight; ++dy) {
        // A reversed rectangle still excludes its larger edge: top 10 and bottom 6 write rows 9,
        // 8, 7, 6.
        const int64_t ty = dstHeight > 0 ? destination.top + dy : destination.top - 1 - dy;
        if (!target.pixels || ty < 0 || ty >= target.height) continue;
        // Nearest-row scaling, rounding down: 2 source rows over 4 target rows give 0, 0, 1, 1.
        // The product is formed in 64 bits before the division.
        const int64_t sy = srcTop + dy * srcHeight / absHeight;
        for (int64_t dx = 0; dx < absWidth; ++dx) {
            const int64_t tx = dstWidth > 0 ? destination.left + dx : destination.left - 1 - dx;
            if (tx < 0 || tx >= target.width) continue;
            const int64_t sx = srcLeft + dx * srcWidth / absWidth;
            // Target pixels whose source lies outside the picture keep what they had.
            if (sx < 0 || sx >= GetWidth() || sy < 0 || sy >= GetAbsHeight()) continue;
            uint32_t& out = target.pixels[ty * target.pitch + tx];
            // The source alpha is dropped, as nothing is blended here; pixels that are written end
            // up opaque.
            const uint32_t pixel = ArgbAt(static_cast<int32_t>(sx), static_cast<int32_t>(sy)) & 0xFFFFFF;
            out = 0xFF000000 | (ApplyRop(rop, pixel, out & 0xFFFFFF) & 0xFFFFFF);
        }
    }
    // Counts the rows of the destination rectangle, including those clipped away at the target's
    // edges.
    return static_cast<int>(absHeight);
}

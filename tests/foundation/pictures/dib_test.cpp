/*
 * Exercises TDib, a device-independent bitmap made of an information block and a block of pixel
 * rows. Pictures come from Create, Attach, CreateFrom or a resource; they are then read and
 * changed by pixel or palette index, saved as BMP or raw ARGB, converted to 32 or 16 bits, or
 * drawn onto a target. Two conventions run through the tests. Created pictures are stored top row
 * first, with a negative height, while attached ones may be bottom-up. Pixel colours are passed
 * with red in the lowest byte, whereas rows and 32-bit output hold blue lowest.
 */
#include "foundation/pictures/dib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/core/stream.h"
#include "tests/support/temp_folder.h"

namespace {

// Uses the stream's size rather than a terminator, since the saved files contain zero bytes.
std::string Bytes(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// Reads a little-endian number, starting at its highest byte. The cast to uint8_t is needed
// because a signed char such as 0xFF would otherwise extend to all ones and spoil the other bytes.
uint32_t U32At(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

// The copy is skipped for an empty vector, whose data pointer may be null.
std::unique_ptr<platform::MemHandle> Block(const std::vector<uint8_t>& bytes) {
    auto block = platform::MemHandle::Allocate(bytes.size(), true);
    if (!bytes.empty()) std::memcpy(block->Data(), bytes.data(), bytes.size());
    return block;
}

// A 40-byte header followed by `colors` quads.
std::vector<uint8_t> Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                            uint32_t clrUsed = 0, uint32_t colors = 0, uint32_t sizeImage = 0) {
    // The table is sized by colors, while the header field gets clrUsed. Keeping them apart lets a
    // test claim more colours than the block holds.
    std::vector<uint8_t> h(40 + 4 * colors, 0);
    // Stores the low byte first. Negative sizes go in through the unsigned cast with their bit
    // pattern unchanged.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    // The plane count, which the format fixes at 1.
    h[12] = 1;
    h[14] = static_cast<uint8_t>(bits);
    put32(16, compression);
    put32(20, sizeImage);
    put32(32, clrUsed);
    return h;
}

TEST(DibTest, CreateAtEveryDepth) {
    struct Case {
        uint16_t bits;
        uint32_t infoSize, rowBytes, colors, compression;
        bool palette;
    };
    // Rows are rounded up to four bytes: width 5 at 24 bits takes 15 bytes, stored as 16. The
    // information size is 40 plus four bytes per colour, or plus three masks at 16 and 32 bits,
    // which makes 52. At 2 and 24 bits it is 44, with no palette.
    const Case cases[] = {
        {1, 40 + 8, 4, 2, 0, true},      {2, 44, 4, 0, 0, false},   {4, 40 + 64, 4, 16, 0, true},
        {8, 40 + 1024, 8, 256, 0, true}, {16, 52, 12, 0, 3, false}, {24, 44, 16, 0, 0, false},
        {32, 52, 20, 0, 3, false},
    };
    for (const auto& c : cases) {
        TDib dib;
        ASSERT_TRUE(dib.Create(5, 3, c.bits)) << c.bits;
        TBitmapInfoHeader header = dib.GetHeader();
        EXPECT_EQ(dib.GetInfoSize(), c.infoSize) << c.bits;
        EXPECT_EQ(header.height, -3);
        EXPECT_EQ(header.sizeImage, c.rowBytes * 3) << c.bits;
        EXPECT_EQ(dib.GetRowStep(), static_cast<int32_t>(c.rowBytes)) << c.bits;
        EXPECT_EQ(dib.GetColorCount(), c.colors) << c.bits;
        EXPECT_EQ(header.compression, c.compression) << c.bits;
        EXPECT_EQ(dib.GetPalette() != nullptr, c.palette) << c.bits;
        // In a top-down picture the top row is the first one in memory, and the row step is
        // positive.
        EXPECT_EQ(dib.GetTopRow(), dib.GetBits());
        EXPECT_NE(dib.GetAccessor(), nullptr);
    }
    TDib dib;
    EXPECT_EQ(TDib().GetMask(0), 0u);
    ASSERT_TRUE(dib.Create(1, 1, 16));
    EXPECT_EQ(dib.GetMask(0), 0x7C00u);
    ASSERT_TRUE(dib.Create(1, 1, 32));  // a second Create frees the first picture
    EXPECT_EQ(dib.GetMask(0), 0xFF0000u);
    // The depth is not supported. The failed call also drops the picture that was there before, so
    // the object ends up empty.
    EXPECT_FALSE(dib.Create(4, 4, 12));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_FALSE(dib.Create(-1, 4, 8));
    // The size would be 100000 * 100000 * 4 = 40 billion bytes, which does not fit in 32 bits.
    EXPECT_FALSE(dib.Create(100000, 100000, 32));
}

TEST(DibTest, PixelAccessPerDepth) {
    TDib rgb;
    ASSERT_TRUE(rgb.Create(3, 2, 24));
    rgb.GetBits()[0] = 0x11;  // blue
    rgb.GetBits()[1] = 0x22;  // green
    rgb.GetBits()[2] = 0x33;  // red
    // Memory holds blue, green, red, while the returned value has red lowest, as in Win32 colours.
    // So 11 22 33 in memory reads as 0x112233, with 0x33 as red.
    EXPECT_EQ(rgb.GetPixel(0, 0), 0x112233u);
    rgb.SetPixel(2, 1, 0x00ABCDEF);
    EXPECT_EQ(rgb.GetPixel(2, 1), 0x00ABCDEFu);
    EXPECT_EQ(rgb.GetPixelAddress(2, 1)[0], 0xAB);
    // Reading outside the picture answers 0, which looks the same as black.
    EXPECT_EQ(rgb.GetPixel(-1, 0), 0u);
    EXPECT_EQ(rgb.GetPixel(3, 0), 0u);
    EXPECT_EQ(rgb.GetPixel(0, 2), 0u);
    rgb.SetPixel(3, 0, 0xFFFFFF);  // outside: nothing

    TDib high;
    ASSERT_TRUE(high.Create(2, 1, 16));
    high.GetBits()[0] = 0xFF;
    high.GetBits()[1] = 0x7F;
    // The word is 0x7FFF, five set bits per channel, and each 31 widens to the full 255.
    EXPECT_EQ(high.GetPixel(0, 0), 0xFFFFFFu);
    high.SetPixel(1, 0, 0x808080);
    // 128 * 31 / 255 is 15.56, cut to 15. A plain shift by three bits would give 16.
    EXPECT_EQ(high.GetBits()[2] | high.GetBits()[3] << 8, 15 << 10 | 15 << 5 | 15);

    TDib alpha;
    ASSERT_TRUE(alpha.Create(1, 1, 32));
    alpha.SetPixel(0, 0, 0x80112233);
    EXPECT_EQ(alpha.GetPixel(0, 0), 0x80112233u);
    // At 32 bits the fourth byte is stored and returned as given, after blue, green and red.
    EXPECT_EQ(std::memcmp(alpha.GetBits(), "\x11\x22\x33\x80", 4), 0);

    TDib nibbles;
    ASSERT_TRUE(nibbles.Create(4, 1, 4));
    const uint8_t palette[] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};  // black, red, green as quads
    // Sets three of the sixteen entries; the others remain zero.
    ASSERT_TRUE(nibbles.SetPaletteQuads(0, 3, palette));
    nibbles.SetPixel(0, 0, 0x0000FF);    // exactly red
    // In squared distance red is 55 * 55 + 40 * 40 = 4625 away, black 41600 and green 86225.
    nibbles.SetPixel(1, 0, 0x000028C8);  // (200, 40, 0) is nearest to red
    nibbles.SetPixel(2, 0, 0x00FF00);
    EXPECT_EQ(nibbles.GetIndex(0, 0), 1);
    EXPECT_EQ(nibbles.GetIndex(1, 0), 1);
    EXPECT_EQ(nibbles.GetIndex(2, 0), 2);
    EXPECT_EQ(nibbles.GetPixel(2, 0), 0x00FF00u);
    // Two pixels share a byte at this depth, so pixels 0 and 1, both index 1, give 0x11.
    EXPECT_EQ(nibbles.GetBits()[0], 0x11);
    nibbles.SetIndex(3, 0, 0xFF);  // masked to its nibble: the neighbour keeps its index
    EXPECT_EQ(nibbles.GetIndex(2, 0), 2);
    EXPECT_EQ(nibbles.GetIndex(3, 0), 15);
    EXPECT_EQ(nibbles.GetPixel(3, 0), 0u);  // index 15 is black in the zeroed table

    TDib two;
    ASSERT_TRUE(two.Create(4, 1, 2));
    // The leftmost pixel sits in the top two bits: 11, 10, 01, 00 read as 3, 2, 1, 0.
    two.GetBits()[0] = 0b11100100;
    EXPECT_EQ(two.GetIndex(0, 0), 3);
    EXPECT_EQ(two.GetIndex(1, 0), 2);
    EXPECT_EQ(two.GetIndex(2, 0), 1);
    EXPECT_EQ(two.GetIndex(3, 0), 0);
    EXPECT_EQ(two.GetPixel(0, 0), 0u);  // no colour table

    TDib mono;
    // Nine pixels need a second byte: pixel 8 becomes its highest bit, just as pixel 0 does in the
    // first.
    ASSERT_TRUE(mono.Create(9, 1, 1));
    mono.SetIndex(0, 0, 1);
    mono.SetIndex(8, 0, 1);
    EXPECT_EQ(mono.GetBits()[0], 0x80);
    EXPECT_EQ(mono.GetBits()[1], 0x80);

    TDib bytes;
    ASSERT_TRUE(bytes.Create(2, 2, 8));
    bytes.SetIndex(1, 1, 200);
    EXPECT_EQ(bytes.GetIndex(1, 1), 200);
    bytes.Fill(0x01020304);
    EXPECT_EQ(bytes.GetIndex(0, 0), 4);  // each row holds the little-endian word 04 03 02 01
    // Rows are padded to four bytes, so the second row starts again with 04, and its second pixel
    // is 3.
    EXPECT_EQ(bytes.GetIndex(1, 1), 3);
}

TEST(DibTest, SaveBmpWritesBottomUpRows) {
    TDib dib;
    ASSERT_TRUE(dib.Create(3, 2, 24));
    dib.SetPixel(0, 0, 0x0000FF);  // top row: red
    dib.SetPixel(0, 1, 0xFF0000);  // bottom row: blue
    TMemoryStream stream;
    ASSERT_EQ(dib.SaveBmp(stream), 1);
    const std::string bytes = Bytes(stream);
    // File header, information block, and two rows of 9 bytes padded to 12. That makes 82 in
    // total, with the pixels starting at 14 + 44 = 58.
    ASSERT_EQ(bytes.size(), 14u + 44u + 24u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U32At(bytes, 2), 82u);
    EXPECT_EQ(U32At(bytes, 10), 58u);
    EXPECT_EQ(static_cast<int32_t>(U32At(bytes, 14 + 8)), 2);        // positive height in the file
    EXPECT_EQ(bytes.substr(58, 3), std::string("\xFF\x00\x00", 3));  // the bottom row (blue) first
    // The top row follows the bottom one, 12 bytes later.
    EXPECT_EQ(bytes.substr(70, 3), std::string("\x00\x00\xFF", 3));
    // The positive height is for the file alone; the picture in memory is still top-down after
    // saving.
    EXPECT_EQ(dib.GetHeight(), -2);

    TDib top;
    ASSERT_TRUE(top.Create(1, 2, 32));
    top.SetPixel(0, 1, 0x44332211);
    TMemoryStream out;
    ASSERT_EQ(top.SaveBmp(out), 1);
    const std::string topBytes = Bytes(out);
    EXPECT_EQ(static_cast<int32_t>(U32At(topBytes, 14 + 8)), 2);
    EXPECT_EQ(topBytes.substr(14 + 52, 4), "\x33\x22\x11\x44");  // blue, green, red, fourth byte
    EXPECT_EQ(top.GetHeight(), -2);

    char small[20];
    TMemoryStream full;
    // Twenty bytes have room for the 14-byte file header but not for the whole 82-byte file, so
    // the save must report failure.
    full.Attach(small, sizeof small, false);
    EXPECT_EQ(dib.SaveBmp(full), 0);
}

TEST(DibTest, SavedBmpOpensInAnIndependentReader) {
    // Depends on a program outside the build, so the test is skipped where that is not installed.
    if (std::system("command -v identify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's identify is missing";
    TempFolder temp;
    TDib dib;
    ASSERT_TRUE(dib.Create(3, 2, 24));
    dib.SetPixel(1, 0, 0x00FF00);
    {
        // The inner block ends the stream's life before another process opens the file.
        TFileStream file(temp.Win(u"thumb.img"), TFileStream::kModeWrite | TFileStream::kModeCreateAlways);
        ASSERT_EQ(dib.SaveBmp(file), 1);
    }
    // The BMP: prefix names the format outright, since the extension .img does not give it away.
    const std::string command =
        "identify -format '%m %w %h %[pixel:p{1,0}]' 'BMP:" + temp.Host("thumb.img") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    size_t got = fread(line, 1, sizeof line - 1, pipe);
    // pclose waits for the command and returns its exit status, so a reader that rejects the file
    // fails the test here.
    EXPECT_EQ(pclose(pipe), 0);
    std::string answer(line, got);
    // The name the tool prints for the format can differ, so both forms are accepted.
    EXPECT_TRUE(answer.starts_with("BMP3 3 2 ") || answer.starts_with("BMP 3 2 ")) << answer;
    EXPECT_NE(answer.find("(0,255,0)"), std::string::npos) << answer;  // green at (1, 0)
}

TEST(DibTest, SaveArgbWritesRowsFromTheTop) {
    TDib dib;
    ASSERT_TRUE(dib.Create(2, 1, 24));
    dib.SetPixel(0, 0, 0x010203);  // blue 1, green 2, red 3
    dib.SetPixel(1, 0, 0x040506);
    TMemoryStream stream;
    ASSERT_EQ(dib.SaveArgb(stream, nullptr), 1);
    // Sixteen bytes of header, ending in width 2 and height 1 as little-endian words, then four
    // bytes per pixel. Without a mask the fourth byte is 0.
    EXPECT_EQ(Bytes(stream), std::string("BGRA\x08\x08\x08\x08\x02\0\0\0\x01\0\0\0", 16) +
                                 std::string("\x01\x02\x03\0\x04\x05\x06\0", 8));

    TDib mask;
    ASSERT_TRUE(mask.Create(2, 1, 8));
    const uint8_t grey[] = {0, 0, 0, 0, 0x7F, 0x7F, 0x7F, 0};
    mask.SetPaletteQuads(0, 2, grey);
    mask.SetIndex(1, 0, 1);
    TMemoryStream masked;
    ASSERT_EQ(dib.SaveArgb(masked, &mask), 1);
    // The fourth byte comes from the mask's palette colour, not from its index: index 1 stands for
    // grey 0x7F, and 0x7F is what gets written.
    EXPECT_EQ(Bytes(masked).substr(16), std::string("\x01\x02\x03\0\x04\x05\x06\x7F", 8));

    TDib other;
    ASSERT_TRUE(other.Create(3, 1, 8));
    TMemoryStream refused;
    // The mask is three pixels wide and the picture two. The mismatch is found before anything is
    // written, so the stream stays empty.
    EXPECT_EQ(dib.SaveArgb(refused, &other), 0);
    EXPECT_EQ(refused.Size(), 0u);
}

// Headers that claim more than their blocks hold are refused before anything is read.
TEST(DibTest, AttachRefusesBlocksThatDoNotHoldTheHeader) {
    struct Case {
        const char* name;
        std::vector<uint8_t> info;
        size_t bits;
    };
    // A colour count of 0 at 8 bits means 256 entries, but 16 are there. Multiplying 0xFFFFFFFF by
    // four wraps around in 32 bits. A hundred rows of 12 bytes need 1200 bytes, and 48 are given.
    const Case cases[] = {
        {"short header", std::vector<uint8_t>(20, 0), 16},
        {"colours past the block", Header(2, 2, 8, 0, 0, 16), 8},
        {"huge colour count", Header(2, 2, 8, 0, 0xFFFFFFFF, 4), 8},
        {"rows past the block", Header(4, 100, 24), 48},
        {"size image past the block", Header(1, 1, 24, 0, 0, 0, 1000), 4},
        {"negative width", Header(-4, 1, 24), 16},
        {"lowest height", Header(4, INT32_MIN, 24), 16},
    };
    for (const auto& c : cases) {
        TDib dib;
        EXPECT_FALSE(dib.Attach(Block(c.info), Block(std::vector<uint8_t>(c.bits)))) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
        EXPECT_EQ(dib.GetPixel(0, 0), 0u) << c.name;
    }

    // A good bottom-up picture: the top row is the last in memory.
    std::vector<uint8_t> info = Header(1, 2, 8, 0, 2, 2);
    // Entry 1 starts at byte 44, and red is the third byte of a blue, green, red, zero group.
    info[40 + 4 + 2] = 0xFF;  // entry 1 is red
    TDib dib;
    ASSERT_TRUE(dib.Attach(Block(info), Block({1, 0, 0, 0, 0, 0, 0, 0})));
    // The step is negative because the next row down lies earlier in memory. The first stored row,
    // which holds index 1, is therefore the bottom row, y = 1.
    EXPECT_EQ(dib.GetRowStep(), -4);
    EXPECT_EQ(dib.GetTopRow(), dib.GetBits() + 4);
    EXPECT_EQ(dib.GetPixel(0, 1), 0x0000FFu);
    EXPECT_EQ(dib.GetPixel(0, 0), 0u);
    EXPECT_EQ(dib.GetInfoSize(), 48u);

    // 16 bits without bit fields: refused but attached.
    TDib plain;
    // Here false does not mean empty: the picture stays attached and readable, so callers who need
    // to know must ask IsEmpty.
    EXPECT_FALSE(plain.Attach(Block(Header(1, 1, 16)), Block({0xFF, 0x7F, 0, 0})));
    EXPECT_FALSE(plain.IsEmpty());
    EXPECT_EQ(plain.GetPixel(0, 0), 0xFFFFFFu);

    // CreateFrom copies a bottom-up picture into a top-down one and checks the blocks it is given.
    TDib copy;
    ASSERT_TRUE(copy.CreateFrom(std::span<const uint8_t>(info), std::span<const uint8_t>(dib.GetBits(), 8)));
    EXPECT_EQ(copy.GetHeight(), -2);
    EXPECT_EQ(copy.GetPixel(0, 1), 0x0000FFu);
    EXPECT_EQ(copy.GetIndex(0, 1), 1);
    // Two rows of four bytes are needed, and the span covers just one.
    EXPECT_FALSE(copy.CreateFrom(std::span<const uint8_t>(info), std::span<const uint8_t>(dib.GetBits(), 4)));
    // The temporary vector lives until the end of the full expression, so its pointer stays valid
    // during the call.
    EXPECT_FALSE(copy.CreateFrom(Header(1, 1, 16).data(), "\0\0\0\0"));
}

TEST(DibTest, ConversionsAndDrawing) {
    TDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 8));
    const uint8_t quads[] = {0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0};  // black, blue, green
    dib.SetPaletteQuads(0, 3, quads);
    dib.SetIndex(1, 0, 1);
    dib.SetIndex(0, 1, 2);
    uint32_t out[4] = {};
    // The 8 is the length of an output row in bytes, two pixels of four bytes. The 16-bit call
    // below passes 4 for the same reason.
    dib.To32Bit(out, 2, 2, 8, 0, 0, nullptr);
    // Without a key the output is opaque, with 0xFF in the top byte.
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    EXPECT_EQ(out[2], 0xFF00FF00u);

    // Takes the key colour from the corner pixel, which has index 0. Matching pixels become 0
    // altogether, including their alpha.
    TDibKeyOptions corner{.mode = 0x30, .color = 0, .index = -1};  // corner (0, 0)
    dib.To32Bit(out, 2, 2, 8, 0, 0, &corner);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[3], 0u);  // index 0 as well
    // This mode compares palette indices, so green, index 2, vanishes and blue stays.
    TDibKeyOptions index{.mode = 2, .color = 0, .index = 2};
    dib.To32Bit(out, 2, 2, 8, 0, 0, &index);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    TDibKeyOptions color{.mode = 1, .color = 0xFF0000, .index = -1};  // Win32 blue
    dib.To32Bit(out, 2, 2, 8, 0, 0, &color);
    EXPECT_EQ(out[1], 0u);
    uint32_t cut[4] = {7, 7, 7, 7};
    dib.To32Bit(cut, 5, 5, 8, 1, 1, nullptr);  // cut to the one pixel left
    // Starting at (1, 1) in a 2 x 2 picture leaves one pixel of the 5 x 5 asked for. The rest of
    // the buffer keeps its 7s.
    EXPECT_EQ(cut[0], 0xFF000000u);
    EXPECT_EQ(cut[1], 7u);

    uint16_t packed[4] = {};
    dib.To16Bit(packed, 2, 2, 4, 0, 0, nullptr);
    // Four bits per channel with alpha on top, so opaque blue is 0xF00F.
    EXPECT_EQ(packed[1], 0xF00F);
    EXPECT_EQ(packed[2], 0xF0F0);

    // Drawing doubles the picture into a target, and mirrors it for a negative width.
    uint32_t target[4 * 4] = {};
    TArgbTarget surface{target, 4, 4, 4};
    EXPECT_EQ(dib.Draw(surface, 0, 0, 4, 4, kRopSrcCopy), 4);
    // Source pixel (1, 0) covers columns 2 and 3 after doubling, and source row 1 starts at target
    // row 2, which is element 8.
    EXPECT_EQ(target[2], 0xFF0000FFu);
    EXPECT_EQ(target[3], 0xFF0000FFu);
    EXPECT_EQ(target[8], 0xFF00FF00u);
    // Running from 2 back to 0 gives a negative width, so the blue right-hand pixel lands at the
    // left.
    EXPECT_EQ(dib.Draw(surface, TDibRect{2, 0, 0, 2}, TDibRect{0, 0, 2, 2}, kRopSrcCopy), 2);
    EXPECT_EQ(target[0], 0xFF0000FFu);
    EXPECT_EQ(target[1], 0xFF000000u);
    // One pixel, source (1, 1), falls inside the target, yet the answer is 2, the height drawn
    // rather than the rows left after clipping.
    EXPECT_EQ(dib.Draw(surface, -1, -1, kRopSrcCopy), 2);  // clipped at the target's edges
    EXPECT_EQ(target[0], 0xFF000000u);
    // An unknown raster operation draws nothing and answers 0, as an empty picture does.
    EXPECT_EQ(dib.Draw(surface, 0, 0, 0xDEADBEEF), 0);
    EXPECT_NE(dib.GetGdiPalette(), nullptr);
    EXPECT_EQ(TDib().Draw(surface, 0, 0, kRopSrcCopy), 0);
}

TEST(DibTest, LoadsBitmapResources) {
    std::vector<uint8_t> data = Header(1, 1, 24);
    // One pixel of three bytes with one byte of padding. The resource starts with the bitmap
    // header, without the 14-byte file header.
    data.insert(data.end(), {0x10, 0x20, 0x30, 0});
    RegisterResourceData(u"BITMAP", u"#201", data);
    TDib dib;
    ASSERT_TRUE(dib.LoadResource(u"#201"));
    EXPECT_EQ(dib.GetPixel(0, 0), 0x102030u);
    // Nothing was registered under this name, so loading fails.
    EXPECT_FALSE(dib.LoadResource(u"#202"));
    RegisterResourceData(u"BITMAP", u"#203", Header(4, 4, 24));
    EXPECT_FALSE(dib.LoadResource(u"#203"));  // no pixels
}

}  // namespace

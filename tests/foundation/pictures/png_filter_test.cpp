/*
 * Checks the PNG decoder by building small PNG files in memory, decoding them and inspecting the
 * two blocks of the resulting bitmap: the header with its colour table, and the rows. A PngSpec
 * describes the samples, fixtures::MakePng encodes it and DecodeBytes runs the filter, so a test
 * usually alters the spec and compares the output with computed values or with a second decode.
 * Result 0 means success and 2 a damaged or refused picture. The byte limit for pictures is a
 * setting outside the filter, so the test that lowers it puts it back.
 */
#include "foundation/pictures/png_filter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"
#include "tests/support/picture_fixtures.h"

namespace {

using fixtures::PngSpec;

// Uses a new filter and stream for each call, so no state carries over between two decodes that a
// test compares.
int32_t DecodeBytes(const std::string& bytes, MemBlock& info, MemBlock& bits) {
    TPngFilter filter;
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return filter.Decode(stream, info, bits);
}

// A picture of the given type whose samples count up from 0 (wrapping at the depth's maximum).
PngSpec Counting(uint32_t width, uint32_t height, int bitDepth, int colorType) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitDepth = bitDepth;
    spec.colorType = colorType;
    // Samples per pixel by PNG colour type: grey 1, RGB 3, palette index 1, grey with alpha 2, RGB
    // with alpha 4.
    const int channels = colorType == 0   ? 1
                         : colorType == 2 ? 3
                         : colorType == 3 ? 1
                         : colorType == 4 ? 2
                                          : 4;
    const uint32_t maximum = (1u << bitDepth) - 1;
    uint32_t value = 0;
    for (uint32_t y = 0; y < height; ++y) {
        // Rounded up to whole bytes: five 2-bit samples are 10 bits and take 2 bytes. The zero
        // fill matters because packed samples are OR-ed in.
        std::vector<uint8_t> row((width * channels * bitDepth + 7) / 8, 0);
        // The value is not reset between rows, so the rows differ as long as the samples in a row
        // are no multiple of the range.
        for (uint32_t s = 0; s < width * static_cast<uint32_t>(channels);
             ++s, value = (value + 1) % (maximum + 1)) {
            if (bitDepth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                row[2 * s] = static_cast<uint8_t>(value >> 8);
                row[2 * s + 1] = static_cast<uint8_t>(value);
            } else {
                // Packed samples fill a byte from its top bits. At depth 2, sample 1 is shifted by
                // 8 - 2 - 2 = 4 and lands in bits 5 and 4.
                row[s * bitDepth / 8] |= static_cast<uint8_t>(value << (8 - bitDepth - (s * bitDepth) % 8));
            }
        }
        spec.rows.push_back(row);
    }
    if (colorType == 3) {
        // One entry for each index the depth can express. Entry i is (i, 2i, 3i) cut to a byte, so
        // swapped channels are noticed.
        for (uint32_t i = 0; i <= maximum; ++i) {
            spec.palette.push_back(
                {static_cast<png_byte>(i), static_cast<png_byte>(i * 2), static_cast<png_byte>(i * 3)});
        }
    }
    return spec;
}

struct LayoutCase {
    int bitDepth;
    int colorType;
    uint16_t outputBits;
    // Entries in the colour table. It is 0 for 24-bit output, which has no table.
    uint32_t colors;
};

// Output depth and colour count for every colour type and depth PNG allows.
TEST(PngFilter, OutputLayoutFollowsDepthAndColourType) {
    const LayoutCase cases[] = {
        {1, 0, 1, 2},   {2, 0, 2, 4},   {4, 0, 4, 16},  {8, 0, 8, 256}, {16, 0, 24, 0},
        {8, 2, 24, 0},  {16, 2, 24, 0}, {1, 3, 1, 2},   {2, 3, 2, 4},   {4, 3, 4, 16},
        {8, 3, 8, 256}, {8, 4, 8, 256}, {16, 4, 24, 0}, {8, 6, 24, 0},  {16, 6, 24, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.bitDepth << " type " << c.colorType);
        MemBlock info, bits;
        ASSERT_EQ(DecodeBytes(fixtures::MakePng(Counting(5, 3, c.bitDepth, c.colorType)), info, bits), 0);
        const fixtures::BitmapHeader h = fixtures::ReadHeader(info->Data());
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.width, 5);
        // The negative height marks rows stored from the top, the order in which PNG delivers
        // them.
        EXPECT_EQ(h.height, -3);
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.bitCount, c.outputBits);
        EXPECT_EQ(h.compression, 0u);
        EXPECT_EQ(h.clrUsed, c.colors);
        EXPECT_EQ(info->Size(), 40u + 4 * c.colors);
        // Rows are padded to 4 bytes: five 24-bit pixels are 15 bytes, stored as 16, so three rows
        // make 48.
        EXPECT_EQ(bits->Size(), DibRowBytes(5, c.outputBits) * 3);
    }
}

TEST(PngFilter, SixteenEntryPaletteGivesA104ByteInformationBlock) {
    PngSpec spec = Counting(4, 4, 8, 3);
    spec.palette.resize(16);
    for (auto& row : spec.rows) {
        // The mask keeps the indices inside the shortened palette. A larger one would enlarge the
        // colour table and spoil the expected size.
        for (auto& index : row) index &= 15;
    }
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
    EXPECT_EQ(fixtures::ReadHeader(info->Data()).clrUsed, 16u);
    // 40 bytes of header and 16 entries of 4 bytes. The table follows the real palette and is not
    // filled up to 256.
    EXPECT_EQ(info->Size(), 104u);
    // Entries as blue, green, red, 0.
    EXPECT_EQ(LoadLe32(info->Data() + 40 + 4 * 5), 0x00050A0Fu);
}

TEST(PngFilter, TwoBitGreyGetsARampAndStaysPacked) {
    PngSpec spec = Counting(4, 1, 2, 0);  // samples 0, 1, 2, 3
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
    const uint8_t* table = info->Data() + 40;
    for (int i = 0; i < 4; ++i) {
        // Four grey levels spread over 0 to 255 in steps of 255 / 3 = 85.
        EXPECT_EQ(table[4 * i], 85 * i);
        EXPECT_EQ(table[4 * i + 1], 85 * i);
        EXPECT_EQ(table[4 * i + 2], 85 * i);
        EXPECT_EQ(table[4 * i + 3], 0);
    }
    // Samples 0, 1, 2, 3 as 00 01 10 11, with the leftmost pixel in the top bits.
    EXPECT_EQ(bits->Data()[0], 0b00011011);
}

TEST(PngFilter, RgbIsStoredBlueGreenRedAndAlphaIsDropped) {
    MemBlock plain, plainBits, alpha, alphaBits;
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(fixtures::PatternPng(3, 2)), plain, plainBits), 0);
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(fixtures::PatternPng(3, 2, false, true)), alpha, alphaBits), 0);
    EXPECT_EQ(fixtures::ReadHeader(alpha->Data()).bitCount, 24);
    // Three pixels are 9 bytes, padded to 12, so row 1 begins at 12 and its second pixel 3 bytes
    // later.
    const uint8_t* second = plainBits->Data() + 12 + 3;  // row 1, pixel 1
    EXPECT_EQ(second[0], fixtures::PatternBlue(1, 1));
    EXPECT_EQ(second[1], fixtures::PatternGreen(1, 1));
    EXPECT_EQ(second[2], fixtures::PatternRed(1, 1));
    ASSERT_EQ(plainBits->Size(), alphaBits->Size());
    // The whole blocks are compared, padding included: the alpha channel must neither blend into
    // the colours nor leave traces.
    EXPECT_EQ(0, std::memcmp(plainBits->Data(), alphaBits->Data(), plainBits->Size()));
}

TEST(PngFilter, SixteenBitSamplesKeepTheirHighByte) {
    PngSpec spec;
    spec.width = 1;
    spec.height = 1;
    spec.bitDepth = 16;
    spec.colorType = 0;
    // One grey sample, 0xABCD. It becomes a 24-bit pixel with 0xAB in all three channels, since
    // 16-bit grey gets no colour table.
    spec.rows = {{0xAB, 0xCD}};
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
    EXPECT_EQ(bits->Data()[0], 0xAB);
    EXPECT_EQ(bits->Data()[1], 0xAB);
    EXPECT_EQ(bits->Data()[2], 0xAB);
    spec.colorType = 2;
    // Red 0x1234, green 0x5678, blue 0x9ABC. Dropping the low bytes leaves 0x12, 0x56 and 0x9A,
    // stored in reverse order.
    spec.rows = {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
    EXPECT_EQ(bits->Data()[0], 0x9A);  // blue
    EXPECT_EQ(bits->Data()[2], 0x12);  // red
}

TEST(PngFilter, InterlacedDecodesLikeItsPlainTwin) {
    for (int type : {0, 2, 3}) {
        // RGB exists in PNG only at 8 and 16 bits, so type 2 cannot use depth 4. Neither 13 nor 11
        // is a multiple of 8, which leaves the interlacing passes with incomplete blocks at the
        // edges.
        PngSpec spec = Counting(13, 11, type == 2 ? 8 : 4, type);
        MemBlock info, bits, adamInfo, adamBits;
        ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
        spec.interlaced = true;
        ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), adamInfo, adamBits), 0);
        // The sizes must agree before the contents are compared, or memcmp could read past the
        // shorter block.
        ASSERT_EQ(info->Size(), adamInfo->Size());
        ASSERT_EQ(bits->Size(), adamBits->Size());
        EXPECT_EQ(0, std::memcmp(info->Data(), adamInfo->Data(), info->Size())) << type;
        EXPECT_EQ(0, std::memcmp(bits->Data(), adamBits->Data(), bits->Size())) << type;
    }
}

TEST(PngFilter, PaletteTransparencyIsIgnored) {
    PngSpec spec = Counting(4, 2, 8, 3);
    MemBlock info, bits, trnsInfo, trnsBits;
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
    // Alpha values for the first three palette entries. The output stays at 8 bits with the same
    // indices instead of being expanded to colours.
    spec.transparency = {0, 128, 255};
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), trnsInfo, trnsBits), 0);
    EXPECT_EQ(fixtures::ReadHeader(trnsInfo->Data()).bitCount, 8);
    ASSERT_EQ(info->Size(), trnsInfo->Size());
    EXPECT_EQ(0, std::memcmp(bits->Data(), trnsBits->Data(), bits->Size()));
}

// Indices past the palette would make every reader of the picture look past its colour table.
TEST(PngFilter, IndicesPastThePaletteGetBlackEntries) {
    PngSpec spec = Counting(8, 1, 8, 3);  // indices 0..7
    spec.palette.resize(3);
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
    // The table grows to the highest index used plus one: index 7 gives 8 entries although the
    // palette has 3.
    EXPECT_EQ(fixtures::ReadHeader(info->Data()).clrUsed, 8u);
    ASSERT_EQ(info->Size(), 40u + 32);
    // The added entries are zero, which is black.
    EXPECT_EQ(LoadLe32(info->Data() + 40 + 4 * 7), 0u);
}

// 8-bit rows are scanned sixteen bytes at a time and then byte by byte: the highest index counts
// wherever it sits in a 37-pixel row.
TEST(PngFilter, HighestEightBitIndexIsFoundAnywhereInTheRow) {
    // Both ends of the first and second group of sixteen, then the first and last byte of the
    // remaining five.
    for (uint32_t at : {0u, 15u, 16u, 31u, 32u, 36u}) {
        SCOPED_TRACE(testing::Message() << "index at " << at);
        PngSpec spec = Counting(37, 2, 8, 3);
        spec.palette.resize(3);
        for (auto& row : spec.rows) row.assign(row.size(), 1);
        // The high index is put into the second row, so a scan of the first row alone would miss
        // it.
        spec.rows[1][at] = 200;
        MemBlock info, bits;
        ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
        // Index 200 needs entries 0 to 200, hence 201.
        EXPECT_EQ(fixtures::ReadHeader(info->Data()).clrUsed, 201u);
    }
}

// Packed rows: the highest index may sit in a row's last, partly used byte; interlaced rows are only
// complete after the last pass.
TEST(PngFilter, PackedIndicesPastThePaletteGetEntries) {
    const struct {
        int bitDepth;
        uint32_t width;
        size_t entries;
        // Expected table size. At depth 2 and width 7 the indices run 0, 1, 2, 3, 0, 1, 2, so the
        // highest is 3 and the table has 4 entries. At depth 4 and width 5 index 4 sits alone in
        // the top half of the third byte and gives 5.
        uint32_t colors;
    } cases[] = {{1, 2, 1, 2}, {2, 3, 1, 3}, {2, 7, 2, 4}, {4, 5, 2, 5}, {4, 7, 3, 7}, {4, 16, 15, 16}};
    for (const auto& c : cases) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "depth " << c.bitDepth << " width " << c.width << " interlaced " << interlaced);
            PngSpec spec = Counting(c.width, 2, c.bitDepth, 3);  // row 0 counts up from 0
            spec.palette.resize(c.entries);
            // Row 1 is cleared so that the highest index comes from row 0 alone and depends on the
            // width of the case.
            spec.rows[1].assign(spec.rows[1].size(), 0);
            spec.interlaced = interlaced;
            MemBlock info, bits;
            ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
            EXPECT_EQ(fixtures::ReadHeader(info->Data()).clrUsed, c.colors);
            EXPECT_EQ(info->Size(), 40u + 4 * c.colors);
        }
    }
}

// Every bit of a row past its last pixel, up to the 4-byte row size, is zero, whatever the depth,
// channels and interlacing.
TEST(PngFilter, RowsArePaddedWithZeroBits) {
    const struct {
        int bitDepth;
        int colorType;
    } cases[] = {{1, 0}, {2, 0}, {4, 3}, {8, 3}, {16, 0}, {8, 2}, {8, 4}, {16, 6}};
    for (const auto& c : cases) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << c.bitDepth << " type " << c.colorType
                                            << " interlaced " << interlaced);
            PngSpec spec = Counting(5, 9, c.bitDepth, c.colorType);
            spec.interlaced = interlaced;
            // All ones, even in the unused bits at the end of a source row. Five 1-bit pixels
            // leave three such bits, which the decoder must clear and not copy.
            for (auto& row : spec.rows) std::fill(row.begin(), row.end(), 0xFF);
            MemBlock info, bits;
            ASSERT_EQ(DecodeBytes(fixtures::MakePng(spec), info, bits), 0);
            const uint32_t outputBits = fixtures::ReadHeader(info->Data()).bitCount;
            const uint64_t rowBytes = DibRowBytes(5, outputBits);
            ASSERT_EQ(bits->Size(), rowBytes * 9);
            for (uint32_t y = 0; y < 9; ++y) {
                const uint8_t* row = bits->Data() + y * rowBytes;
                // Starts right after the fifth pixel: bits 5 to 31 for 1-bit output, bits 120 to
                // 127 for 24-bit output.
                for (uint64_t bit = 5 * outputBits; bit < rowBytes * 8; ++bit) {
                    ASSERT_EQ((row[bit / 8] >> (7 - bit % 8)) & 1, 0) << "row " << y << " bit " << bit;
                }
            }
        }
    }
}

TEST(PngFilter, DamagedPicturesAnswerTwo) {
    const std::string whole = fixtures::MakePng(fixtures::PatternPng(9, 7, true));
    // Covers each length from nothing to one byte short of the whole file, so a picture whose last
    // chunk is incomplete is refused too.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        MemBlock info, bits;
        EXPECT_EQ(DecodeBytes(whole.substr(0, cut), info, bits), 2) << cut;
        EXPECT_FALSE(info || bits);
    }
    std::string crc = whole;
    // The signature takes 8 bytes, and the length, type and data of the header chunk 4 + 4 + 13,
    // so its CRC starts at byte 29.
    crc[29] ^= 0x01;  // inside the header chunk's CRC
    MemBlock info, bits;
    EXPECT_EQ(DecodeBytes(crc, info, bits), 2);
    std::string data = whole;
    // Begins behind the header chunk and stops short of the file's end, so the damage falls into
    // what lies between.
    for (size_t i = 60; i < data.size() - 20; i += 7) data[i] ^= 0x5A;
    EXPECT_EQ(DecodeBytes(data, info, bits), 2);
}

TEST(PngFilter, SizeLimitsRefuseHugePictures) {
    MemBlock info, bits;
    // The limit holds for the whole program, so it is remembered here and restored before other
    // tests run.
    const uint64_t previous = MaxPictureBytes();
    SetMaxPictureBytes(100);
    // 20 rows of 60 bytes are 1200, far above 100. The 4x4 picture below needs 4 * 12 = 48 and
    // passes.
    EXPECT_EQ(DecodeBytes(fixtures::MakePng(fixtures::PatternPng(20, 20)), info, bits), 2);
    EXPECT_EQ(DecodeBytes(fixtures::MakePng(fixtures::PatternPng(4, 4)), info, bits), 0);
    SetMaxPictureBytes(previous);
    // With the byte limit back in place, a single row of one-bit pixels is refused for its width
    // and not for its memory.
    EXPECT_EQ(DecodeBytes(fixtures::MakePng(Counting(kMaxPictureDimension + 1, 1, 1, 0)), info, bits), 2);
}

TEST(PngFilter, IsSupportedChecksTheSignature) {
    TPngFilter filter;
    const std::string png = fixtures::MakePng(fixtures::PatternPng(1, 1));
    // Exactly the 8 signature bytes are enough, and the empty file name shows that the decision
    // rests on the data. Seven bytes are too few to decide and give 0.
    EXPECT_EQ(filter.IsSupported(u"", PluginData::Header(reinterpret_cast<const uint8_t*>(png.data()), 8)),
              1);
    EXPECT_EQ(filter.IsSupported(u"", PluginData::Header(reinterpret_cast<const uint8_t*>(png.data()), 7)),
              0);
    std::string other = png;
    other[1] = 'Q';
    EXPECT_EQ(filter.IsSupported(u"", PluginData::Header(reinterpret_cast<const uint8_t*>(other.data()), 8)),
              0);
    char16_t text[16];
    EXPECT_EQ(filter.GetPluginInfo(2, text, 16), 2);
    EXPECT_EQ(std::u16string(text), u"*.PNG");
    EXPECT_EQ(filter.GetFileName(), u"qvxpng.spi");
}

}  // namespace

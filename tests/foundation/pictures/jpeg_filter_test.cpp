/*
 * Encodes small JPEG pictures in memory, decodes them through the JPEG filter and checks the two
 * blocks it fills: a bitmap header with an optional palette, and the pixel rows. Decode answers 0
 * for a picture and 2 for input it refuses. Expected pixels are compared with a tolerance, while
 * header fields, sizes and padding must match exactly. The size limit is a global setting, so the
 * test that changes it puts it back.
 */
#include "foundation/pictures/jpeg_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"
#include "tests/support/picture_fixtures.h"

namespace {

using fixtures::FlatJpeg;
using fixtures::JpegSpec;
using fixtures::MakeJpeg;

// Uses a new filter for each call, so no decode can depend on an earlier one.
int32_t DecodeBytes(const std::string& bytes, MemBlock& info, MemBlock& bits) {
    TJpegFilter filter;
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return filter.Decode(stream, info, bits);
}

// JPEG is lossy, so a sample may drift by up to 3: for 200, the values 197 to 203 pass.
bool Near(int a, int b) {
    return std::abs(a - b) <= 3;
}

TEST(JpegFilter, ColourRowsAreBlueGreenRedPaddedToWords) {
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(MakeJpeg(FlatJpeg(3, 2, {200, 100, 40})), info, bits), 0);
    const fixtures::BitmapHeader h = fixtures::ReadHeader(info->Data());
    EXPECT_EQ(info->Size(), 40u);
    EXPECT_EQ(h.width, 3);
    // A negative height marks rows stored from the top down.
    EXPECT_EQ(h.height, -2);
    EXPECT_EQ(h.bitCount, 24);
    EXPECT_EQ(h.clrUsed, 0u);
    ASSERT_EQ(bits->Size(), 24u);  // rows of 12 bytes: 9 pixel bytes and 3 zero bytes
    for (int row = 0; row < 2; ++row) {
        const uint8_t* p = bits->Data() + 12 * row;
        EXPECT_TRUE(Near(p[0], 40) && Near(p[1], 100) && Near(p[2], 200)) << int(p[0]) << " " << int(p[2]);
        EXPECT_EQ(p[9] | p[10] | p[11], 0);
    }
}

TEST(JpegFilter, GreyGetsEightBitsAndARamp) {
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(MakeJpeg(FlatJpeg(5, 1, {77}, JCS_GRAYSCALE)), info, bits), 0);
    const fixtures::BitmapHeader h = fixtures::ReadHeader(info->Data());
    EXPECT_EQ(h.bitCount, 8);
    EXPECT_EQ(h.clrUsed, 256u);
    ASSERT_EQ(info->Size(), 40u + 1024);
    // Each palette entry repeats its own index in blue, green and red, so entry 200 is C8 three
    // times and a pixel byte is directly its brightness.
    EXPECT_EQ(LoadLe32(info->Data() + 40 + 4 * 200), 0x00C8C8C8u);
    // Five one-byte pixels are padded to a row of 8; index 4 is the last real pixel.
    ASSERT_EQ(bits->Size(), 8u);
    EXPECT_TRUE(Near(bits->Data()[4], 77));
}

TEST(JpegFilter, DensityInDotsPerCentimetreBecomesPixelsPerMetre) {
    struct Case {
        int unit;
        uint16_t x, y;
        // Unit 2 is dots per centimetre, so 28 becomes 28 * 100 = 2800 per metre. Densities per
        // inch (1) or without a unit (0) leave the header fields at zero.
        int32_t expectX, expectY;
    } cases[] = {{2, 28, 30, 2800, 3000}, {1, 72, 72, 0, 0}, {0, 1, 1, 0, 0}};
    for (const Case& c : cases) {
        JpegSpec spec = FlatJpeg(2, 2, {1, 2, 3});
        spec.densityUnit = c.unit;
        spec.xDensity = c.x;
        spec.yDensity = c.y;
        MemBlock info, bits;
        ASSERT_EQ(DecodeBytes(MakeJpeg(spec), info, bits), 0);
        EXPECT_EQ(fixtures::ReadHeader(info->Data()).xPelsPerMeter, c.expectX) << c.unit;
        EXPECT_EQ(fixtures::ReadHeader(info->Data()).yPelsPerMeter, c.expectY) << c.unit;
    }
}

TEST(JpegFilter, ProgressiveDecodes) {
    // Neither 17 nor 9 is a multiple of 8, so blocks at the right and bottom edges are only partly
    // used.
    JpegSpec spec = FlatJpeg(17, 9, {10, 220, 30});
    spec.progressive = true;
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(MakeJpeg(spec), info, bits), 0);
    EXPECT_TRUE(Near(bits->Data()[1], 220));
}

TEST(JpegFilter, CmykAndEmptyInputAnswerTwo) {
    MemBlock info, bits;
    EXPECT_EQ(DecodeBytes(MakeJpeg(FlatJpeg(4, 4, {10, 20, 30, 40}, JCS_CMYK)), info, bits), 2);
    EXPECT_EQ(DecodeBytes("", info, bits), 2);
    EXPECT_EQ(DecodeBytes("\xFF\xD8", info, bits), 2);
    // The segment length reads as 0x1717, or 5911 bytes, far more than the 300 that follow.
    EXPECT_EQ(DecodeBytes(std::string("\xFF\xD8\xFF\xE0") + std::string(300, '\x17'), info, bits), 2);
    // The same two blocks went through all four calls, so no failure may have filled them.
    EXPECT_FALSE(info || bits);
}

// A file that ends early decodes what it has; no cut may crash or leave blocks behind on failure.
TEST(JpegFilter, TruncatedFilesDecodeWhatTheyHaveOrAnswerTwo) {
    JpegSpec spec = FlatJpeg(32, 32, {90, 90, 90});
    // Varied samples give long scan data, so that many of the cuts fall inside it.
    for (uint32_t i = 0; i < spec.pixels.size(); ++i) spec.pixels[i] = static_cast<uint8_t>(i * 31);
    const std::string whole = MakeJpeg(spec);
    int decoded = 0;
    for (size_t cut = 0; cut < whole.size(); cut += 3) {
        MemBlock info, bits;
        const int32_t result = DecodeBytes(whole.substr(0, cut), info, bits);
        ASSERT_TRUE(result == 0 || result == 2) << cut;
        // Success must come with both blocks, and a failure must not deliver the pair.
        EXPECT_EQ(result == 0, info && bits) << cut;
        decoded += result == 0;
    }
    EXPECT_GT(decoded, 0);  // cuts inside the scan data still give a picture
    MemBlock info, bits;
    EXPECT_EQ(DecodeBytes(whole.substr(0, whole.size() - 100), info, bits), 0);
}

TEST(JpegFilter, SizeLimitRefusesBeforeDecoding) {
    // Saved and restored around the test; the checks between are EXPECT, which do not return early
    // and skip the restore.
    const uint64_t previous = MaxPictureBytes();
    SetMaxPictureBytes(1000);
    MemBlock info, bits;
    // 40 rows of 120 bytes make 4800, above the limit of 1000; 10 rows of 30 bytes padded to 32
    // make 320 and pass.
    EXPECT_EQ(DecodeBytes(MakeJpeg(FlatJpeg(40, 40, {1, 2, 3})), info, bits), 2);
    EXPECT_EQ(DecodeBytes(MakeJpeg(FlatJpeg(10, 10, {1, 2, 3})), info, bits), 0);
    SetMaxPictureBytes(previous);
}

TEST(JpegFilter, IsSupportedByStartOfImage) {
    TJpegFilter filter;
    // The first two bytes decide; FF D9, the end marker, is refused.
    EXPECT_EQ(filter.IsSupported(u"", PluginData::Header(reinterpret_cast<const uint8_t*>("\xFF\xD8"), 2)),
              1);
    EXPECT_EQ(filter.IsSupported(u"", PluginData::Header(reinterpret_cast<const uint8_t*>("\xFF\xD9"), 2)),
              0);
    char16_t text[32];
    // The answer is 2 and not the length of the text written to the buffer.
    EXPECT_EQ(filter.GetPluginInfo(2, text, 32), 2);
    EXPECT_EQ(std::u16string(text), u"*.JPG;*.JPE;*.JPEG");
    EXPECT_EQ(filter.GetFileName(), u"qvxjpg.spi");
}

}  // namespace

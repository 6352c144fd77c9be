/*
 * Feeds hand-built BMP and raw ARGB files to the picture filters and checks the two blocks they
 * give back, one for the header with its colour table or masks and one for the pixel rows. Most
 * tests call Decode on a memory stream; others go through GetPicture with a file or a memory
 * range, or through IsSupported with the first bytes or an open file. Decode answers 0 for success
 * and 2 for data it refuses, while GetPicture adds 6 for a missing file and -1 for a request it
 * does not handle. Refused data must leave both blocks empty.
 */
#include "foundation/pictures/bmp_filter.h"

#include <gtest/gtest.h>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using fixtures::BmpSpec;
using fixtures::MakeArgb;
using fixtures::MakeBmp;

// Takes the base class, so the same helper serves both filters. The length is passed explicitly
// because the bytes contain zeros.
int32_t DecodeBytes(TPictureFilter& filter, const std::string& bytes, MemBlock& info, MemBlock& bits) {
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return filter.Decode(stream, info, bits);
}

// Makes a well-formed 24-bit picture with counting bytes as pixels, so a shifted or reordered row
// shows up in a comparison.
BmpSpec Rgb24(int32_t width, int32_t height) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    // Rows are padded to a multiple of four bytes: width 2 needs 6 bytes, and (6 + 3) & ~3 gives
    // 8, so a 2 x 2 picture has 16 bytes.
    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    for (size_t i = 0; i < row * static_cast<size_t>(std::abs(height)); ++i)
        spec.pixels.push_back(static_cast<char>(i));
    return spec;
}

// A 4 x 2 picture whose rows need no padding. Pixels are all index 1, so at least two colours must
// be asked for.
BmpSpec Palette8(uint32_t colours) {
    BmpSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.bitCount = 8;
    // In the BMP format a count of 0 means the full table for the depth, which is 256 entries at 8
    // bits.
    spec.clrUsed = colours == 256 ? 0 : colours;
    for (uint32_t i = 0; i < colours; ++i) spec.palette.push_back(i * 0x010101u);
    spec.pixels = std::string(8, '\x01');
    return spec;
}

// Changes the process-wide size limit for one scope. The destructor puts the old value back even
// when a failed ASSERT leaves the test early, so later tests are not affected.
class ScopedMaxPictureBytes {
  public:
    // The old limit is read in the initializer list, before the body overwrites it.
    explicit ScopedMaxPictureBytes(uint64_t bytes) : previous_(MaxPictureBytes()) {
        SetMaxPictureBytes(bytes);
    }
    ~ScopedMaxPictureBytes() { SetMaxPictureBytes(previous_); }

  private:
    uint64_t previous_;
};

TEST(BmpFilter, PassesHeaderAndRowsThroughAsStored) {
    TBmpFilter filter;
    MemBlock info, bits;
    const BmpSpec spec = Rgb24(2, 2);
    ASSERT_EQ(DecodeBytes(filter, MakeBmp(spec), info, bits), 0);
    // A 24-bit picture has no colour table, so the block is just the 40-byte header.
    ASSERT_EQ(info->Size(), 40u);
    EXPECT_EQ(fixtures::ReadHeader(info->Data()).height, 2);  // bottom-up stays bottom-up
    ASSERT_EQ(bits->Size(), spec.pixels.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bits->Data()), bits->Size()), spec.pixels);
}

TEST(BmpFilter, InformationBlockReachesThePixelOffset) {
    TBmpFilter filter;
    MemBlock info, bits;
    ASSERT_EQ(DecodeBytes(filter, MakeBmp(Palette8(256)), info, bits), 0);
    // 40 bytes of header and 256 * 4 bytes of colours make 1064; with the 14-byte file header in
    // front, the pixels start at 1078.
    EXPECT_EQ(info->Size(), 1064u);  // pixel offset 1078
    BmpSpec gap = Palette8(16);
    gap.gapBytes = 6;
    ASSERT_EQ(DecodeBytes(filter, MakeBmp(gap), info, bits), 0);
    // The six unused bytes between colour table and pixels stay in the information block, because
    // it runs up to the pixel offset: 40 + 64 + 6 = 110.
    EXPECT_EQ(info->Size(), 40u + 64 + 6);
}

TEST(BmpFilter, AcceptsTopDownBitFieldsAndPlain32Bit) {
    TBmpFilter filter;
    MemBlock info, bits;
    BmpSpec fields;
    fields.width = 2;
    // A negative height means that the top row comes first.
    fields.height = -1;
    fields.bitCount = 16;
    fields.compression = 3;
    // Five bits each for red, green and blue. Two pixels of two bytes fill one row of four bytes,
    // so no padding is needed.
    fields.masks = {0x7C00, 0x03E0, 0x001F};
    fields.pixels = std::string(4, '\x7F');
    EXPECT_EQ(DecodeBytes(filter, MakeBmp(fields), info, bits), 0);
    BmpSpec plain32;
    plain32.bitCount = 32;
    plain32.pixels = std::string(4, '\x10');
    EXPECT_EQ(DecodeBytes(filter, MakeBmp(plain32), info, bits), 0);
}

TEST(BmpFilter, FileSizeFieldBoundsWhatIsRead) {
    TBmpFilter filter;
    MemBlock info, bits;
    BmpSpec spec = Rgb24(1, 1);
    // The extra bytes are appended after the header was built, so its file size field does not
    // count them. One 24-bit pixel takes a padded row of four bytes, and that is all the filter
    // may return.
    std::string bytes = MakeBmp(spec) + std::string(100, 'x');  // trailing bytes past the file size
    ASSERT_EQ(DecodeBytes(filter, bytes, info, bits), 0);
    EXPECT_EQ(bits->Size(), 4u);
}

// Headers whose fields do not agree with the data are refused before anything is read past.
TEST(BmpFilter, RefusesHeadersThatDisagreeWithTheData) {
    struct Case {
        const char* what;
        BmpSpec spec;
    };
    std::vector<Case> cases;
    // Each of these cases starts from the 2 x 2 picture that the first test decodes successfully
    // and changes one field, so that field is the reason for the refusal. The change comes after
    // the pixels are made, so odd heights never reach the row calculation in Rgb24.
    auto add = [&](const char* what, auto change) {
        BmpSpec spec = Rgb24(2, 2);
        change(spec);
        cases.push_back({what, spec});
    };
    // Pixels can start no earlier than byte 54, after 14 bytes of file header and 40 of bitmap
    // header. Both 20 and 50 fall short of that.
    add("offset inside the file header", [](BmpSpec& s) { s.offsetField = 20; });
    add("offset inside the bitmap header", [](BmpSpec& s) { s.offsetField = 50; });
    // The whole file has 54 + 16 = 70 bytes, so an offset of 200 and a file size of 5000 both
    // point past its end.
    add("offset past the file size", [](BmpSpec& s) { s.offsetField = 200; });
    add("file size past the data", [](BmpSpec& s) { s.fileSizeField = 5000; });
    // Leaves 10 of the 16 row bytes inside the stated file size.
    add("file size cuts the rows", [](BmpSpec& s) { s.fileSizeField = 54 + 10; });
    add("zero width", [](BmpSpec& s) { s.width = 0; });
    add("negative width", [](BmpSpec& s) { s.width = -2; });
    add("zero height", [](BmpSpec& s) { s.height = 0; });
    // Eight bytes per row times 0x7FFFFFFF rows is about 17 billion, which does not fit in 32
    // bits.
    add("huge height", [](BmpSpec& s) { s.height = 0x7FFFFFFF; });
    // The lowest 32-bit value has no positive counterpart, so simply negating it to get a row
    // count would overflow.
    add("most negative height", [](BmpSpec& s) { s.height = INT32_MIN; });
    add("bit count 3", [](BmpSpec& s) { s.bitCount = 3; });
    add("run-length compression", [](BmpSpec& s) { s.compression = 1; });
    add("bit fields on 24 bits", [](BmpSpec& s) { s.compression = 3; });
    // Claims four colours while the palette is empty.
    add("colour table past the block", [](BmpSpec& s) { s.clrUsed = 4; });
    // Four bits can address 16 colours, so a count of 17 is one too many.
    cases.push_back({"more colours than the depth allows", [] {
                         BmpSpec s = Palette8(16);
                         s.bitCount = 4;
                         s.clrUsed = 17;
                         return s;
                     }()});
    // Bit fields need three 32-bit masks after the header, and none are supplied here.
    cases.push_back({"bit fields without masks", [] {
                         BmpSpec s = Rgb24(1, 1);
                         s.bitCount = 32;
                         s.compression = 3;
                         return s;
                     }()});
    TBmpFilter filter;
    for (const Case& c : cases) {
        // Declared inside the loop, so the emptiness check speaks for this case and not for an
        // earlier one.
        MemBlock info, bits;
        EXPECT_EQ(DecodeBytes(filter, MakeBmp(c.spec), info, bits), 2) << c.what;
        EXPECT_FALSE(info || bits) << c.what;
    }
}

TEST(BmpFilter, DamagedOrShortFilesAnswerTwo) {
    TBmpFilter filter;
    MemBlock info, bits;
    EXPECT_EQ(DecodeBytes(filter, "BM" + std::string(8, '\0'), info, bits), 2);
    EXPECT_EQ(DecodeBytes(filter, "", info, bits), 2);
    // Everything but the two-letter mark is valid, so the mark alone causes the refusal.
    EXPECT_EQ(DecodeBytes(filter, "XX" + MakeBmp(Rgb24(1, 1)).substr(2), info, bits), 2);
    const std::string whole = MakeBmp(Palette8(16));
    // Tries each shorter length, from nothing to one byte missing, so that cuts inside the
    // headers, the colour table and the pixels are all covered.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_EQ(DecodeBytes(filter, whole.substr(0, cut), info, bits), 2) << cut;
    }
}

TEST(BmpFilter, IsSupportedReadsHeaderOrFile) {
    TBmpFilter filter;
    const std::string bmp = MakeBmp(Rgb24(4, 4));
    EXPECT_EQ(filter.IsSupported(u"x", PluginData::Header(reinterpret_cast<const uint8_t*>(bmp.data()), 2)),
              1);
    EXPECT_EQ(filter.IsSupported(u"x", PluginData::Header(reinterpret_cast<const uint8_t*>("BX"), 2)), 0);

    TempFolder folder;
    // This file has 54 + 48 = 102 bytes and the next one 42. Both begin with BM, so the length
    // separates them when the filter is given an open file.
    folder.WriteHost("a.bmp", bmp);
    folder.WriteHost("short.bmp", "BM" + std::string(40, '\0'));
    platform::File file;
    ASSERT_TRUE(file.Open(folder.Win(u"a.bmp"), platform::File::kRead));
    EXPECT_EQ(filter.IsSupported(u"x", PluginData::OpenFile(file)), 1);
    ASSERT_TRUE(file.Open(folder.Win(u"short.bmp"), platform::File::kRead));
    EXPECT_EQ(filter.IsSupported(u"x", PluginData::OpenFile(file)), 0);  // fewer than 60 bytes
}

TEST(BmpFilter, GetPictureFromFileAndMemory) {
    TBmpFilter filter;
    TempFolder folder;
    const std::string bmp = MakeBmp(Rgb24(3, 1));
    // Puts the bitmap behind 128 other bytes. For file input the second argument is the offset
    // where the picture starts; for memory input it is the number of bytes.
    folder.WriteHost("wrapped.bin", std::string(128, 'w') + bmp);
    MemBlock info, bits;
    const std::u16string path = folder.Win(u"wrapped.bin");
    EXPECT_EQ(filter.GetPicture(path.c_str(), 128, kPluginInputFile, info, bits, nullptr, 0), 0);
    // Offset 0 lands on the filler. The blocks filled by the successful call before must be
    // emptied by this failure.
    EXPECT_EQ(filter.GetPicture(path.c_str(), 0, kPluginInputFile, info, bits, nullptr, 0), 2);
    EXPECT_FALSE(info || bits);
    const std::u16string missing = folder.Win(u"missing.bmp");
    EXPECT_EQ(filter.GetPicture(missing.c_str(), 0, kPluginInputFile, info, bits, nullptr, 0), 6);
    EXPECT_EQ(filter.GetPicture(bmp.data(), static_cast<int64_t>(bmp.size()), kPluginInputMemory, info, bits,
                                nullptr, 0),
              0);
    // The same bytes were accepted one call earlier, so the flag value 2 is what gets -1.
    EXPECT_EQ(filter.GetPicture(bmp.data(), static_cast<int64_t>(bmp.size()), 2, info, bits, nullptr, 0), -1);
    EXPECT_EQ(filter.GetPreview(bmp.data(), 10, kPluginInputMemory, info, bits, nullptr, 0), -1);
    EXPECT_EQ(filter.GetPictureInfo(bmp.data(), 10, kPluginInputMemory, nullptr), -1);
    MemBlock listing;
    EXPECT_EQ(filter.GetArchiveInfo(path.c_str(), 0, kPluginInputFile, listing), -1);
}

TEST(BmpFilter, PluginInfoTexts) {
    TBmpFilter bmp;
    TArgbFilter argb;
    char16_t buffer[80];
    EXPECT_EQ(bmp.GetPluginInfo(0, buffer, 80), 0);
    EXPECT_EQ(std::u16string(buffer), u"00IN");
    EXPECT_EQ(bmp.GetPluginInfo(3, buffer, 80), 3);
    EXPECT_EQ(std::u16string(buffer), u"Windows bitmap files(Non Compression)");
    EXPECT_EQ(argb.GetPluginInfo(2, buffer, 80), 2);
    EXPECT_EQ(std::u16string(buffer), u"*.ARGB");
    // There is no text 4, and the answer is 0. Text 0 answers 0 as well, so that value alone does
    // not tell success from failure.
    EXPECT_EQ(argb.GetPluginInfo(4, buffer, 80), 0);
    // Room for three units gives two characters and the terminator, so the text is cut to "DI".
    EXPECT_EQ(bmp.GetPluginInfo(1, buffer, 3), 1);
    EXPECT_EQ(std::u16string(buffer), u"DI");
    EXPECT_EQ(bmp.GetType(), TPluginFilter::kTypePicture);
    EXPECT_EQ(bmp.GetFileName(), u"qvxbmp.spi");
    EXPECT_EQ(argb.GetFileName(), u"qvxargb.spi");
    EXPECT_EQ(bmp.Load(u"anything", u"x.spi"), 1);
}

// ---- raw ARGB ----

TEST(ArgbFilter, DecodesTopDown32BitWithMasks) {
    TArgbFilter filter;
    MemBlock info, bits;
    // Any channel-depth word is accepted.
    ASSERT_EQ(DecodeBytes(filter, MakeArgb(1, 1, "\x11\x22\x33\x44", 0x01020304), info, bits), 0);
    // The 40-byte header followed by three 4-byte colour masks.
    ASSERT_EQ(info->Size(), 52u);
    const fixtures::BitmapHeader h = fixtures::ReadHeader(info->Data());
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, 1);
    EXPECT_EQ(h.height, -1);
    EXPECT_EQ(h.bitCount, 32);
    EXPECT_EQ(h.compression, 3u);
    EXPECT_EQ(h.sizeImage, 4u);
    EXPECT_EQ(LoadLe32(info->Data() + 40), 0x00FF0000u);
    EXPECT_EQ(LoadLe32(info->Data() + 44), 0x0000FF00u);
    EXPECT_EQ(LoadLe32(info->Data() + 48), 0x000000FFu);
    EXPECT_EQ(LoadLe32(bits->Data()), 0x44332211u);  // alpha, red, green, blue
}

TEST(ArgbFilter, RefusesShortDataAndImpossibleSizes) {
    TArgbFilter filter;
    MemBlock info, bits;
    // Two 32-bit pixels need eight bytes, and one is missing.
    EXPECT_EQ(DecodeBytes(filter, MakeArgb(2, 1, std::string(7, 'p')), info, bits), 2);
    EXPECT_EQ(DecodeBytes(filter, MakeArgb(0, 5, ""), info, bits), 2);
    // 65536 x 65536 x 4 overflows 32 bits; nothing may be allocated for it.
    EXPECT_EQ(DecodeBytes(filter, MakeArgb(65536, 65536, std::string(16, 'p')), info, bits), 2);
    EXPECT_EQ(DecodeBytes(filter, MakeArgb(0xFFFFFFFF, 1, std::string(16, 'p')), info, bits), 2);
    EXPECT_EQ(DecodeBytes(filter, "ABGR" + MakeArgb(1, 1, "pppp").substr(4), info, bits), 2);
    EXPECT_FALSE(info || bits);
    {
        // The limit counts pixel bytes and includes its own value: 5 x 4 x 4 = 80 is refused
        // although the data is complete, while 4 x 4 x 4 = 64 passes.
        ScopedMaxPictureBytes limit(64);
        EXPECT_EQ(DecodeBytes(filter, MakeArgb(5, 4, std::string(80, 'p')), info, bits), 2);
        EXPECT_EQ(DecodeBytes(filter, MakeArgb(4, 4, std::string(64, 'p')), info, bits), 0);
    }
}

// The name may be null here, because the four header bytes decide.
TEST(ArgbFilter, IsSupportedByMagic) {
    TArgbFilter filter;
    const std::string argb = MakeArgb(1, 1, "pppp");
    EXPECT_EQ(
        filter.IsSupported(nullptr, PluginData::Header(reinterpret_cast<const uint8_t*>(argb.data()), 4)), 1);
    EXPECT_EQ(filter.IsSupported(nullptr, PluginData::Header(reinterpret_cast<const uint8_t*>("BGRX"), 4)),
              0);
}

}  // namespace

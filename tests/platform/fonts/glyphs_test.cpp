// The glyph service on FreeType and fontconfig. The tests pin the fonts they measure: the IPA
// faces of the Debian packages fonts-ipafont-gothic and fonts-ipafont-mincho, and for the choice of
// a face on machines without them, a fontconfig configuration of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fonts/glyphs.h"
#include "platform/freetype/face_resolver.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::FontRequest;
using platform::GlyphBox;
using platform::GlyphFormat;
using platform::GlyphMatrix;

// Used both as the expected answer of the resolver and as the source of the links that the font
// choice cases make.
constexpr const char* kIpaGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kIpaMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

// Follows symbolic links so that two spellings of one file compare equal. If the path cannot be
// resolved it comes back unchanged, and a failing comparison then still shows it.
std::string Canonical(const std::string& path) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

// The result is null when the request is refused, for example for a height of 100000, or when no
// font is installed at all, so callers check it before use. A positive height is the cell height,
// a negative one the em size.
std::unique_ptr<platform::GlyphFont> MakeFont(std::u16string face, int32_t height, int32_t weight = 400,
                                              bool italic = false) {
    FontRequest request;
    request.face = std::move(face);
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    return platform::CreateGlyphFont(request);
}

// A size of 0 means the glyph has no bitmap; `bits` is then empty. Otherwise `bits` holds exactly
// `size` bytes, laid out in rows of `box.pitch` bytes.
struct Glyph {
    uint32_t size = 0;
    GlyphBox box;
    std::vector<uint8_t> bits;
};

// Works in two steps: GlyphSize gives the byte count and fills the box, then RenderGlyph writes
// into a buffer of just that size. Both calls must agree on the count, or the test fails here.
Glyph Render(platform::GlyphFont& font, char16_t unit, GlyphFormat format, const GlyphMatrix& matrix = {}) {
    Glyph glyph;
    glyph.size = font.GlyphSize(unit, format, matrix, glyph.box);
    if (glyph.size == 0) return glyph;
    // The filler shows up bytes that rendering leaves unwritten: 0xAA is 170, far above the
    // highest gray level of 16, and as mono bits it would light every other padding column.
    glyph.bits.assign(glyph.size, 0xAA);
    EXPECT_EQ(font.RenderGlyph(unit, format, matrix, glyph.box, glyph.bits.data(), glyph.size), glyph.size);
    return glyph;
}

class GlyphsTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so a missing package is reported by
    // name and not as a series of wrong measurements.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kIpaGothicFile)) << "fonts-ipafont-gothic is not installed";
        ASSERT_TRUE(std::filesystem::exists(kIpaMinchoFile)) << "fonts-ipafont-mincho is not installed";
    }
};

TEST_F(GlyphsTest, SystemFacesMapToThePinnedIpaFaces) {
    struct Case {
        std::u16string face;
        const char* family;
    };
    // Full-width, ASCII and lower-case spellings of a name must lead to the same family, and the
    // proportional names to the proportional face. The last row asks for an installed family by
    // its own name.
    const Case cases[] = {
        {u"ＭＳ ゴシック", "IPAGothic"}, {u"MS Gothic", "IPAGothic"},        {u"ms gothic", "IPAGothic"},
        {u"MS UI Gothic", "IPAPGothic"}, {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"MS Shell Dlg", "IPAPGothic"},
        {u"ＭＳ 明朝", "IPAMincho"},     {u"MS Mincho", "IPAMincho"},        {u"IPAGothic", "IPAGothic"},
    };
    for (const Case& c : cases) {
        const platform::FaceInfo info = platform::ResolveFace(c.face);
        EXPECT_EQ(info.family, c.family) << std::string(c.face.begin(), c.face.end());
        EXPECT_FALSE(info.fallback);
    }
    // The family name alone does not prove which file was chosen, so the files are compared too,
    // with links resolved on both sides.
    EXPECT_EQ(Canonical(platform::ResolveFace(u"ＭＳ ゴシック").file), Canonical(kIpaGothicFile));
    EXPECT_EQ(Canonical(platform::ResolveFace(u"ＭＳ 明朝").file), Canonical(kIpaMinchoFile));
}

TEST_F(GlyphsTest, MissingFaceFallsBackToTheDefaultFace) {
    // An empty name is handled like an unknown one: the caller gets a usable font and learns from
    // `fallback` that it is not the one asked for.
    for (std::u16string face : {std::u16string(u"No Such Face At All"), std::u16string()}) {
        auto font = MakeFont(face, 24);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->Face().fallback);
        EXPECT_EQ(font->Face().family, "IPAGothic");
        EXPECT_GT(Render(*font, u'あ', GlyphFormat::Gray).size, 0u);
    }
}

TEST_F(GlyphsTest, CellHeightIsTheAskedHeight) {
    // The odd height 25 is there for rounding: ascent and descent are whole numbers and must still
    // add up to exactly 25, with the ascent between 13 and 24.
    for (int32_t height : {12, 16, 24, 25, 40}) {
        auto font = MakeFont(u"ＭＳ ゴシック", height);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->Metrics().height, height);
        EXPECT_EQ(font->Metrics().ascent + font->Metrics().descent, height);
        EXPECT_GT(font->Metrics().ascent, height / 2);
        EXPECT_LT(font->Metrics().ascent, height);
    }
    // A negative height is the em size; the cell around it is taller.
    auto em = MakeFont(u"ＭＳ ゴシック", -24);
    ASSERT_NE(em, nullptr);
    // Only a lower bound is checked, since how far the cell exceeds the em depends on the face.
    EXPECT_GE(em->Metrics().height, 24);
    // Zero asks for the default height; absurd heights are refused.
    EXPECT_EQ(MakeFont(u"ＭＳ ゴシック", 0)->Metrics().height, 16);
    // The limit applies to both signs, to cell heights as well as em sizes, and the refusal is a
    // null font.
    EXPECT_EQ(MakeFont(u"ＭＳ ゴシック", 100000), nullptr);
    EXPECT_EQ(MakeFont(u"ＭＳ ゴシック", -100000), nullptr);
}

TEST_F(GlyphsTest, GrayGlyphsHaveLevelsUpTo16InRowsPaddedToFour) {
    auto font = MakeFont(u"ＭＳ ゴシック", 24);
    ASSERT_NE(font, nullptr);
    for (char16_t unit : {u'A', u'g', u'i', u'W', u'あ', u'漢', u'■'}) {
        const Glyph glyph = Render(*font, unit, GlyphFormat::Gray);
        ASSERT_GT(glyph.size, 0u);
        const GlyphBox& box = glyph.box;
        // Rounds the width up to a multiple of four, one byte per pixel: a width of 12 keeps a
        // pitch of 12, a width of 13 gets 16.
        EXPECT_EQ(box.pitch, (box.width + 3) / 4 * 4);
        EXPECT_EQ(glyph.size, static_cast<uint32_t>(box.pitch * box.height));
        uint8_t top = 0;
        for (int32_t y = 0; y < box.height; ++y) {
            // Runs to the pitch and not to the width, so that the padding bytes are looked at as
            // well.
            for (int32_t x = 0; x < box.pitch; ++x) {
                const uint8_t level = glyph.bits[y * box.pitch + x];
                EXPECT_LE(level, 16);
                if (x >= box.width) {
                    EXPECT_EQ(level, 0) << "padding";
                }
                // Remembers the highest level of the glyph; the range check above would also pass
                // for a bitmap that is all zero.
                top = std::max(top, level);
            }
        }
        EXPECT_EQ(top, 16) << "a solid stroke is fully covered";
        // The glyph sits on the baseline inside the cell.
        EXPECT_LE(box.originY, font->Metrics().ascent);
        // `originY` is the height of the top row above the baseline, so subtracting the box height
        // gives the bottom edge. With a descent of 4, it may reach -5, as one pixel is allowed for
        // rounding.
        EXPECT_GE(box.originY - box.height, -font->Metrics().descent - 1);
    }
}

TEST_F(GlyphsTest, MonoGlyphsAreMostSignificantBitFirstInRowsPaddedToFour) {
    auto font = MakeFont(u"ＭＳ ゴシック", 24);
    ASSERT_NE(font, nullptr);
    for (char16_t unit : {u'L', u'H', u'あ'}) {
        const Glyph glyph = Render(*font, unit, GlyphFormat::Mono);
        ASSERT_GT(glyph.size, 0u);
        const GlyphBox& box = glyph.box;
        // One bit per pixel, in whole groups of 32 bits: a width of 32 needs 4 bytes a row, a
        // width of 33 needs 8.
        EXPECT_EQ(box.pitch, (box.width + 31) / 32 * 4);
        EXPECT_EQ(glyph.size, static_cast<uint32_t>(box.pitch * box.height));
        // The leftmost pixel is the top bit of its byte. Column 10, for instance, is in byte 1
        // under the mask 0x80 >> 2, which is 0x20.
        auto lit = [&](int32_t x, int32_t y) {
            return (glyph.bits[y * box.pitch + x / 8] & (0x80 >> (x % 8))) != 0;
        };
        bool firstColumn = false;
        bool lastColumn = false;
        for (int32_t y = 0; y < box.height; ++y) {
            firstColumn |= lit(0, y);
            lastColumn |= lit(box.width - 1, y);
            // The pitch counts bytes and x counts pixels, hence the factor of eight.
            for (int32_t x = box.width; x < box.pitch * 8; ++x) EXPECT_FALSE(lit(x, y)) << "padding";
        }
        // The black box is tight, so its first and last columns carry ink.
        EXPECT_TRUE(firstColumn);
        EXPECT_TRUE(lastColumn);
    }
}

TEST_F(GlyphsTest, EmptyGlyphsHaveSizeZero) {
    auto font = MakeFont(u"ＭＳ ゴシック", 24);
    ASSERT_NE(font, nullptr);
    for (GlyphFormat format : {GlyphFormat::Gray, GlyphFormat::Mono}) {
        GlyphBox box;
        EXPECT_EQ(font->GlyphSize(u' ', format, {}, box), 0u);
        // The full-width space is as empty as the ASCII one, in both formats.
        EXPECT_EQ(font->GlyphSize(u'\u3000', format, {}, box), 0u);
        uint8_t buffer[16];
        // Rendering an empty glyph also returns 0, so a return of 0 alone does not tell an empty
        // glyph from a buffer that is too small; GlyphSize does.
        EXPECT_EQ(font->RenderGlyph(u' ', format, {}, box, buffer, sizeof buffer), 0u);
    }
    // Lone surrogates and a too small buffer neither crash nor write.
    GlyphBox box;
    // The result is left unchecked, because a face may or may not have a replacement glyph to show
    // for half of a surrogate pair.
    font->GlyphSize(u'\xD800', GlyphFormat::Gray, {}, box);
    std::vector<uint8_t> small(4, 0x55);
    EXPECT_EQ(font->RenderGlyph(u'あ', GlyphFormat::Gray, {}, box, small.data(), 4), 0u);
    EXPECT_EQ(small, std::vector<uint8_t>(4, 0x55));
}

TEST_F(GlyphsTest, BoldAndItalicAreSynthesised) {
    auto regular = MakeFont(u"ＭＳ ゴシック", 24);
    auto bold = MakeFont(u"ＭＳ ゴシック", 24, 700);
    auto italic = MakeFont(u"ＭＳ ゴシック", 24, 400, true);
    ASSERT_TRUE(regular && bold && italic);
    // Emboldening must not change the cell, or lines of bold and regular text would no longer have
    // the same height.
    EXPECT_EQ(bold->Metrics().height, 24);
    for (char16_t unit : {u'I', u'l', u'あ'}) {
        const Glyph plain = Render(*regular, unit, GlyphFormat::Gray);
        const Glyph heavy = Render(*bold, unit, GlyphFormat::Gray);
        const Glyph slanted = Render(*italic, unit, GlyphFormat::Gray);
        // Each glyph is compared with its own regular form: bold adds at least one pixel column,
        // and the slant widens the box because the top moves against the bottom.
        EXPECT_GE(heavy.box.width, plain.box.width + 1);
        EXPECT_GT(slanted.box.width, plain.box.width);
    }
}

TEST_F(GlyphsTest, MatrixRotatesTheGlyph) {
    auto font = MakeFont(u"ＭＳ ゴシック", 24);
    ASSERT_NE(font, nullptr);
    const Glyph flat = Render(*font, u'一', GlyphFormat::Gray);
    // Matrix entries are 16.16 fixed point, so 0x10000 is 1.0. With zeros on the diagonal, x and y
    // change places, which is a quarter turn without scaling.
    const Glyph turned = Render(*font, u'一', GlyphFormat::Gray, GlyphMatrix{0, 0x10000, -0x10000, 0});
    ASSERT_GT(flat.size, 0u);
    ASSERT_GT(turned.size, 0u);
    EXPECT_GT(flat.box.width, flat.box.height);
    EXPECT_GT(turned.box.height, turned.box.width);
    // The long side of the stroke becomes its height; one pixel of difference is allowed because
    // the outline meets the pixel grid differently after the turn.
    EXPECT_NEAR(turned.box.height, flat.box.width, 1);
    // A matrix that blows the glyph up beyond any use is refused, not allocated.
    GlyphBox box;
    // 0x7FFFFFFF is a scale of almost 32768, which would make a glyph 20 pixels wide about 655000
    // pixels wide. The refusal is reported as size 0, like an empty glyph.
    EXPECT_EQ(font->GlyphSize(u'一', GlyphFormat::Gray, GlyphMatrix{0x7FFFFFFF, 0, 0, 0x7FFFFFFF}, box), 0u);
}

// ---- machines without the IPA faces ----------------------------------------------------------------

constexpr const char* kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Compared with the end of the output only, so the text in front of the colon is not pinned.
constexpr const char* kMissingJapaneseLine =
    ": no installed font has the Japanese characters the game shows; install fonts-ipafont-gothic and "
    "fonts-ipafont-mincho\n";

// Each case gives fontconfig a configuration of its own that lists one folder of chosen fonts, so
// that the answers do not depend on the fonts of the machine.
class FontChoiceTest : public GlyphsTest {
  protected:
    void SetUp() override {
        GlyphsTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(kDejaVuSansFile)) << "fonts-dejavu-core is not installed";
        ASSERT_FALSE(folder_.Host().empty());
    }
    void TearDown() override {
        // The variable goes first and the remembered faces second, so that the next lookup starts
        // from the machine's own configuration and not from this case's folder.
        unsetenv("FONTCONFIG_FILE");
        platform::fonts::ForgetFaces();
    }

    // Links the font files into a folder of the case's own and points fontconfig at it. With
    // `renameGothic`, IPA Gothic is scanned under the family "Kirra Gothic": a Japanese font other
    // than the IPA faces, as Noto Sans CJK or VL Gothic would be.
    void UseFonts(const std::string& name, const std::vector<std::string>& files, bool renameGothic) {
        const std::string fonts = folder_.Host(name + "/fonts");
        std::filesystem::create_directories(fonts);
        for (const std::string& file : files) {
            // The link keeps the file's own name, which the test later compares with the name of
            // the resolved file.
            std::filesystem::create_symlink(file,
                                            fonts + "/" + std::filesystem::path(file).filename().string());
        }
        // Each case has its own cache folder too: fontconfig stores scan results there, and the
        // renamed family of one case must not turn up in another.
        std::string config =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig>\n<dir>" +
            fonts + "</dir>\n<cachedir>" + folder_.Host(name + "/cache") + "</cachedir>\n";
        // The rule acts while fonts are scanned, so IPAGothic is then not listed under its own
        // name and cannot be matched by it.
        if (renameGothic) {
            config +=
                "<match target=\"scan\"><test name=\"family\"><string>IPAGothic</string></test>"
                "<edit name=\"family\" mode=\"assign_replace\"><string>Kirra "
                "Gothic</string></edit></match>\n";
        }
        config += "</fontconfig>\n";
        folder_.WriteHost(name + "/fonts.conf", config);
        // The last argument lets a later case replace the value of an earlier one. The faces are
        // forgotten only after this, so the next lookup reads the new configuration.
        setenv("FONTCONFIG_FILE", folder_.Host(name + "/fonts.conf").c_str(), 1);
        platform::fonts::ForgetFaces();
    }

    TempFolder folder_;
};

TEST_F(FontChoiceTest, AnotherJapaneseFontStandsInAndWithoutOneALineNamesThePackages) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool renameGothic;
        const char* gothicFamily;  // what "ＭＳ ゴシック" resolves to; empty: nothing at all
        const char* minchoFamily;  // and "ＭＳ 明朝"
        const char* file;          // the file of the Gothic face
        bool fallback;
        bool line;  // the line naming the font packages
    };
    const Case cases[] = {
        {"no fonts", {}, false, "", "", "", true, true},
        {"DejaVu only", {kDejaVuSansFile}, false, "DejaVu Sans", "DejaVu Sans", "DejaVuSans.ttf", true, true},
        {"another Japanese font",
         {kDejaVuSansFile, kIpaGothicFile},
         true,
         "Kirra Gothic",
         "Kirra Gothic",
         "ipag.ttf",
         true,
         false},
        {"the IPA faces",
         {kDejaVuSansFile, kIpaGothicFile, kIpaMinchoFile},
         false,
         "IPAGothic",
         "IPAMincho",
         "ipag.ttf",
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFonts(c.name, c.files, c.renameGothic);
        // Capturing starts after the fonts are set up and spans both lookups and the font
        // creation, which together may print the line just once.
        testing::internal::CaptureStderr();
        const platform::FaceInfo gothic = platform::ResolveFace(u"ＭＳ ゴシック");
        const platform::FaceInfo mincho = platform::ResolveFace(u"ＭＳ 明朝");
        auto font = MakeFont(u"ＭＳ ゴシック", 24);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gothic.family, c.gothicFamily);
        EXPECT_EQ(mincho.family, c.minchoFamily);
        EXPECT_EQ(std::filesystem::path(gothic.file).filename().string(), c.file);
        // Without any font the family is empty and no font can be made, so the `fallback` column
        // of that row is not compared.
        if (gothic.family.empty()) {
            EXPECT_EQ(font, nullptr);
        } else {
            EXPECT_EQ(gothic.fallback, c.fallback);
            ASSERT_NE(font, nullptr);
            // This holds for the DejaVu row as well: a character the face lacks still yields a
            // bitmap.
            EXPECT_GT(Render(*font, u'あ', GlyphFormat::Gray).size, 0u);
        }
        // One line for the whole run, however many fonts are asked for.
        if (c.line) {
            EXPECT_TRUE(said.ends_with(kMissingJapaneseLine)) << said;
            // The check of the ending would also accept the line printed several times; counting
            // line ends rules that out.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

}  // namespace

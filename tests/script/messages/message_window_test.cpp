#include "script/messages/message_window.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "tests/support/picture_fixtures.h"

namespace {

using namespace std::literals;

// A document manager stand-in: the show and half-width-space flags and a backlog.
class TestHost : public TDocHost {
  public:
    bool AreWindowsShown() const override { return shown; }
    bool IsHalfWidthSpace() const override { return halfWidthSpace; }
    gDocFrame* LogFrame() const override { return log; }
    void SetTextInterval(int32_t n) override { interval = n; }

    bool shown = true;
    bool halfWidthSpace = false;
    gDocFrame* log = nullptr;
    int32_t interval = -1;
};

// A manager with two symbols: a 4 x 4 picture for "★" and none for "☆".
class SymbolHost : public TDocHost {
  public:
    SymbolHost() { star.CreateFilled(4, 4, 255); }
    bool FindSymbol(char16_t ch, MaskPicture*& image) const override {
        image = ch == u'★' ? const_cast<MaskPicture*>(&star) : nullptr;
        return ch == u'★' || ch == u'☆';
    }
    MaskPicture star;
};

// A frame that takes the mirrored writers, as the backlog does while recording.
class RecordingFrame : public gDocFrame {
  public:
    RecordingFrame() : gDocFrame(0) {}
    bool IsRecording() const override { return recording; }
    bool recording = true;
};

// The default message area of window 0 on a 640 x 480 screen.
const TRect kArea = TRect::FromEdges(24, 320, 600, 456);

class MessageWindowTest : public ::testing::Test {
  protected:
    MessageWindowTest() : window(0) { window.Reset(); }

    void SetArea() { window.SetArea(kArea); }

    gDocFrame window;
};

std::vector<uint32_t> PixelsOf(const TBitmap32& bitmap) {
    return std::vector<uint32_t>(bitmap.Pixels(), bitmap.Pixels() + bitmap.Width() * bitmap.Height());
}

bool AnyPixel(const TBitmap32& bitmap) {
    for (uint32_t p : PixelsOf(bitmap))
        if (p != 0) return true;
    return false;
}

TEST_F(MessageWindowTest, AnEscapeSplitOverTwoAppendsWaitsAtItsBackslash) {
    SetArea();
    window.AppendText(u"AB\\");
    EXPECT_EQ(window.DocNum, 2);
    EXPECT_EQ(window.LastPos, 4);  // bytes: the backslash is not rendered yet
    EXPECT_EQ(window.X, 24);
    EXPECT_EQ(window.Y, 9);

    window.AppendText(u"nC");
    EXPECT_EQ(window.DocNum, 3);
    EXPECT_EQ(window.LastPos, 10);
    EXPECT_EQ(window.X, 12);  // C after the break, at the start of the next line
    EXPECT_EQ(window.Y, 9 + 33);
}

TEST_F(MessageWindowTest, EscapeForms) {
    struct Case {
        std::u16string_view markup;
        int32_t characters;
        int32_t x;
        int32_t y;
    } cases[] = {
        {u"\\x5", 1, 12, 9},         // not a position form: the escape goes, "5" is put
        {u"\\x(5)", 0, 5, 9},        // a decimal position
        {u"\\x:\x0007"sv, 0, 7, 9},  // a raw unit
        {u"\\y(-4)", 0, 0, -4},
        {u"\\z", 0, 0, 9},           // unknown: nothing
        {u"\\\\\\\"\\'", 3, 36, 9},  // the three quoting escapes are characters
        {u"a\nb", 2, 12, 42},        // a line feed unit breaks the line
        {u"\\b\\B\\i\\I\\u\\U\\l\\L\\p", 0, 0, 9},
    };
    for (const Case& c : cases) {
        gDocFrame frame(0);
        frame.Reset();
        frame.SetArea(kArea);
        frame.AppendText(c.markup);
        const std::string what(c.markup.begin(), c.markup.end());  // low bytes, enough to tell them apart
        EXPECT_EQ(frame.DocNum, c.characters) << what;
        EXPECT_EQ(frame.X, c.x) << what;
        EXPECT_EQ(frame.Y, c.y) << what;
        EXPECT_EQ(static_cast<size_t>(frame.LastPos), c.markup.size() * 2) << what;
    }
}

TEST_F(MessageWindowTest, ColoursAreReadAsBlueGreenRed) {
    struct Case {
        std::u16string_view markup;
        uint32_t colour;
        uint32_t shadow;
    } cases[] = {
        {u"\\c(0000FF)", 0xFFFF0000, 0x00070707},  // red
        {u"\\c(FF0000)", 0xFF0000FF, 0x00070707},  // blue
        {u"\\c(0x00FF00)", 0xFF00FF00, 0x00070707},      {u"\\k(102030)", 0xFFFFFFFF, 0xFF302010},
        {u"\\c:\x00FF\x0000"sv, 0xFFFF0000, 0x00070707},  // two raw units, low first
        {u"\\c\x0000\x00FF"sv, 0xFF0000FF, 0x00070707},
    };
    for (const Case& c : cases) {
        gDocFrame frame(0);
        frame.Reset();
        frame.AppendText(c.markup);
        EXPECT_EQ(frame.Color, c.colour) << std::hex << c.colour;
        EXPECT_EQ(frame.BkCol, c.shadow) << std::hex << c.shadow;
    }
    window.WriteColor(0x112233);
    EXPECT_EQ(window.Color, 0xFF112233u);
    window.WriteShadowColor(0x445566);
    EXPECT_EQ(window.BkCol, 0xFF445566u);
}

TEST_F(MessageWindowTest, RubySegmentsWaitForTheNextCharacters) {
    struct Case {
        const char16_t* markup;
        std::vector<std::u16string> queue;
    } cases[] = {
        {u"\\r(かん-じ)", {u"かん", u"じ"}},
        {u"\\r(-x)", {u"", u"x"}},
        {u"\\r()", {}},
        {u"\\r(a\\-b)", {u"a\\", u"b"}},  // no escaping inside: the backslash is a ruby character
    };
    for (const Case& c : cases) {
        gDocFrame frame(0);
        frame.Reset();
        frame.AppendText(c.markup);
        EXPECT_EQ(std::vector<std::u16string>(frame.RubyQueue().begin(), frame.RubyQueue().end()), c.queue);
    }
    SetArea();
    window.AppendText(u"\\r(かん-じ)");
    ASSERT_EQ(window.RubyQueue().size(), 2u);
    window.AppendText(u"漢");
    ASSERT_EQ(window.RubyQueue().size(), 1u);
    EXPECT_EQ(window.RubyQueue().front(), u"じ");
    window.AppendText(u"字");
    EXPECT_TRUE(window.RubyQueue().empty());
    // The ruby is drawn above the line, in the room the default Y leaves.
    const TBitmap32& surface = *window.Surface();
    bool inRubyRow = false;
    for (int32_t y = 0; y < 9 && !inRubyRow; ++y)
        for (int32_t x = 0; x < 48; ++x)
            if (*surface.PixelPtr(x, y) != 0) inRubyRow = true;
    EXPECT_TRUE(inRubyRow);
}

TEST_F(MessageWindowTest, SymbolsAreDrawnFromTheirPictures) {
    SymbolHost host;
    window.SetHost(&host);
    SetArea();
    // No shadow, outline on, red text with a blue outline.
    window.AppendText(u"\\A\\g\\c(0000FF)\\k(FF0000)\\x(10)\\y(10)☆");
    EXPECT_FALSE(AnyPixel(*window.Surface()));  // a symbol without a picture draws nothing
    EXPECT_EQ(window.X, 34);                    // but advances
    window.AppendText(u"\\x(10)★");
    const TBitmap32& surface = *window.Surface();
    auto rgb = [&](int32_t x, int32_t y) { return *surface.PixelPtr(x, y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(10, 10), 0xFF0000u);
    EXPECT_EQ(rgb(13, 13), 0xFF0000u);
    // The outline: once on each side.
    EXPECT_EQ(rgb(9, 11), 0x0000FFu);
    EXPECT_EQ(rgb(14, 11), 0x0000FFu);
    EXPECT_EQ(rgb(11, 9), 0x0000FFu);
    EXPECT_EQ(rgb(11, 14), 0x0000FFu);
    EXPECT_EQ(*surface.PixelPtr(9, 9), 0u);  // not diagonally
    EXPECT_EQ(*surface.PixelPtr(15, 15), 0u);
}

TEST_F(MessageWindowTest, AnEmptyAreaRendersWithoutDrawing) {
    window.AppendText(u"あいう\\nえ");
    EXPECT_EQ(window.Surface(), nullptr);
    EXPECT_EQ(window.DocNum, 4);
    EXPECT_GT(window.Y, 9);  // every character wrapped on a width of 0
}

TEST_F(MessageWindowTest, TextIsDrawnIntoTheSurfaceAndInvalidates) {
    SetArea();
    ASSERT_NE(window.Surface(), nullptr);
    EXPECT_EQ(window.Surface()->Width(), 576);
    EXPECT_EQ(window.Surface()->Height(), 136);
    EXPECT_FALSE(AnyPixel(*window.Surface()));
    window.ClearRedraw();
    window.AppendText(u"あ");
    EXPECT_TRUE(AnyPixel(*window.Surface()));
    EXPECT_TRUE(window.NeedsRedraw());
    window.ClearText();
    EXPECT_FALSE(AnyPixel(*window.Surface()));
    EXPECT_EQ(window.DocText(), u"");
    EXPECT_EQ(window.DocNum, 0);
    EXPECT_EQ(window.X, 0);
}

// The line step is LH * FontSize / 100 as it stands: 0 keeps lines on one row, a negative one
// makes them climb, for explicit breaks and automatic wraps alike. (Size 24, Y starts at 9.)
TEST_F(MessageWindowTest, LineStepsOfZeroOrLessMoveThePenByTheFormula) {
    struct Case {
        int32_t lineHeight;
        int32_t step;
    } cases[] = {{140, 33}, {0, 0}, {-50, -12}, {-100, -24}};
    for (const Case& c : cases) {
        gDocFrame frame(0);
        frame.Reset();
        frame.SetArea(kArea);
        frame.WriteLineHeight(c.lineHeight);
        frame.AppendText(u"あ\n");
        EXPECT_EQ(frame.X, 0) << c.lineHeight;
        EXPECT_EQ(frame.Y, 9 + c.step) << c.lineHeight;
        // 576 pixels are 24 cells: the 22nd character leaves two and wraps the line.
        frame.AppendText(std::u16string(22, u'い'));
        EXPECT_EQ(frame.X, 0) << c.lineHeight;
        EXPECT_EQ(frame.Y, 9 + 2 * c.step) << c.lineHeight;
    }
}

TEST_F(MessageWindowTest, StepsBelowOneAreTakenAsOneAndHugeOnesSaturate) {
    SetArea();
    window.WritePitch(0);
    window.AppendText(u"ああ");
    EXPECT_EQ(window.X, 2);
    window.WriteSize(0);
    window.AppendText(u"い");
    EXPECT_EQ(window.X, 3);
    window.WriteLineHeight(0);
    window.NewLine();
    window.NewLine();
    EXPECT_EQ(window.LS, 0);
    EXPECT_EQ(window.FontSize, 0);
    // Sizes from markup are 16-bit: a negative one draws nothing and divides by nothing.
    window.AppendText(u"\\s:\xFFF0\\w\xFF00う");
    EXPECT_EQ(window.FontSize, -16);
    EXPECT_EQ(window.DocNum, 4);

    // Steps of ten million pixels: the pen saturates instead of overflowing.
    window.AppendText(u"\\s:\x7FFF\\h\x7FFF" + std::u16string(400, u'\n') + u"ええ");
    EXPECT_EQ(window.Y, INT32_MAX);
    EXPECT_EQ(window.DocNum, 6);
}

TEST_F(MessageWindowTest, OnlyDepthsOfTheScreenLayersRegister) {
    SetArea();
    window.SetBlend(255);
    TLayerContainer layers;
    layers.SetSizeAndLayers(640, 480, 256);
    struct Case {
        int32_t depth;
        bool registered;
    } cases[] = {{200, true}, {0, true}, {255, true}, {256, false}, {-1, false}, {100000, false}};
    for (const Case& c : cases) {
        layers.ClearAll();
        window.Depth = c.depth;
        window.RegisterDraw(layers);
        size_t total = 0;
        for (const auto& layer : layers.GetLayers()) total += layer.size();
        EXPECT_EQ(total, c.registered ? 1u : 0u) << c.depth;
        if (c.registered) {
            EXPECT_EQ(layers.GetLayer(c.depth)->size(), 1u);
        }
    }
}

TEST_F(MessageWindowTest, HiddenWindowsDrawWithOpacityZero) {
    TestHost host;
    window.SetHost(&host);
    SetArea();
    window.SetBlend(255);
    EXPECT_EQ(window.GetShownBlend(), 255);
    host.shown = false;
    EXPECT_EQ(window.GetShownBlend(), 0);
    EXPECT_EQ(window.Blend, 255);
    TLayerContainer layers;
    layers.SetSizeAndLayers(640, 480, 256);
    window.RegisterDraw(layers);
    EXPECT_EQ(window.Sprite().GetOpacity(), 0u);
}

// Parenthesised text runs to the first ")"; nothing inside it is special.
TEST_F(MessageWindowTest, ParenthesisedTextRunsToTheFirstCloseParenthesis) {
    window.AppendText(u"\\v(voice\\v001)");
    ASSERT_EQ(window.VoiceMarkers().size(), 1u);
    EXPECT_EQ(window.VoiceMarkers()[0].text, u"voice\\v001");
    EXPECT_EQ(window.DocNum, 0);

    window.AppendText(u"\\f(Face\\)b)");
    EXPECT_EQ(window.Font, u"Face\\");
    EXPECT_EQ(window.DocNum, 2) << "what follows the first \")\" is text";
    window.AppendText(u"\\t(「\\)\\T(」)");
    EXPECT_EQ(window.IndentHead, u"「\\");
    EXPECT_EQ(window.IndentTail, u"」");
}

// An escape whose ")" has not come yet stays unrendered, however many appends it takes; the
// document keeps exactly what was appended.
TEST_F(MessageWindowTest, AnUnclosedEscapeWaitsForItsCloseParenthesis) {
    window.AppendText(u"A\\f(Gothic");
    EXPECT_EQ(window.DocNum, 1);
    EXPECT_EQ(window.LastPos, 2);
    for (int i = 0; i < 3; ++i) window.AppendText(u"ab");
    EXPECT_EQ(window.DocNum, 1);
    EXPECT_EQ(window.LastPos, 2);
    EXPECT_EQ(window.Font, u"");
    EXPECT_EQ(window.DocText(), u"A\\f(Gothicababab");

    window.AppendText(u")x");
    EXPECT_EQ(window.Font, u"Gothicababab");
    EXPECT_EQ(window.DocNum, 2);
    EXPECT_EQ(static_cast<size_t>(window.LastPos), window.DocText().size() * 2);
    const int32_t x = window.X;
    window.Rebuild();
    EXPECT_EQ(window.X, x);
    EXPECT_EQ(window.Font, u"Gothicababab");

    // Numbers in parentheses wait the same way; a document saved while one is open goes on
    // waiting after the load.
    gDocFrame frame(0);
    frame.Reset();
    frame.AppendText(u"A\\x(12");
    frame.AppendText(u"3");
    EXPECT_EQ(frame.LastPos, 2);
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        frame.Serialize(out);
    }
    stream.Seek(0, kSeekBegin);
    gDocFrame loaded(0);
    loaded.Reset();
    TStateArchive in(&stream, false, false);
    loaded.Serialize(in);
    loaded.AppendText(u"4");
    EXPECT_EQ(loaded.LastPos, 2);
    loaded.AppendText(u")");
    EXPECT_EQ(loaded.X, 1234);
}

// The writers put their text between the parentheses as it is; a ")" of theirs, which the markup
// cannot hold there, is dropped.
TEST_F(MessageWindowTest, WritersKeepTheirTextAndDropCloseParentheses) {
    TestHost host;
    window.SetHost(&host);
    window.WriteVoice(u"voice\\v001");
    EXPECT_EQ(window.DocText(), u"\\v(voice\\v001)");
    ASSERT_EQ(window.VoiceMarkers().size(), 1u);
    EXPECT_EQ(window.VoiceMarkers()[0].text, u"voice\\v001");

    window.ClearText();
    window.WriteFont(u"Face)\\x");
    window.WriteVoice(u"v)1\\");
    window.WriteIndentHead(u"「)");
    window.WriteRuby(u"a)-b");
    EXPECT_EQ(window.DocText(), u"\\f(Face\\x)\\v(v1\\)\\t(「)\\r(a-b)");
    EXPECT_EQ(window.Font, u"Face\\x");
    ASSERT_EQ(window.VoiceMarkers().size(), 1u);
    EXPECT_EQ(window.VoiceMarkers()[0].text, u"v1\\");
    EXPECT_EQ(window.IndentHead, u"「");
    EXPECT_EQ(std::vector<std::u16string>(window.RubyQueue().begin(), window.RubyQueue().end()),
              (std::vector<std::u16string>{u"a", u"b"}));
    window.AppendText(u"AB");
    EXPECT_EQ(window.DocNum, 2);  // nothing of the names leaked out as text
    window.AppendText(u"\\m(40)");
    EXPECT_EQ(host.interval, 40);
}

// A document stops growing at its ceiling: an append that would pass it is dropped whole.
TEST_F(MessageWindowTest, AnAppendPastTheDocumentCeilingIsDropped) {
    EXPECT_EQ(window.DocCeiling(), 32u << 20);
    window.SetDocCeiling(20);
    window.AppendText(u"0123456789");
    window.AppendText(u"a");
    window.WriteBold(true);
    EXPECT_EQ(window.DocText(), u"0123456789");
    EXPECT_EQ(window.DocNum, 10);
    EXPECT_EQ(window.FontAttr & gDocAttr::kBold, 0u);
    window.ClearText();
    window.AppendText(u"b");
    EXPECT_EQ(window.DocText(), u"b");
}

TEST_F(MessageWindowTest, WritersMirrorIntoARecordingBacklog) {
    TestHost host;
    RecordingFrame log;
    log.Reset();
    log.RecLog = false;
    host.log = &log;
    window.SetHost(&host);
    log.SetHost(&host);

    window.AppendText(u"あ");
    window.WriteBold(true);
    window.WriteX(30);
    window.WriteColor(0xFF0000);
    window.WriteRuby(u"る");
    window.NewLine();
    EXPECT_EQ(log.DocText(), window.DocText());
    EXPECT_EQ(log.DocNum, 1);

    window.RecLog = false;
    window.AppendText(u"い");
    log.recording = true;
    EXPECT_EQ(log.DocNum, 1);
    window.RecLog = true;
    log.recording = false;
    window.AppendText(u"う");
    EXPECT_EQ(log.DocNum, 1);
    EXPECT_EQ(window.DocNum, 3);
}

TEST_F(MessageWindowTest, ModifiedAndVisibleBits) {
    EXPECT_FALSE(window.IsModified());
    window.SetBlend(255);
    EXPECT_FALSE(window.IsModified());  // Blend is not part of the test
    window.Depth = 10;
    EXPECT_TRUE(window.IsModified());
    window.Reset();
    window.SetVisibleBits(0x2);
    EXPECT_EQ(window.VisibleMode, 0x23);
    window.VisibleMode = 0x40;
    window.SetVisibleBits(0x7);
    EXPECT_EQ(window.VisibleMode, 0x47);
}

// ---- save and load ----

void Save(gDocFrame& frame, TMemoryStream& stream) {
    TStateArchive archive(&stream, true, false);
    frame.Serialize(archive);
}

void Load(gDocFrame& frame, TMemoryStream& stream) {
    stream.Seek(0, 0);
    TStateArchive archive(&stream, false, false);
    frame.Serialize(archive);
}

TEST_F(MessageWindowTest, SavedAndLoadedWindowShowsTheSamePixelsAndKeepsItsAttributes) {
    SetArea();
    window.SetBlend(200);
    window.AppendText(u"\\c(00FFFF)黄色\\r(き)木\\b\\g太い縁");
    window.WriteSize(30);
    window.AppendText(u"大");
    TMemoryStream stream;
    Save(window, stream);

    gDocFrame loaded(0);
    loaded.Reset();
    Load(loaded, stream);
    ASSERT_NE(loaded.Surface(), nullptr);
    EXPECT_EQ(PixelsOf(*loaded.Surface()), PixelsOf(*window.Surface()));
    EXPECT_EQ(loaded.Blend, 200);
    EXPECT_EQ(loaded.LastPos, window.LastPos);
    EXPECT_EQ(loaded.DocNum, window.DocNum);
    EXPECT_EQ(loaded.X, window.X);
    EXPECT_EQ(loaded.Y, window.Y);
    EXPECT_EQ(loaded.FontSize, 30);
    EXPECT_EQ(loaded.Color, 0xFFFFFF00u);
    EXPECT_EQ(loaded.FontAttr, window.FontAttr);

    // Text after the load continues with the attributes in force at saving.
    window.AppendText(u"続きAB");
    loaded.AppendText(u"続きAB");
    EXPECT_EQ(PixelsOf(*loaded.Surface()), PixelsOf(*window.Surface()));
}

TEST_F(MessageWindowTest, AnUnchangedWindowSavesOnlyItsHeader) {
    TMemoryStream stream;
    Save(window, stream);
    gDocFrame loaded(0);
    loaded.Reset();
    Load(loaded, stream);
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_TRUE(loaded.RecLog);
}

TEST_F(MessageWindowTest, ABrokenSaveFailsCleanly) {
    SetArea();
    window.AppendText(u"あいう");
    TMemoryStream stream;
    Save(window, stream);
    // Cut the data short inside the document.
    ASSERT_GT(stream.Size(), 40u);
    const uint32_t kept = stream.Size() - 20;
    TMemoryStream cut(stream.GetBuffer(), kept);
    gDocFrame loaded(0);
    loaded.Reset();
    EXPECT_THROW(Load(loaded, cut), TError);
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(loaded.DocText(), u"");
}

// ---- golden image ----

std::string GoldenPath() {
    return std::string(TESSALY_SOURCE_DIR) + "/tests/script/messages/golden/message_window_golden.png";
}

// The canvas as an 8-bit RGB PNG.
std::string EncodeRgb(const TBitmap32& canvas) {
    fixtures::PngSpec spec;
    spec.width = static_cast<uint32_t>(canvas.Width());
    spec.height = static_cast<uint32_t>(canvas.Height());
    for (int32_t y = 0; y < canvas.Height(); ++y) {
        std::vector<uint8_t> row;
        for (int32_t x = 0; x < canvas.Width(); ++x) {
            const uint32_t p = *canvas.PixelPtr(x, y);
            row.push_back(static_cast<uint8_t>(p >> 16));
            row.push_back(static_cast<uint8_t>(p >> 8));
            row.push_back(static_cast<uint8_t>(p));
        }
        spec.rows.push_back(std::move(row));
    }
    return fixtures::MakePng(spec);
}

// A PNG file's pixels as opaque 0xFFRRGGBB; empty when it cannot be read.
std::vector<uint32_t> DecodeRgb(const std::string& data, int32_t& width, int32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.push_back(0xFF000000u | rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return out;
}

TEST(MessageWindowGolden, FixedMarkupMatchesTheCheckedInImage) {
    gDocFrame window(0);
    window.Reset();
    window.SetArea(kArea);
    window.SetBlend(255);
    window.WriteLineHeight(180);
    window.WriteY(12);
    window.AppendText(u"\\r(かん-じ)漢字の\\r(ふり-が-な)振仮名とLatin text, 123.\\n");
    window.AppendText(u"\\c(0000FF)赤\\c(00FF00)緑\\c(FF0000)青\\c(FFFFFF) \\bBold太字\\B ");
    window.AppendText(u"\\A影なし\\a影あり \\g\\k(FF8000)縁取り\\G\\k(070707)\\n");
    window.AppendText(u"\\s(18)小さな文字で「かぎ括弧」の中、\\s(24)\\iItalic\\I\\c(00FFFF)黄色。");

    TBitmap32 canvas;
    ASSERT_TRUE(canvas.CreateFilled(640, 480, 0xFF203040));
    window.DrawTo(canvas);
    const std::string encoded = EncodeRgb(canvas);

    const char* update = std::getenv("TESSALY_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(GoldenPath(), std::ios::binary) << encoded;
        GTEST_SKIP() << "golden image written to " << GoldenPath();
    }
    std::ifstream file(GoldenPath(), std::ios::binary);
    ASSERT_TRUE(file.good()) << "no golden image; run with TESSALY_UPDATE_GOLDEN=1";
    const std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint32_t> expected = DecodeRgb(golden, width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    int32_t w2 = 0;
    int32_t h2 = 0;
    const std::vector<uint32_t> actual = DecodeRgb(encoded, w2, h2);
    ASSERT_EQ(actual.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < actual.size(); ++i) differing += actual[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    // The window drew something, inside its area only.
    size_t outside = 0;
    size_t inside = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const bool in = x >= kArea.left && x < kArea.right && y >= kArea.top && y < kArea.bottom;
            const bool drawn = actual[static_cast<size_t>(y) * 640 + x] != 0xFF203040u;
            (in ? inside : outside) += drawn;
        }
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(inside, 2000u);
}

}  // namespace

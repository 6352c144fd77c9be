/*
 * Renders a fixture as INI-like text: a file-information section, the textures, then one numbered
 * section per character and per animation. RenderSpdText walks the fixture once and feeds
 * LineWriter, which gathers everything in one string; RenderSpdFile turns that string into bytes.
 * Values are copied as given, without any check, so malformed entries reach the output unchanged.
 */
#include "tools/sprite_data/spd_writer.h"

#include "tests/support/utf16_text.h"

namespace {

std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    // Widening char by char is enough because the text holds only ASCII digits and perhaps a minus
    // sign.
    return std::u16string(digits.begin(), digits.end());
}

// A written count wins even when it disagrees with the list: "5" with two textures stays 5, while
// an empty one gives 2.
std::u16string CountOr(const std::u16string& written, size_t count) {
    return written.empty() ? Decimal(static_cast<int64_t>(count)) : written;
}

class LineWriter {
  public:
    void Line(std::u16string_view text) {
        text_ += text;
        text_ += u"\r\n";
    }
    void Header(std::u16string_view name, int64_t number = -1) {
        std::u16string line = u"[";
        line += name;
        // A negative number means none, so 0 is still written: "Charactor_" with 0 gives
        // "[Charactor_0]", "Texture" alone gives "[Texture]".
        if (number >= 0) line += Decimal(number);
        line += u"]";
        Line(line);
    }
    void Key(std::u16string_view key, std::u16string_view value) {
        std::u16string line(key);
        line += u"=";
        line += value;
        Line(line);
    }
    // Joins the number to the key: "Chip", 2 and a value v give "Chip2=v".
    void Key(std::u16string_view key, int64_t number, std::u16string_view value) {
        std::u16string name(key);
        name += Decimal(number);
        Key(name, value);
    }
    const std::u16string& Text() const { return text_; }

  private:
    std::u16string text_;
};

}  // namespace

std::u16string SpdChipValue(int32_t texture, int32_t x, int32_t y, int32_t left, int32_t top, int32_t width,
                            int32_t height) {
    std::u16string value;
    for (int32_t n : {texture, x, y, left, top, width, height}) {
        // Decimal never returns an empty string, so only the first number goes without a comma.
        if (!value.empty()) value += u",";
        value += Decimal(n);
    }
    return value;
}

std::u16string RenderSpdText(const SpdFixture& fixture) {
    LineWriter out;
    for (const std::u16string& line : fixture.leadingLines) out.Line(line);

    // This section and the texture header are written even for an empty fixture, with counts of 0
    // unless others are given.
    out.Header(u"FileInfo");
    out.Key(u"kind", fixture.kind);
    out.Key(u"numTexture", CountOr(fixture.numTexture, fixture.textures.size()));
    out.Key(u"numCharactor", CountOr(fixture.numCharactor, fixture.characters.size()));
    out.Key(u"numAnimation", CountOr(fixture.numAnimation, fixture.animations.size()));

    out.Header(u"Texture");
    for (size_t n = 0; n < fixture.textures.size(); ++n)
        out.Key(u"File", static_cast<int64_t>(n), fixture.textures[n]);

    for (size_t n = 0; n < fixture.characters.size(); ++n) {
        const SpdFixtureCharacter& character = fixture.characters[n];
        // A character without chips still gets its header and count, so section numbers match list
        // positions.
        out.Header(u"Charactor_", static_cast<int64_t>(n));
        out.Key(u"numChip", CountOr(character.numChip, character.chips.size()));
        for (size_t k = 0; k < character.chips.size(); ++k)
            out.Key(u"Chip", static_cast<int64_t>(k), character.chips[k]);
    }

    for (size_t n = 0; n < fixture.animations.size(); ++n) {
        const SpdFixtureAnimation& animation = fixture.animations[n];
        out.Header(u"Animation_", static_cast<int64_t>(n));
        if (!animation.comment.empty()) out.Key(u"comment", animation.comment);
        for (size_t k = 0; k < animation.steps.size(); ++k)
            out.Key(u"Step", static_cast<int64_t>(k), animation.steps[k]);
    }

    // No header is added here, so these lines continue the last section unless they bring their
    // own.
    for (const std::u16string& line : fixture.extraLines) out.Line(line);
    return out.Text();
}

std::string RenderSpdFile(const SpdFixture& fixture) {
    return Utf16LeBytes(RenderSpdText(fixture));
}

/*
 * Holds the text attributes and pen position that a message window starts from and changes as
 * markup is rendered. Defaults, copying, the default test and serialization each go through the
 * same set of fields, so a new field has to be added to all four. Construction ends in either the
 * defaults or a full copy, so no object starts with fields unset.
 */
#include "script/messages/text_attributes.h"

#include <algorithm>

#include "foundation/core/state_archive.h"

gDocAttr::gDocAttr() {
    SetDefaults();
}

gDocAttr::~gDocAttr() = default;

gDocAttr::gDocAttr(const gDocAttr& other) {
    CopyFrom(other);
}

gDocAttr& gDocAttr::operator=(const gDocAttr& other) {
    // The qualified call copies just these attributes, whatever a derived class does.
    if (this != &other) gDocAttr::CopyFrom(other);
    return *this;
}

int32_t gDocAttr::RubyHeightOf(int32_t lineHeight, int32_t fontSize) {
    // 64-bit so that sizes from markup (signed 16-bit) cannot overflow the product.
    int64_t percent = std::min<int64_t>(static_cast<int64_t>(lineHeight) - 100, 50);
    return static_cast<int32_t>(percent * fontSize / 100);
}

void gDocAttr::SetFontAttrBits(uint32_t mask, bool on) {
    if (on) {
        FontAttr |= mask;
    } else {
        FontAttr &= ~mask;
    }
}

void gDocAttr::SetFontAttr(uint32_t value) {
    FontAttr = value;
}

bool gDocAttr::IsNotDefault() const {
    if (LS != kDefaultPitch || LH != kDefaultLineHeight) return true;
    if (IndentLeft != 0 || IndentRight != 0 || Indent1st != 0) return true;
    if (!Font.empty() || FontAttr != kDefaultFontAttr || FontSize != kDefaultFontSize) return true;
    // The shadow colour is compared without its alpha: a loaded colour comes back opaque.
    if (Color != kDefaultColor || (BkCol & 0xFFFFFF) != ShadowColorOf(Color)) return true;
    if (!IndentHead.empty() || !IndentTail.empty()) return true;
    // Indent1st is known to be 0 here, so X and Indent must be 0 too.
    return X != Indent1st || Y != RubyHeight() || Indent != X;
}

void gDocAttr::SetDefaults() {
    LS = kDefaultPitch;
    LH = kDefaultLineHeight;
    IndentLeft = 0;
    IndentRight = 0;
    Indent1st = 0;
    Font.clear();
    FontAttr = kDefaultFontAttr;
    FontSize = kDefaultFontSize;
    Color = kDefaultColor;
    BkCol = ShadowColorOf(kDefaultColor);
    IndentHead.clear();
    IndentTail.clear();
    // X and Indent copy Indent1st, so it must be set before them.
    X = Indent1st;
    Y = RubyHeight();
    Indent = Indent1st;
}

void gDocAttr::CopyFrom(const gDocAttr& other) {
    X = other.X;
    Y = other.Y;
    LS = other.LS;
    LH = other.LH;
    IndentLeft = other.IndentLeft;
    IndentRight = other.IndentRight;
    Indent1st = other.Indent1st;
    Font = other.Font;
    // Assigned directly, so a gDocFrame's style flags stay as they were until ApplyFontAttr runs.
    FontAttr = other.FontAttr;
    FontSize = other.FontSize;
    Color = other.Color;
    BkCol = other.BkCol;
    IndentHead = other.IndentHead;
    IndentTail = other.IndentTail;
    Indent = other.Indent;
}

void gDocAttr::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gDocAttr");
    archive.SerializeS16AsInt(u"X", X);
    archive.SerializeS16AsInt(u"Y", Y);
    archive.SerializeS16AsInt(u"LS", LS);
    archive.SerializeS16AsInt(u"LH", LH);
    archive.SerializeS16AsInt(u"IndentLeft", IndentLeft);
    archive.SerializeS16AsInt(u"IndentRight", IndentRight);
    archive.SerializeS16AsInt(u"Indent1st", Indent1st);
    archive.SerializeString(u"Font", Font);
    archive.SerializeU32(u"FontAttr", FontAttr);
    archive.SerializeS16AsInt(u"FontSize", FontSize);
    archive.SerializeColor(u"Color", Color);
    archive.SerializeColor(u"BkCol", BkCol);
    archive.SerializeString(u"IndentHead", IndentHead);
    archive.SerializeString(u"IndentTail", IndentTail);
    // The pen is stored along with the attributes, so a document's start position survives a load.
    archive.SerializeS16AsInt(u"Indent", Indent);
}

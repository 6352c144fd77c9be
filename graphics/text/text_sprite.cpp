#include "graphics/text/text_sprite.h"

#include <algorithm>

#include "foundation/core/utilities.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/text/text_style.h"

// ---- TTextSprite -----------------------------------------------------------------------------------

TTextSprite::TTextSprite() = default;

TTextSprite::~TTextSprite() = default;

void TTextSprite::SetStyle(TTextStyle* style) {
    if (style == style_) return;
    style_ = style;
    if (style != nullptr) {
        textColor_ = style->textColor;
        edgeColor_ = style->edgeColor;
    }
    dirty_ = true;
}

void TTextSprite::SetColor(uint32_t colour) {
    if (colour == textColor_) return;
    textColor_ = colour;
    dirty_ = true;
}

void TTextSprite::SetColors(uint32_t textColor, uint32_t edgeColor) {
    if (textColor == textColor_ && edgeColor == edgeColor_) return;
    textColor_ = textColor;
    edgeColor_ = edgeColor;
    dirty_ = true;
}

void TTextSprite::SetEdgeColor(uint32_t colour) {
    if (colour == edgeColor_) return;
    edgeColor_ = colour;
    dirty_ = true;
}

void TTextSprite::SetText(std::u16string_view text) {
    if (text == text_) return;
    text_ = std::u16string(text);
    dirty_ = true;
}

void TTextSprite::CopyFrom(const TTextSprite& other) {
    if (&other == this) {
        Update();
        return;
    }
    // A clean other only says its own picture is current; ours is when nothing it shows changes.
    const bool changed = other.style_ != style_ || other.textColor_ != textColor_ ||
                         other.edgeColor_ != edgeColor_ || other.text_ != text_;
    style_ = other.style_;
    textColor_ = other.textColor_;
    edgeColor_ = other.edgeColor_;
    text_ = other.text_;
    dirty_ = other.dirty_ || dirty_ || changed;
    Update();
}

void TTextSprite::BindPicture() {
    if (GetBitmap() != picture_.get()) SetPicture(picture_.get());
}

void TTextSprite::Update() {
    if (style_ == nullptr) return;
    TTextStyle& style = *style_;
    if (style.fontDirty) {
        style.fontDirty = false;
        style.DeleteFont();
        style.CreateFont();
    }
    if (!dirty_ && style.font.get() == renderedFont_ && style.FontSerial() == renderedSerial_) return;
    renderedFont_ = style.font.get();
    renderedSerial_ = style.FontSerial();

    const TPoint size = style.Measure(text_);
    if (picture_ && picture_->Pixels() != nullptr && picture_->Width() == size.x &&
        picture_->Height() == size.y) {
        picture_->Fill(0);
        BindPicture();
    } else {
        // The sprite state (opacity, blend, mask) stays; only the picture changes.
        picture_ = std::make_unique<TBitmap32>();
        // A failed allocation leaves an empty picture, which draws nothing.
        picture_->CreateFilled(size.x, size.y, 0);
        SetPicture(picture_.get());
    }
    DrawStringToBitmap(*picture_, 0, 0, style, text_, textColor_, edgeColor_);
    SetSrcWhole();
    dirty_ = false;
}

void TTextSprite::Draw(TBitmap32& target, int32_t x, int32_t y) {
    Update();
    DrawSurfaceSprite(target, x, y, *this);
}

void TTextSprite::DrawWithAlpha(TBitmap32& target, uint32_t alpha) {
    if (!IsVisible()) return;
    Update();
    SprObj::DrawWithAlpha(target, alpha);
}

void TTextSprite::DrawToScreenSurface(platform::DisplaySurface& surface) {
    if (!IsVisible()) return;
    Update();
    SprObj::DrawToScreenSurface(surface);
}

bool TTextSprite::IsSameKind(const TGraphicObject& other) const {
    if (other.GetKind() != kKindText) return false;
    const auto* text = dynamic_cast<const TTextSprite*>(&other);
    return text != nullptr && text->text_ == text_ && text->textColor_ == textColor_ &&
           text->edgeColor_ == edgeColor_ && text->style_ == style_;
}

std::unique_ptr<TGraphicObject> TTextSprite::Clone() const {
    auto copy = std::make_unique<TTextSprite>();
    copy->style_ = style_;
    copy->renderedFont_ = renderedFont_;
    copy->renderedSerial_ = renderedSerial_;
    copy->textColor_ = textColor_;
    copy->edgeColor_ = edgeColor_;
    copy->text_ = text_;
    copy->dirty_ = dirty_;
    copy->SprObj::CopyState(*this);
    if (picture_ && GetBitmap() == picture_.get()) {
        // The copied sprite state points at our picture: the copy shows its own copy of it instead,
        // with the rest of the state kept.
        copy->picture_ = picture_->Clone();
        if (copy->picture_) {
            copy->SetPicture(copy->picture_.get());
            copy->SetSrcRect(GetSrcRect());
            copy->SetDestSize(GetDestWidth(), GetDestHeight());
            copy->SetColorKey(GetColorKey());
            copy->SetColorFill(GetColorFill());
            copy->SetModulation(GetModulation());
            copy->SetMask(GetMask());
            copy->SetFlag(GetFlag());
        }
    }
    if (!copy->picture_ || copy->GetBitmap() != copy->picture_.get()) {
        // Shows no picture of its own yet: the next Update renders one.
        copy->dirty_ = true;
    }
    return copy;
}

// ---- TImageText ------------------------------------------------------------------------------------

namespace {

// Text characters drawn from the set: printable ASCII.
constexpr char16_t kFirstImageCharacter = 32;
constexpr char16_t kEndImageCharacter = 128;

}  // namespace

TPoint TImageText::GetSize() const {
    if (set_ == nullptr) return TPoint(0, 0);
    // An empty text takes one step back from a cell: (0 - 1) advances + the cell.
    const int64_t steps = static_cast<int64_t>(text_.size()) - 1;
    const TPoint cell = set_->CellSize();
    const TPoint advance = set_->Advance();
    return TPoint(ClampToInt32(steps * advance.x + cell.x), ClampToInt32(steps * advance.y + cell.y));
}

void TImageText::Draw(TBitmap32& target) {
    if (!IsVisible() || set_ == nullptr) return;
    const TPoint advance = set_->Advance();
    int64_t x = GetX();
    int64_t y = GetY();
    for (char16_t c : text_) {
        if (c >= kFirstImageCharacter && c < kEndImageCharacter) {
            if (TSurfaceSprite* sprite = set_->Character(c - kFirstImageCharacter)) {
                sprite->SetOpacity(alpha_);
                DrawSurfaceSprite(target, ClampToInt32(x), ClampToInt32(y), *sprite);
            }
        }
        x += advance.x;
        y += advance.y;
    }
}

void TImageText::Reset() {
    set_ = nullptr;
    alpha_ = 255;
}

// ---- TFormattedImageText ---------------------------------------------------------------------------

int32_t CountIntegerConversions(std::u16string_view format) {
    int32_t integers = 0;
    size_t pos = 0;
    while (pos < format.size()) {
        if (format[pos++] != u'%') continue;
        if (pos < format.size() && format[pos] == u'%') {
            ++pos;
            continue;
        }
        while (pos < format.size() &&
               std::u16string_view(u"-+ #0").find(format[pos]) != std::u16string_view::npos)
            ++pos;
        // Width and precision: digits, or * which would take an argument.
        for (bool precision : {false, true}) {
            if (precision) {
                if (pos >= format.size() || format[pos] != u'.') break;
                ++pos;
            }
            if (pos < format.size() && format[pos] == u'*') return -1;
            while (pos < format.size() && format[pos] >= u'0' && format[pos] <= u'9') ++pos;
        }
        const std::u16string_view rest = format.substr(pos);
        if (rest.starts_with(u"ll") || rest.starts_with(u"I64") || rest.starts_with(u"I32")) {
            pos += rest[0] == u'l' ? 2 : 3;
        } else if (!rest.empty() &&
                   std::u16string_view(u"hlwLI").find(rest[0]) != std::u16string_view::npos) {
            ++pos;
        }
        if (pos >= format.size()) break;  // an unfinished conversion is copied as it stands
        const char16_t conversion = format[pos++];
        if (std::u16string_view(u"diuxXo").find(conversion) != std::u16string_view::npos) {
            ++integers;
        } else if (std::u16string_view(u"eEfFgGaAsScCp").find(conversion) != std::u16string_view::npos) {
            return -1;
        }
        // Anything else is copied as it stands and takes no argument.
    }
    return integers;
}

bool TFormattedImageText::SetNumber(int32_t value, std::u16string_view format) {
    // The one integer is all there is to read: a second conversion, or one of another kind, would
    // read past it. A format without conversions is copied as printf copies it.
    const int32_t conversions = CountIntegerConversions(format);
    if (conversions < 0 || conversions > 1) return false;
    SetText(FormatWide(format, value));
    return true;
}

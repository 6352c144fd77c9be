/*
 * Turns message markup into drawn text and keeps the markup as the window's document. Each writer
 * passes its call to the log, if one is recording, then appends its escape to doc_ and renders the
 * part after LastPos. The parser calls the window back for each item, and those callbacks change
 * attributes, move the pen or draw glyphs on the surface. Rebuild replays the whole document from
 * startAttr_, so that copy must match the state in which the document begins. RegisterDraw then
 * hands the finished surface to a screen layer as a sprite.
 */
#include "script/messages/message_window.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>

#include "foundation/core/state_archive.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "platform/fonts/glyphs.h"

// ---- markup parser ----

namespace {

// How far one escape got.
enum class EscapeStatus { kDone, kIncomplete, kOpenParenthesis };

// Reads a number as the markup writes it in parentheses: blanks, a sign, digits of the base (a
// hexadecimal number may begin with 0x); stops at the first other unit; saturates to 32 bits.
int32_t ReadNumber(std::u16string_view text, int32_t base) {
    // Text without digits gives 0, and trailing text is ignored: "-12a" in base 10 gives -12,
    // "+0x1F" in base 16 gives 31.
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (base == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        int32_t digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            break;
        }
        // The cap is one above INT32_MAX so that a negated value can still reach INT32_MIN
        // exactly; a positive one is clamped once more at the end. Capping on each digit also
        // keeps the 64-bit product from overflowing on a long run of digits.
        value = std::min<int64_t>(value * base + digit, static_cast<int64_t>(INT32_MAX) + 1);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Ruby text: a segment for every "-" (empty ones too), the last only when not empty.
void SplitRuby(std::u16string_view text, TMarkupHandler& handler) {
    // Each later character takes one segment, so an empty one leaves its character without ruby:
    // "a--b" gives "a", "" and "b", and the second character stays bare. A closing dash adds
    // nothing: "a-" gives "a" alone.
    size_t start = 0;
    for (size_t dash = text.find(u'-'); dash != std::u16string_view::npos; dash = text.find(u'-', start)) {
        handler.AddRuby(std::u16string(text.substr(start, dash - start)));
        start = dash + 1;
    }
    if (start < text.size()) handler.AddRuby(std::u16string(text.substr(start)));
}

// The low half comes first in the text, the order WithColour writes: units 0x2211 and 0x0033 give
// 0x00332211.
uint32_t TwoUnits(char16_t low, char16_t high) {
    return static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16;
}

// Reads the escape whose backslash is at `at` (the letter exists) and calls the handler unless it
// is null. `next` receives the unit after the escape. Quoting escapes add to characters.
EscapeStatus ReadEscape(std::u16string_view text, size_t at, TMarkupHandler* handler, size_t& next,
                        int32_t& characters) {
    // The handler is called once the escape is known to be complete, so a cut-off escape changes
    // nothing and can be read again from its backslash when more text has arrived. On a status
    // other than kDone the caller must not use `next`.
    const char16_t letter = text[at + 1];
    size_t j = at + 2;
    const size_t n = text.size();
    // Counting and rendering share one path: a null handler skips the action but the same units
    // are consumed, so both agree on where each escape ends.
    auto call = [&](auto&& action) {
        if (handler) action(*handler);
    };
    // Parenthesised content starting at j (the unit at j taken as the opening parenthesis): the
    // units up to the first ")", none of them special.
    auto parenthesised = [&](std::u16string_view& content) {
        if (j >= n) return EscapeStatus::kIncomplete;
        // For "\r(ab)" j is 2 and close is 5, so the content is the two units from index 3 and j
        // moves on to 6.
        const size_t close = text.find(u')', j + 1);
        if (close == std::u16string_view::npos) return EscapeStatus::kOpenParenthesis;
        content = text.substr(j + 1, close - j - 1);
        j = close + 1;
        return EscapeStatus::kDone;
    };
    // \x \y \m: "(" decimal ")" or ":" one unit; anything else drops the escape.
    auto position = [&](int32_t& value, bool& has) {
        // With neither "(" nor ":" the result is kDone with `has` false and j unmoved, so the unit
        // after the letter is then read as ordinary text: "\xA" shows an A.
        has = false;
        if (j >= n) return EscapeStatus::kIncomplete;
        if (text[j] == u'(') {
            std::u16string_view content;
            EscapeStatus status = parenthesised(content);
            if (status != EscapeStatus::kDone) return status;
            value = ReadNumber(content, 10);
            has = true;
            return EscapeStatus::kDone;
        }
        if (text[j] == u':') {
            if (j + 1 >= n) return EscapeStatus::kIncomplete;
            // The unit holds a signed 16-bit number, so 0xFFFB is read as -5.
            value = static_cast<int16_t>(text[j + 1]);
            j += 2;
            has = true;
        }
        return EscapeStatus::kDone;
    };
    // \c \k: "(" hex ")", ":" two units, or two units.
    auto colour = [&](uint32_t& value) {
        if (j >= n) return EscapeStatus::kIncomplete;
        if (text[j] == u'(') {
            std::u16string_view content;
            EscapeStatus status = parenthesised(content);
            if (status == EscapeStatus::kDone) value = static_cast<uint32_t>(ReadNumber(content, 16));
            return status;
        }
        if (text[j] == u':') ++j;
        // Both raw units must be present before either is used; with one of them the escape waits
        // for the next append.
        if (j + 2 > n) return EscapeStatus::kIncomplete;
        value = TwoUnits(text[j], text[j + 1]);
        j += 2;
        return EscapeStatus::kDone;
    };

    EscapeStatus status = EscapeStatus::kDone;
    switch (letter) {
        case u'\\':
        case u'"':
        case u'\'':
            call([&](TMarkupHandler& h) { h.PutCharacter(letter); });
            ++characters;
            break;
        case u'n':
            call([](TMarkupHandler& h) { h.LineBreak(); });
            break;
        case u'p':
            call([](TMarkupHandler& h) { h.PageMark(); });
            break;
        case u'b':
        case u'B':
            call([&](TMarkupHandler& h) { h.SetBold(letter == u'b'); });
            break;
        case u'i':
        case u'I':
            call([&](TMarkupHandler& h) { h.SetItalic(letter == u'i'); });
            break;
        case u'a':
        case u'A':
            call([&](TMarkupHandler& h) { h.SetShadow(letter == u'a'); });
            break;
        case u'g':
        case u'G':
            call([&](TMarkupHandler& h) { h.SetOutline(letter == u'g'); });
            break;
        case u'u':
        case u'U':
            call([&](TMarkupHandler& h) { h.SetUnderline(letter == u'u'); });
            break;
        case u'l':
        case u'L':
            call([&](TMarkupHandler& h) { h.SetAttr200(letter == u'l'); });
            break;
        case u'q':
        case u'Q':
            // The case works the other way round from the pairs above: the capital Q switches on
            // and the small q switches off.
            call([&](TMarkupHandler& h) { h.SetIntervalEnable(letter == u'Q'); });
            break;
        case u'w':
        case u'h': {
            if (j >= n) return EscapeStatus::kIncomplete;
            const int32_t value = static_cast<int16_t>(text[j++]);
            call([&](TMarkupHandler& h) { letter == u'w' ? h.SetPitch(value) : h.SetLineHeight(value); });
            break;
        }
        case u'x':
        case u'y':
        case u'm': {
            int32_t value = 0;
            bool has = false;
            status = position(value, has);
            if (status != EscapeStatus::kDone || !has) break;
            // The parenthesised form can give a full 32-bit number. SetX and SetY narrow it
            // themselves, but SetTextInterval passes its value straight to the host, so it is
            // narrowed here: 70000 becomes 4464.
            if (letter == u'm') value = static_cast<int16_t>(value);
            call([&](TMarkupHandler& h) {
                if (letter == u'x')
                    h.SetX(value);
                else if (letter == u'y')
                    h.SetY(value);
                else
                    h.SetTextInterval(value);
            });
            break;
        }
        case u's': {
            if (j >= n) return EscapeStatus::kIncomplete;
            int32_t value = 0;
            if (text[j] == u'(') {
                std::u16string_view content;
                status = parenthesised(content);
                if (status != EscapeStatus::kDone) break;
                value = ReadNumber(content, 10);
            } else {
                if (text[j] == u':') ++j;
                if (j >= n) return EscapeStatus::kIncomplete;
                value = static_cast<int16_t>(text[j++]);
            }
            call([&](TMarkupHandler& h) { h.SetSize(value); });
            break;
        }
        case u'c':
        case u'k': {
            uint32_t value = 0;
            status = colour(value);
            if (status != EscapeStatus::kDone) break;
            call([&](TMarkupHandler& h) { letter == u'c' ? h.SetColor(value) : h.SetShadowColor(value); });
            break;
        }
        case u't':
        case u'T':
        case u'f':
        case u'v':
        case u'r': {
            std::u16string_view content;
            status = parenthesised(content);
            // The parenthesised text is consumed even when only counting, and none of it adds to
            // the character count.
            if (status != EscapeStatus::kDone || handler == nullptr) break;
            if (letter == u'r') {
                SplitRuby(content, *handler);
                break;
            }
            const std::u16string value(content);
            if (letter == u't') handler->SetIndentHead(value);
            if (letter == u'T') handler->SetIndentTail(value);
            // An empty face or voice text is ignored, so "\f()" keeps the current font. The two
            // indent escapes above do pass an empty text on, which clears their setting.
            if (letter == u'f' && !value.empty()) handler->SetFont(value);
            if (letter == u'v' && !value.empty()) handler->AddVoiceMarker(value);
            break;
        }
        default:
            break;  // unknown: backslash and letter dropped
    }
    next = j;
    return status;
}

// The parse itself; a null handler only counts.
TMarkupResult Parse(std::u16string_view text, TMarkupHandler* handler) {
    TMarkupResult result;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t unit = text[i];
        if (unit == u'\n') {
            if (handler) handler->LineBreak();
            ++i;
        } else if (unit != u'\\') {
            if (handler) handler->PutCharacter(unit);
            ++result.characters;
            ++i;
        } else {
            // A lone backslash at the end stays unconsumed, because its letter may come with the
            // next append.
            if (i + 1 >= text.size()) break;
            size_t next = i;
            EscapeStatus status = ReadEscape(text, i, handler, next, result.characters);
            if (status != EscapeStatus::kDone) {
                // `consumed` stays at the backslash of the unfinished escape: "ab\c:" gives 2
                // consumed and 2 characters. The flag tells a missing ")" from an escape that
                // merely lacks a few units, since the wait for ")" can be long.
                result.openParenthesis = status == EscapeStatus::kOpenParenthesis;
                break;
            }
            i = next;
        }
        if (handler) handler->AfterItem(static_cast<int32_t>(i));
    }
    result.consumed = static_cast<int32_t>(i);
    return result;
}

}  // namespace

TMarkupResult ParseMarkup(std::u16string_view text, TMarkupHandler& handler) {
    return Parse(text, &handler);
}

// Line breaks and escapes do not count, except the quoting ones, which stand for one character
// each. Counting ends at an unfinished escape.
int32_t CountMarkupCharacters(std::u16string_view text) {
    return Parse(text, nullptr).characters;
}

std::u16string TDocHost::DefaultFace() const {
    return std::u16string(platform::kDefaultFaceName);
}

// ---- gDocFrame ----

namespace {

// Surfaces larger than this on a side are refused: an area from a damaged save must not ask for
// gigabytes.
constexpr int32_t kMaxSurfaceSide = 8192;
// Pen positions at least this far from the origin are off every surface.
constexpr int64_t kFarAway = 1 << 24;

// What the window's host answers when it has none.
const TDocHost& DefaultHost() {
    static const TDocHost host;
    return host;
}

// 0x00BBGGRR to opaque 0xFFRRGGBB.
uint32_t MarkupColorToArgb(uint32_t colorref) {
    // Red and blue change places: 0x00332211 becomes 0xFF112233.
    return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// 0xRRGGBB to the markup's 0x00BBGGRR.
uint32_t RgbToColorRef(uint32_t rgb) {
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Glyph colours are drawn with their alpha; the attributes' colours carry none that matters (the
// default shadow colour has alpha 0, a loaded one 255), so styles always get them opaque.
uint32_t Opaque(uint32_t colour) {
    return 0xFF000000u | (colour & 0xFFFFFF);
}

// A size a font can be made at.
int32_t FontHeightOf(int32_t size) {
    // A size of 0 or below becomes 1. The attribute itself keeps the number it was given; the
    // limit applies to the font.
    return std::clamp(size, 1, platform::kMaxFontHeight);
}

int32_t ToS16(int32_t n) {
    // Brings numbers from the parenthesised forms into the range that a single unit can hold, so
    // 40000 wraps to -25536 in either form.
    return static_cast<int16_t>(n);
}

}  // namespace

gDocFrame::gDocFrame(int32_t frameNumber) : frameNumber_(frameNumber) {
    // startAttr_ holds the attributes the document starts with; the empty document starts with the
    // defaults.
    startAttr_.CopyFrom(*this);
    sprite_.SetOpacity(255);
}

gDocFrame::~gDocFrame() {
    // The sprite points at the bitmap that surface_ owns, so the link is cut while both still
    // exist.
    sprite_.SetPicture(nullptr);
}

void gDocFrame::SetFontAttrBits(uint32_t mask, bool on) {
    // The bits are changed in each style's own flags as well as in the attribute, which leaves
    // other bits there as they were, such as a bold that comes from the host. MarkStyleFlags marks
    // a font for rebuilding if its flags really change.
    gDocAttr::SetFontAttrBits(mask, on);
    uint32_t main = mainStyle_.flags;
    uint32_t ruby = rubyStyle_.flags;
    if (on) {
        main |= mask;
        ruby |= mask;
    } else {
        main &= ~mask;
        ruby &= ~mask;
    }
    MarkStyleFlags(mainStyle_, main);
    MarkStyleFlags(rubyStyle_, ruby);
}

void gDocFrame::SetFontAttr(uint32_t value) {
    gDocAttr::SetFontAttr(value);
    MarkStyleFlags(mainStyle_, value);
    MarkStyleFlags(rubyStyle_, value);
}

bool gDocFrame::IsModified() const {
    // Blend is missing from the test because Serialize stores it in either case. A window that
    // passes as unmodified is stored as Blend and two flags.
    return startAttr_.IsNotDefault() || LastPos != 0 || DocNum != 0 || !area_.IsEmpty() ||
           Depth != kDefaultDepth || VisibleMode != kDefaultVisibleMode || !RecLog;
}

void gDocFrame::Reset() {
    // The defaults come first because the style, the font sizes and the pen start below are all
    // worked out from them.
    SetDefaults();
    SetArea(TRect());
    Depth = kDefaultDepth;
    VisibleMode = kDefaultVisibleMode;
    Blend = 0;
    RecLog = true;
    mainStyle_.DeleteFont();
    rubyStyle_.DeleteFont();
    // The fonts have just been deleted, and ApplyStyle marks a font only when some value differs.
    // Without these marks an unchanged style would be left with no font.
    mainStyle_.fontDirty = true;
    rubyStyle_.fontDirty = true;
    ApplyStyle();
    RebuildFonts();
    doc_.Free();
    LastPos = 0;
    DocNum = 0;
    openEscapeAt_ = -1;
    ClearSurface();
    SetPenToStart();
    // Copied last, so that the start attributes are taken after the pen has been put at its start.
    startAttr_.CopyFrom(*this);
}

void gDocFrame::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gDocFrame");
    archive.SerializeS16AsInt(u"Blend", Blend);
    bool modify = IsModified();
    bool recLog = RecLog;
    archive.SerializeBits(u"Modify,RecLog", &modify, &recLog);
    if (archive.IsLoading()) RecLog = recLog;
    // On loading, `modify` now holds the stored flag. When it is false, Blend and RecLog are the
    // only things loaded and the rest of the window stays as it is.
    if (!modify) return;

    // Loading works on a copy, because a new area has to go through SetArea to get its surface.
    TRect area = area_;
    if (archive.IsStoring()) {
        // The start attributes are stored rather than the current ones: loading replays the
        // document from them and arrives at the current ones again. The field order here and in
        // the loading branch must stay the same.
        startAttr_.Serialize(archive);
        archive.SerializeBuffer(u"Doc", doc_);
        archive.SerializeInt(u"LastPos", LastPos);
        archive.SerializeInt(u"DocNum", DocNum);
        archive.SerializeS16AsInt(u"AreaLeft", area.left);
        archive.SerializeS16AsInt(u"AreaTop", area.top);
        archive.SerializeS16AsInt(u"AreaRight", area.right);
        archive.SerializeS16AsInt(u"AreaBottom", area.bottom);
        archive.SerializeS16AsInt(u"Depth", Depth);
        archive.SerializeInt(u"VisibleMode", VisibleMode);
        return;
    }

    try {
        startAttr_.Serialize(archive);
        doc_.Free();
        archive.SerializeBuffer(u"Doc", doc_);
        archive.SerializeInt(u"LastPos", LastPos);
        archive.SerializeInt(u"DocNum", DocNum);
        archive.SerializeS16AsInt(u"AreaLeft", area.left);
        archive.SerializeS16AsInt(u"AreaTop", area.top);
        archive.SerializeS16AsInt(u"AreaRight", area.right);
        archive.SerializeS16AsInt(u"AreaBottom", area.bottom);
        archive.SerializeS16AsInt(u"Depth", Depth);
        archive.SerializeInt(u"VisibleMode", VisibleMode);
    } catch (...) {
        // A failure midway leaves a mix of old and new values, so the window goes back to its
        // defaults before the error is passed on.
        Reset();
        throw;
    }
    // A document of an odd byte count ends in half a unit; it and a LastPos past the document or
    // inside a unit come from damaged data and are cut back rather than read past.
    uint32_t size = doc_.Size() & ~1u;
    doc_.Seek(static_cast<int32_t>(size), 0);
    // With 7 bytes loaded and a LastPos of 9, size becomes 6 and LastPos goes from 9 to 8 and then
    // to 6.
    LastPos = std::clamp(LastPos & ~1, 0, static_cast<int32_t>(size));
    DocNum = std::max(DocNum, 0);
    // The area must be set before the rebuild, which draws on the new surface and takes its line
    // width from the area.
    SetArea(area);
    Rebuild();
}

void gDocFrame::ApplyStyle() {
    ApplyFontAttr();
    ApplyFace();
    const int32_t mainSize = FontHeightOf(FontSize);
    const int32_t rubySize = FontHeightOf(RubyHeight());
    // Size, face and flags need a new font and are compared first, so an unchanged style keeps its
    // font. Colours are used while drawing and are simply copied.
    if (mainStyle_.size != mainSize) {
        mainStyle_.size = mainSize;
        mainStyle_.fontDirty = true;
    }
    if (rubyStyle_.size != rubySize) {
        rubyStyle_.size = rubySize;
        rubyStyle_.fontDirty = true;
    }
    for (TTextStyle* style : {&mainStyle_, &rubyStyle_}) {
        style->textColor = Opaque(Color);
        style->edgeColor = Opaque(BkCol);
    }
}

void gDocFrame::ApplyFontAttr() {
    const TDocHost& host = host_ ? *host_ : DefaultHost();
    // The host's bold is added to the style and not to FontAttr, so neither the markup's own bold
    // state nor a save picks it up. The ruby style gets the same flags without the outline.
    const uint32_t main = FontAttr | (host.IsTextBold() ? kTextBold : 0);
    MarkStyleFlags(mainStyle_, main);
    MarkStyleFlags(rubyStyle_, main & ~kOutline);
}

void gDocFrame::ApplyFace() {
    const TDocHost& host = host_ ? *host_ : DefaultHost();
    // An empty Font stands for the host's face and stays empty, so the choice is made anew each
    // time this runs.
    const std::u16string face = Font.empty() ? host.DefaultFace() : Font;
    for (TTextStyle* style : {&mainStyle_, &rubyStyle_}) {
        if (style->face == face) continue;
        style->face = face;
        style->fontDirty = true;
    }
}

void gDocFrame::ClearSurface() {
    if (surface_) surface_->Fill(0);
    // Markers, waiting ruby and the layout state belong to the text just wiped; left in place they
    // would affect the text drawn next. X, Y and Indent are not touched, so the caller sets them.
    voiceMarkers_.clear();
    rubyQueue_.clear();
    wrap_ = text_layout::TLayoutPen();
    Invalidate();
}

void gDocFrame::ReleaseSurface() {
    DetachSurface();
}

void gDocFrame::DetachSurface() {
    // The sprite lets go of the bitmap before the bitmap is freed.
    sprite_.SetPicture(nullptr);
    sprite_.SetOpacity(255);
    surface_.reset();
}

void gDocFrame::RegisterDraw(TLayerContainer& layers) {
    if (!surface_) return;
    // A depth outside the screen's layers has no list to join; the window then stays unseen.
    if (Depth < 0 || Depth >= kLayerCount || Depth >= layers.LayerCount()) return;
    // Hidden windows are registered too, with opacity 0.
    sprite_.SetOpacity(static_cast<uint32_t>(GetShownBlend()));
    layers.AddBackTo(Depth, &sprite_);
    // The redraw request is cleared after the sprite has joined a layer, so a window turned away
    // above keeps its request for a later frame.
    if (!redraw_) return;
    sprite_.Invalidate();
    redraw_ = false;
}

// ---- writers ----

gDocFrame* gDocFrame::MirrorTarget() const {
    if (!RecLog || host_ == nullptr) return nullptr;
    gDocFrame* log = host_->LogFrame();
    // The test against `this` keeps the log from mirroring its own writes into itself, which would
    // recurse without end.
    if (log == nullptr || log == this || !log->IsRecording()) return nullptr;
    return log;
}

bool gDocFrame::MakeRoom(uint32_t bytes) {
    // The sum is made in 64 bits so that it cannot wrap round and slip under the ceiling.
    return static_cast<uint64_t>(doc_.Size()) + bytes <= docCeiling_;
}

bool gDocFrame::AppendUnits(std::u16string_view units) {
    if (units.empty()) return false;
    const uint64_t bytes = static_cast<uint64_t>(units.size()) * sizeof(char16_t);
    // An append is refused whole, so the ceiling cannot cut an escape in two. The 64-bit length is
    // tested against the ceiling before it is narrowed.
    if (bytes > docCeiling_ || !MakeRoom(static_cast<uint32_t>(bytes))) return false;
    // Whole units only: a document loaded with an odd byte count loses its half unit here.
    const uint32_t size = doc_.Size() & ~1u;
    doc_.Seek(static_cast<int32_t>(size), 0);
    // The buffer at least doubles when it grows, so a long document is not copied on every append.
    if (doc_.Capacity() - size < bytes) doc_.Grow(std::max(static_cast<uint32_t>(bytes), size));
    doc_.Write(units.data(), static_cast<uint32_t>(bytes));
    return true;
}

void gDocFrame::AppendAndRender(std::u16string_view units) {
    // A refused append has added nothing, so there is nothing to render. Text may be split
    // anywhere between calls: a backslash in one append and "n" in the next still make a line
    // break.
    if (AppendUnits(units)) RenderNew();
}

void gDocFrame::ClearText() {
    if (gDocFrame* log = MirrorTarget()) log->ClearText();
    doc_.Free();
    LastPos = 0;
    DocNum = 0;
    openEscapeAt_ = -1;
    ClearSurface();
    SetPenToStart();
    // The attributes in force are kept and become the start of the new document. Rebuild does not
    // place the pen itself, so the copy is taken after SetPenToStart.
    startAttr_.CopyFrom(*this);
}

void gDocFrame::NewLine() {
    if (gDocFrame* log = MirrorTarget()) log->NewLine();
    // The break is stored as its escape, a backslash and "n", so a rebuild repeats it with the
    // rest of the document.
    AppendAndRender(u"\\n");
}

void gDocFrame::AppendRaw(const char16_t* text, int32_t count) {
    if (gDocFrame* log = MirrorTarget()) log->AppendRaw(text, count);
    if (text == nullptr || count <= 0) return;
    AppendAndRender(std::u16string_view(text, static_cast<size_t>(count)));
}

void gDocFrame::AppendText(std::u16string_view text) {
    if (gDocFrame* log = MirrorTarget()) log->AppendText(text);
    AppendAndRender(text);
}

namespace {

// An escape with parenthesised text. The markup has no way to quote a ")" inside the text (it
// would end the text there and put the rest as characters), so the writer drops any.
std::u16string Enclosed(std::u16string_view escape, std::u16string_view text) {
    // For example, escape "\v" with text "a)b" gives "\v(ab)".
    std::u16string out(escape);
    out += u'(';
    for (char16_t c : text)
        if (c != u')') out += c;
    out += u')';
    return out;
}

std::u16string WithUnit(std::u16string_view escape, int32_t n) {
    std::u16string out(escape);
    // The number is stored as one unit in two's complement, so -5 becomes 0xFFFB and the parser's
    // signed cast gives -5 back. Numbers beyond 16 bits lose their upper half.
    out += static_cast<char16_t>(static_cast<uint16_t>(n));
    return out;
}

std::u16string WithColour(std::u16string_view escape, uint32_t rgb) {
    const uint32_t colorref = RgbToColorRef(rgb);
    std::u16string out(escape);
    // 0x112233 becomes 0x332211 and is written as the units 0x2211 and 0x0033.
    out += static_cast<char16_t>(colorref & 0xFFFF);
    out += static_cast<char16_t>(colorref >> 16);
    return out;
}

}  // namespace

void gDocFrame::WriteRuby(std::u16string_view text) {
    if (gDocFrame* log = MirrorTarget()) log->WriteRuby(text);
    // Ruby has to be written before the characters it belongs to, since each character drawn
    // afterwards takes the next segment.
    AppendAndRender(Enclosed(u"\\r", text));
}

void gDocFrame::WritePitch(int32_t n) {
    if (gDocFrame* log = MirrorTarget()) log->WritePitch(n);
    // This escape takes the next unit as its number whatever it is, so it needs no colon.
    AppendAndRender(WithUnit(u"\\w", n));
}

void gDocFrame::WriteLineHeight(int32_t n) {
    if (gDocFrame* log = MirrorTarget()) log->WriteLineHeight(n);
    AppendAndRender(WithUnit(u"\\h", n));
}

void gDocFrame::WriteX(int32_t n) {
    if (gDocFrame* log = MirrorTarget()) log->WriteX(n);
    // The colon is required: without it the parser drops the escape and shows the number as a
    // character.
    AppendAndRender(WithUnit(u"\\x:", n));
}

void gDocFrame::WriteY(int32_t n) {
    if (gDocFrame* log = MirrorTarget()) log->WriteY(n);
    AppendAndRender(WithUnit(u"\\y:", n));
}

void gDocFrame::WriteIndentHead(std::u16string_view text) {
    if (gDocFrame* log = MirrorTarget()) log->WriteIndentHead(text);
    AppendAndRender(Enclosed(u"\\t", text));
}

void gDocFrame::WriteIndentTail(std::u16string_view text) {
    if (gDocFrame* log = MirrorTarget()) log->WriteIndentTail(text);
    AppendAndRender(Enclosed(u"\\T", text));
}

void gDocFrame::WriteBold(bool on) {
    if (gDocFrame* log = MirrorTarget()) log->WriteBold(on);
    AppendAndRender(on ? u"\\b" : u"\\B");
}

void gDocFrame::WriteItalic(bool on) {
    if (gDocFrame* log = MirrorTarget()) log->WriteItalic(on);
    AppendAndRender(on ? u"\\i" : u"\\I");
}

void gDocFrame::WriteShadow(bool on) {
    if (gDocFrame* log = MirrorTarget()) log->WriteShadow(on);
    AppendAndRender(on ? u"\\a" : u"\\A");
}

void gDocFrame::WriteOutline(bool on) {
    if (gDocFrame* log = MirrorTarget()) log->WriteOutline(on);
    AppendAndRender(on ? u"\\g" : u"\\G");
}

void gDocFrame::WriteUnderline(bool on) {
    if (gDocFrame* log = MirrorTarget()) log->WriteUnderline(on);
    AppendAndRender(on ? u"\\u" : u"\\U");
}

void gDocFrame::WriteColor(uint32_t rgb) {
    if (gDocFrame* log = MirrorTarget()) log->WriteColor(rgb);
    // The colon keeps a colour whose low unit happens to equal "(" or ":" from being read as
    // punctuation.
    AppendAndRender(WithColour(u"\\c:", rgb));
}

void gDocFrame::WriteShadowColor(uint32_t rgb) {
    if (gDocFrame* log = MirrorTarget()) log->WriteShadowColor(rgb);
    AppendAndRender(WithColour(u"\\k:", rgb));
}

void gDocFrame::WriteSize(int32_t n) {
    if (gDocFrame* log = MirrorTarget()) log->WriteSize(n);
    // Size 40 is the same unit as "(", and without the colon the parser would look for a closing
    // parenthesis.
    AppendAndRender(WithUnit(u"\\s:", n));
}

void gDocFrame::WriteFont(std::u16string_view face) {
    if (gDocFrame* log = MirrorTarget()) log->WriteFont(face);
    AppendAndRender(Enclosed(u"\\f", face));
}

void gDocFrame::WriteAttr200(bool on) {
    if (gDocFrame* log = MirrorTarget()) log->WriteAttr200(on);
    AppendAndRender(on ? u"\\l" : u"\\L");
}

void gDocFrame::WriteVoice(std::u16string_view text) {
    if (gDocFrame* log = MirrorTarget()) log->WriteVoice(text);
    AppendAndRender(Enclosed(u"\\v", text));
}

void gDocFrame::WriteEscape(char16_t ch) {
    const char16_t units[2] = {u'\\', ch};
    // The escape is appended without being rendered or passed to the log; the next RenderNew reads
    // it along with the text that follows.
    AppendUnits(std::u16string_view(units, 2));
}

// ---- rendering ----

std::u16string_view gDocFrame::DocText() const {
    // The view points into the document's own buffer, so it must not be kept across a write or a
    // free. The division drops an odd last byte.
    TMemoryStream& doc = const_cast<TMemoryStream&>(doc_);
    const uint8_t* bytes = doc.GetBuffer();
    if (bytes == nullptr) return {};
    return std::u16string_view(reinterpret_cast<const char16_t*>(bytes), doc.Size() / sizeof(char16_t));
}

bool gDocFrame::WaitsForClose() {
    // Offsets here are in bytes and the search is in units. After "\v(abc" at the start the scan
    // end is 12; appending "de" searches from unit 6 and moves it to 16; appending ")" searches
    // from unit 8, finds it and lets the parse go on.
    if (openEscapeAt_ < 0 || openEscapeAt_ != LastPos) return false;
    // The escape's text runs to the first ")": until one is appended the parse would stop at the
    // same backslash again. Only the units appended since the last look are searched, so a long
    // unclosed escape costs each append its own length, not the whole tail's.
    const std::u16string_view text = DocText();
    const size_t from = std::min(static_cast<size_t>(openScanEnd_) / 2, text.size());
    if (text.find(u')', from) != std::u16string_view::npos) {
        openEscapeAt_ = -1;
        return false;
    }
    openScanEnd_ = static_cast<uint32_t>(text.size() * 2);
    return true;
}

void gDocFrame::NoteOpenParenthesis(const TMarkupResult& result) {
    if (!result.openParenthesis) {
        openEscapeAt_ = -1;
        return;
    }
    // LastPos must already be up to date, since it is then the byte offset of the escape's
    // backslash. Other unfinished escapes are not noted and are simply parsed again on the next
    // append.
    openEscapeAt_ = LastPos;
    openScanEnd_ = doc_.Size();
}

void gDocFrame::MoveOpenEscapeBack(int32_t bytes) {
    if (openEscapeAt_ < 0) return;
    // Both offsets move down with a document that has lost bytes at its front: 100 and 140 less 60
    // give 40 and 80. LastPos is not moved here, and WaitsForClose ignores the note unless the two
    // match, so the caller must shift it equally.
    openEscapeAt_ = std::max(openEscapeAt_ - bytes, 0);
    openScanEnd_ = openScanEnd_ > static_cast<uint32_t>(bytes) ? openScanEnd_ - bytes : 0;
}

void gDocFrame::RenderNew() {
    if (WaitsForClose()) return;
    const std::u16string_view text = DocText();
    const size_t from = std::min(static_cast<size_t>(std::max(LastPos, 0)) / 2, text.size());
    int32_t consumed = 0;
    const int32_t count =
        RenderMarkup(text.data() + from, static_cast<int32_t>(text.size() - from), &consumed);
    // The parse may stop before the end, and LastPos then marks where the next call resumes. After
    // "ab" it is 4; appending "c\" consumes one unit and makes it 6, so a following "n" is read
    // together with its backslash.
    LastPos = static_cast<int32_t>((from + static_cast<size_t>(consumed)) * 2);
    DocNum += count;
    NoteOpenParenthesis(lastParse_);
}

int32_t gDocFrame::RenderMarkup(const char16_t* text, int32_t count, int32_t* consumed) {
    // The result is kept for the callers, which need to know about an open parenthesis. The
    // document, LastPos and DocNum are not changed here.
    lastParse_ = TMarkupResult();
    if (text != nullptr && count > 0)
        lastParse_ = ParseMarkup(std::u16string_view(text, static_cast<size_t>(count)), *this);
    if (consumed) *consumed = lastParse_.consumed;
    return lastParse_.characters;
}

void gDocFrame::Rebuild() {
    ClearSurface();
    // The attributes go back to the document's start and must reach the styles before anything is
    // drawn. The replay calls each handler again, so voice markers are collected anew and the host
    // receives the interval escapes once more.
    gDocAttr::CopyFrom(startAttr_);
    ApplyStyle();
    const std::u16string_view text = DocText();
    RenderMarkup(text.data(), static_cast<int32_t>(text.size()), nullptr);
    // A parenthesis the document leaves open where rendering stopped waits for its ")" as before.
    if (lastParse_.openParenthesis && static_cast<int32_t>(lastParse_.consumed) * 2 == LastPos)
        NoteOpenParenthesis(lastParse_);
    else
        openEscapeAt_ = -1;
    Invalidate();
}

// ---- character placement ----

text_layout::TLayoutPen gDocFrame::PenState() const {
    // The pen is held in two places: the layout's own state in wrap_, and X, Y and Indent in the
    // attributes. Escapes such as \x change the attributes directly, so those override the copy
    // here, and StorePen brings both back in step.
    text_layout::TLayoutPen pen = wrap_;
    pen.x = X;
    pen.y = Y;
    pen.indent = Indent;
    return pen;
}

void gDocFrame::StorePen(const text_layout::TLayoutPen& pen) {
    wrap_ = pen;
    X = pen.x;
    Y = pen.y;
    Indent = pen.indent;
}

text_layout::TLayoutRules gDocFrame::LayoutRules() const {
    const TDocHost& host = host_ ? *host_ : DefaultHost();
    const int32_t width = area_.IsEmpty() ? 0 : area_.right - area_.left;
    return text_layout::TLayoutRules::From(*this, width, host.IsHalfWidthSpace());
}

void gDocFrame::SetPenToStart() {
    X = Indent1st;
    // DrawRuby draws one ruby height above the character, so starting this far down puts the first
    // line's ruby at the top edge of the surface.
    Y = RubyHeight();
    Indent = Indent1st;
}

void gDocFrame::RebuildFonts() {
    if (!mainStyle_.fontDirty) return;
    mainStyle_.CreateFont();
    mainStyle_.fontDirty = false;
    if (!rubyStyle_.fontDirty) return;
    rubyStyle_.CreateFont();
    rubyStyle_.fontDirty = false;
}

void gDocFrame::InvalidateRect(const TRect& rect) {
    sprite_.InvalidateRect(rect);
    redraw_ = true;
}

void gDocFrame::MarkStyleFlags(TTextStyle& style, uint32_t flags) {
    if (style.flags == flags) return;
    style.flags = flags;
    style.fontDirty = true;
}

void gDocFrame::DrawGlyph(char16_t ch, int32_t x, int32_t y) {
    // Needs a surface; PutCharacter checks for one first.
    glyphs_.DrawStringToBitmap(*surface_, x, y, mainStyle_, std::u16string_view(&ch, 1));
}

void gDocFrame::DrawSymbol(MaskPicture& image, int32_t x, int32_t y) {
    const uint32_t shadow = Opaque(BkCol);
    // Shadow and outline are drawn first so that the symbol itself covers them. The outline is the
    // same picture moved one pixel in each of four directions.
    if (FontAttr & kShadow) image.ApplyColorClipped(*surface_, x + 2, y + 2, shadow, 255);
    if (FontAttr & kOutline) {
        image.ApplyColorClipped(*surface_, x - 1, y, shadow, 255);
        image.ApplyColorClipped(*surface_, x + 1, y, shadow, 255);
        image.ApplyColorClipped(*surface_, x, y - 1, shadow, 255);
        image.ApplyColorClipped(*surface_, x, y + 1, shadow, 255);
    }
    image.ApplyColorClipped(*surface_, x, y, Opaque(Color), 255);
}

void gDocFrame::DrawRuby(const std::u16string& segment, int32_t x, int32_t y) {
    const int32_t h = RubyHeight();
    // The width is estimated at half the ruby height per character and centred over the main one:
    // with FontSize 24, a ruby height of 10 and 4 characters it is 20, so the text starts 2 pixels
    // right of x.
    const int64_t w = static_cast<int64_t>(segment.size()) * h / 2;
    const int64_t rx = x + (static_cast<int64_t>(FontSize) - w) / 2;
    const int64_t ry = static_cast<int64_t>(y) - h;
    // The limits here and the cap on width below leave room for the additions that make the redraw
    // rectangle, so its edges cannot overflow.
    if (rx < INT32_MIN / 2 || rx > INT32_MAX / 2 || ry < INT32_MIN / 2 || ry > INT32_MAX / 2) return;
    const int32_t left = static_cast<int32_t>(rx);
    const int32_t top = static_cast<int32_t>(ry);
    glyphs_.DrawStringToBitmap(*surface_, left, top, rubyStyle_, segment);
    const int32_t width = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX / 4));
    InvalidateRect(TRect::FromEdges(left - 2, top - 2, left + width + 4, top + h + 4));
}

void gDocFrame::PutCharacter(char16_t ch) {
    text_layout::TLayoutPen pen = PenState();
    // The character is placed first, drawn at that place, and the pen is advanced afterwards, so
    // drawing uses the position the layout chose and not the old X and Y.
    text_layout::TPlacement placement = text_layout::PlaceCharacter(pen, ch);
    const int32_t x = placement.x;
    const int32_t y = placement.y;
    // The attribute setters only mark fonts, so several escapes in a row cost one rebuild at the
    // next character.
    RebuildFonts();
    // A pen far outside any surface (saturated by huge steps) draws nothing, so no drawing
    // position derived from it can overflow.
    const bool nearSurface = surface_ && std::abs(static_cast<int64_t>(x)) < kFarAway &&
                             std::abs(static_cast<int64_t>(y)) < kFarAway;
    if (nearSurface) {
        const TDocHost& host = host_ ? *host_ : DefaultHost();
        MaskPicture* image = nullptr;
        if (!host.FindSymbol(ch, image)) {
            DrawGlyph(ch, x, y);
        } else if (image != nullptr && surface_->HasAlpha()) {
            DrawSymbol(*image, x, y);
        }
        const int32_t size = std::clamp(FontSize, 0, platform::kMaxFontHeight);
        InvalidateRect(TRect::FromEdges(x - 2, y - 2, x + size + 4, y + size + 4));
    }
    X = x;
    Y = y;
    if (!rubyQueue_.empty()) {
        if (nearSurface && RubyHeight() > 0) DrawRuby(rubyQueue_.front(), x, y);
        // The segment is taken off even when it is not drawn, which keeps the queue in step with
        // the characters.
        rubyQueue_.pop_front();
    }
    text_layout::AdvanceCharacter(pen, ch, LayoutRules(), placement);
    StorePen(pen);
}

void gDocFrame::LineBreak() {
    // Ruby still waiting is not dropped at a break and goes to the first characters of the next
    // line.
    text_layout::TLayoutPen pen = PenState();
    text_layout::BreakLine(pen, LayoutRules());
    StorePen(pen);
}

void gDocFrame::AddRuby(const std::u16string& segment) {
    // Segments of a second ruby escape queue behind those of an earlier one that are not used up
    // yet.
    rubyQueue_.push_back(segment);
}

void gDocFrame::SetPitch(int32_t n) {
    LS = ToS16(n);
}

void gDocFrame::SetLineHeight(int32_t n) {
    LH = ToS16(n);
    const int32_t rubySize = FontHeightOf(RubyHeight());
    if (rubyStyle_.size == rubySize) return;
    rubyStyle_.size = rubySize;
    rubyStyle_.fontDirty = true;
}

void gDocFrame::SetX(int32_t n) {
    X = ToS16(n);
}

void gDocFrame::SetY(int32_t n) {
    Y = ToS16(n);
}

void gDocFrame::SetIndentHead(const std::u16string& text) {
    IndentHead = text;
}

void gDocFrame::SetIndentTail(const std::u16string& text) {
    IndentTail = text;
}

void gDocFrame::SetBold(bool on) {
    SetFontAttrBits(kBold, on);
    ApplyFontAttr();
}

void gDocFrame::SetItalic(bool on) {
    SetFontAttrBits(kItalic, on);
    ApplyFontAttr();
}

void gDocFrame::SetShadow(bool on) {
    SetFontAttrBits(kShadow, on);
    ApplyFontAttr();
}

void gDocFrame::SetOutline(bool on) {
    SetFontAttrBits(kOutline, on);
    // SetFontAttrBits has just switched the outline in the ruby style as well; this call takes it
    // off the ruby again.
    ApplyFontAttr();
}

void gDocFrame::SetUnderline(bool on) {
    SetFontAttrBits(kUnderline, on);
    ApplyFontAttr();
}

void gDocFrame::SetAttr200(bool on) {
    SetFontAttrBits(kAttr200, on);
    ApplyFontAttr();
}

void gDocFrame::SetColor(uint32_t colorref) {
    // Text already drawn keeps its colour, since this affects the characters that follow.
    Color = MarkupColorToArgb(colorref);
    mainStyle_.textColor = Opaque(Color);
    rubyStyle_.textColor = Opaque(Color);
}

void gDocFrame::SetShadowColor(uint32_t colorref) {
    BkCol = MarkupColorToArgb(colorref);
    mainStyle_.edgeColor = Opaque(BkCol);
    rubyStyle_.edgeColor = Opaque(BkCol);
}

void gDocFrame::SetSize(int32_t n) {
    // The layout attribute keeps the given number while the fonts use the limited one: "\s(0)"
    // leaves FontSize at 0 and the main font at 1.
    FontSize = ToS16(n);
    const int32_t mainSize = FontHeightOf(FontSize);
    const int32_t rubySize = FontHeightOf(RubyHeight());
    if (mainStyle_.size != mainSize) {
        mainStyle_.size = mainSize;
        mainStyle_.fontDirty = true;
    }
    if (rubyStyle_.size != rubySize) {
        rubyStyle_.size = rubySize;
        rubyStyle_.fontDirty = true;
    }
}

void gDocFrame::SetFont(const std::u16string& face) {
    Font = face;
    ApplyFace();
}

void gDocFrame::AddVoiceMarker(const std::u16string& text) {
    // The position is the pen before the next character is placed. ClearSurface drops the markers
    // and a replay collects them again.
    voiceMarkers_.push_back(TVoiceMarker{text, X, Y});
}

void gDocFrame::SetTextInterval(int32_t n) {
    // The value goes to the host and is not stored in the window; without a host it is ignored.
    if (host_) host_->SetTextInterval(n);
}

void gDocFrame::SetIntervalEnable(bool on) {
    if (host_) host_->SetIntervalEnable(on);
}

// ---- area and visibility ----

void gDocFrame::SetArea(const TRect& rect) {
    DetachSurface();
    // The area is kept even when no surface can be made for it; the text is then still laid out,
    // but nothing is drawn. A new surface starts empty, so a caller that wants the existing text
    // on it must call Rebuild.
    area_ = rect;
    if (rect.IsEmpty()) return;
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) return;
    auto surface = std::make_unique<TBitmap32>();
    if (!surface->CreateFilled(width, height, 0)) return;
    surface->SetAlphaFlag(1);
    surface_ = std::move(surface);
    sprite_.SetPicture(surface_.get());
    sprite_.SetPosition(rect.left, rect.top);
    Invalidate();
}

void gDocFrame::SetVisibleBits(int32_t bits) {
    // Bits 1 to 4 are replaced and the others stay: mode 0x07 with bits 0x08 gives 0x09. The
    // argument is not masked, so bits it sets outside that range are added.
    VisibleMode = bits | (VisibleMode & ~0x1E);
}

void gDocFrame::SetBlend(int32_t n) {
    Blend = n;
    Invalidate();
}

int32_t gDocFrame::GetShownBlend() const {
    const TDocHost& host = host_ ? *host_ : DefaultHost();
    // Hiding does not change Blend, so a window shown again returns at its former opacity.
    return host.AreWindowsShown() ? Blend : 0;
}

void gDocFrame::DrawTo(TBitmap32& target) const {
    if (!surface_) return;
    // A copy is drawn so that the opacity set here does not alter the sprite that RegisterDraw
    // puts in a layer.
    SprObj sprite(sprite_);
    sprite.SetOpacity(static_cast<uint32_t>(std::clamp(GetShownBlend(), 0, 255)));
    sprite.Draw(target);
}

/*
 * Indexes the markup copied to the backlog and draws the stretch of it that the view selects.
 * Arriving text goes through RenderNew and Index, where TIndexer turns parsed items into layout
 * calls and AfterLayoutItem stores the byte offset at which the next entry begins. Scroll later
 * uses those offsets to cut a piece out of the document and passes it to the window's parser for
 * drawing. The two passes share the document, Mode and the attributes but have separate pens, so
 * both must treat line breaks alike or the drawn lines drift from the index.
 */
#include "script/messages/backlog.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/core/state_archive.h"
#include "script/messages/document_manager.h"

// The indexing pass's handler: characters and line and page marks go to the backlog's layout
// operations; attribute escapes change nothing in the index, except that x and y positions begin a
// new line.
class gDocLog::TIndexer : public TMarkupHandler {
  public:
    TIndexer(gDocLog& log, int32_t base) : log_(log), base_(base) {}

    int32_t characters = 0;

    void PutCharacter(char16_t ch) override { log_.LayoutChar(ch); }
    void LineBreak() override { log_.LayoutLineBreak(); }
    void PageMark() override { log_.LayoutPage(); }
    void AddRuby(const std::u16string&) override {}
    void SetPitch(int32_t) override {}
    void SetLineHeight(int32_t) override {}
    void SetX(int32_t) override { log_.LayoutLineBreak(); }
    void SetY(int32_t) override { log_.LayoutLineBreak(); }
    void SetIndentHead(const std::u16string&) override {}
    void SetIndentTail(const std::u16string&) override {}
    void SetBold(bool) override {}
    void SetItalic(bool) override {}
    void SetShadow(bool) override {}
    void SetOutline(bool) override {}
    void SetUnderline(bool) override {}
    void SetAttr200(bool) override {}
    void SetColor(uint32_t) override {}
    void SetShadowColor(uint32_t) override {}
    void SetSize(int32_t) override {}
    void SetFont(const std::u16string&) override {}
    void AddVoiceMarker(const std::u16string&) override {}
    void SetTextInterval(int32_t) override {}
    void SetIntervalEnable(bool) override {}
    // Runs after the item's own handler, so an entry the item made due begins behind it. The
    // parser counts UTF-16 units within the text it was given, the index counts bytes of the
    // document: base 40 and 3 units passed give offset 46.
    void AfterItem(int32_t consumedUnits) override { log_.AfterLayoutItem(base_ + 2 * consumedUnits); }

  private:
    gDocLog& log_;
    int32_t base_;
};

gDocLog::gDocLog() : gDocFrame(0) {
    VisibleMode = 0;
    Blend = 255;
    RecLog = false;
    // Entry 0 has no slot in entries_ but does have page attributes, so this list starts with one
    // element.
    pageAttrs_.emplace_back(StartAttr());
}

gDocLog::~gDocLog() = default;

void gDocLog::SetScreenSize(int32_t width, int32_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

// The window's reset runs first because the values set after it replace its own. On a 640 by 480
// screen the area's edges become 16, 16, 608 and 448.
void gDocLog::Reset() {
    gDocFrame::Reset();
    VisibleMode = 0;
    Blend = 255;
    RecLog = false;
    Mode = kDefaultMode;
    Capacity = kDefaultCapacity;
    scrollBack_ = 0;
    viewOpen_ = false;
    SetArea(TRect::FromEdges(16, 16, screenWidth_ - 32, screenHeight_ - 32));
    ClearLog(0);
}

void gDocLog::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gDocLog");
    gDocFrame::Serialize(archive);
    int mode = Mode;
    int capacity = Capacity;
    archive.SerializeInt(u"Mode", mode);
    archive.SerializeInt(u"Capacity", capacity);
    if (archive.IsStoring()) return;
    Mode = mode;
    Capacity = capacity;
    // Relayout copies the current attributes over the start attributes. Making the start
    // attributes current first keeps the loaded ones from being overwritten.
    CopyFrom(StartAttr());
    Relayout();
}

void gDocLog::ReleaseSurface() {
    gDocFrame::ReleaseSurface();
    ClearLog(0);
}

void gDocLog::ClearText() {
    // The mark is stored as markup, so it stays in the document and a later Relayout finds the
    // page boundary again.
    AppendAndRender(u"\\p");
}

void gDocLog::RenderNew() {
    if (WaitsForClose()) return;
    const std::u16string_view text = DocText();
    const size_t start = static_cast<size_t>(LastPos) / 2;
    if (start > text.size()) return;
    // LastPos is in bytes and the parser works in units: LastPos 20 starts at unit 10, and 5 units
    // consumed move it to 30. Units left unconsumed stay ahead of LastPos and are parsed again
    // together with the text that follows.
    const TMarkupResult result = Index(text.substr(start), LastPos);
    LastPos += 2 * result.consumed;
    DocNum += result.characters;
    NoteOpenParenthesis(result);
}

int32_t gDocLog::RenderMarkup(const char16_t* text, int32_t count, int32_t* consumed) {
    // A piece cut for the view starts with no character placed, so in line mode a break at its
    // front adds no empty line.
    charPlaced_ = false;
    return gDocFrame::RenderMarkup(text, count, consumed);
}

void gDocLog::PutCharacter(char16_t ch) {
    charPlaced_ = true;
    gDocFrame::PutCharacter(ch);
}

void gDocLog::PageMark() {
    if (!IsPageMode()) LineBreak();
}

void gDocLog::LineBreak() {
    if (!IsPageMode() && !charPlaced_) return;
    charPlaced_ = false;
    gDocFrame::LineBreak();
}

// In line mode the backlog draws every line in its own attributes, so the windows' attribute
// escapes pass by; in page mode a page looks as it did in its window.
void gDocLog::SetPitch(int32_t n) {
    if (IsPageMode()) gDocFrame::SetPitch(n);
}
void gDocLog::SetLineHeight(int32_t n) {
    if (IsPageMode()) gDocFrame::SetLineHeight(n);
}
void gDocLog::SetIndentHead(const std::u16string& text) {
    if (IsPageMode()) gDocFrame::SetIndentHead(text);
}
void gDocLog::SetIndentTail(const std::u16string& text) {
    if (IsPageMode()) gDocFrame::SetIndentTail(text);
}
void gDocLog::SetBold(bool on) {
    if (IsPageMode()) gDocFrame::SetBold(on);
}
void gDocLog::SetItalic(bool on) {
    if (IsPageMode()) gDocFrame::SetItalic(on);
}
void gDocLog::SetShadow(bool on) {
    if (IsPageMode()) gDocFrame::SetShadow(on);
}
void gDocLog::SetOutline(bool on) {
    if (IsPageMode()) gDocFrame::SetOutline(on);
}
void gDocLog::SetUnderline(bool on) {
    if (IsPageMode()) gDocFrame::SetUnderline(on);
}
void gDocLog::SetAttr200(bool on) {
    if (IsPageMode()) gDocFrame::SetAttr200(on);
}
void gDocLog::SetColor(uint32_t colorref) {
    if (IsPageMode()) gDocFrame::SetColor(colorref);
}
void gDocLog::SetShadowColor(uint32_t colorref) {
    if (IsPageMode()) gDocFrame::SetShadowColor(colorref);
}
void gDocLog::SetSize(int32_t n) {
    if (IsPageMode()) gDocFrame::SetSize(n);
}
void gDocLog::SetFont(const std::u16string& face) {
    if (IsPageMode()) gDocFrame::SetFont(face);
}

void gDocLog::SetX(int32_t n) {
    if (IsPageMode()) {
        gDocFrame::SetX(n);
        return;
    }
    // TIndexer also answers a position escape with a line break; anything else here would put the
    // drawn lines elsewhere than the index says.
    LineBreak();
}

void gDocLog::SetY(int32_t n) {
    if (IsPageMode()) {
        gDocFrame::SetY(n);
        return;
    }
    LineBreak();
}

// The document, LastPos and entries_ describe the same bytes and have to be emptied together; an
// offset left from the old text would point into the new one.
void gDocLog::ClearLog(int32_t /*lines*/) {
    Doc().Rewind();
    LastPos = 0;
    DocNum = 0;
    ForgetOpenEscape();
    entries_.clear();
    LayoutReset();
    pageAttrs_.clear();
    pageAttrs_.push_back(PageStartAttributes());
}

void gDocLog::OpenView() {
    viewOpen_ = true;
    scrollBack_ = 0;
    // With n at 0, Scroll skips its no-movement test, so this draws even if the position was 0
    // already.
    Scroll(0);
    Invalidate();
}

bool gDocLog::Scroll(int32_t n) {
    const int64_t size = static_cast<int64_t>(entries_.size());
    // Lines per screen: the area's height over the line step. A step of 0 or less never reaches the
    // bottom and a step taller than the area fits no line; both show one line at a time, so that the
    // view always has an entry to start from.
    const int32_t lineStep = text_layout::LineStepOf(LH, FontSize);
    const int64_t height = static_cast<int64_t>(AreaBottom()) - AreaTop();
    const int64_t perScreen = IsPageMode() || lineStep <= 0 ? 1 : std::max<int64_t>(1, height / lineStep);

    int64_t back = static_cast<int64_t>(scrollBack_) - n;
    // The furthest position back puts entry 0 at the top. entries_ holds one offset fewer than
    // there are entries, hence the + 1: 10 offsets and 4 lines per screen give a limit of 7. With
    // too few entries to fill a screen the limit can be negative, which the next step raises to 0.
    if (n < 0) back = std::min(back, size - perScreen + 1);
    back = std::max<int64_t>(back, 0);
    if (n != 0 && back == scrollBack_) return false;
    scrollBack_ = static_cast<int32_t>(back);

    ClearSurface();
    SetPenToStart();
    // With 10 offsets, 4 lines per screen and back at 0, first is 7, so entries 7 to 10 are in
    // view; back at 7 gives 0.
    const int64_t first = std::max<int64_t>(0, size - perScreen - back + 1);
    const int64_t last = IsPageMode() ? first : first + perScreen;
    const std::u16string_view text = DocText();
    // Entry k begins at entries_[k - 1], a byte offset halved to units; entry 0 begins with the
    // document.
    const size_t begin = first == 0 ? 0 : static_cast<size_t>(entries_[first - 1]) / 2;
    // In page mode last equals first, and entries_[first] is where the following page begins. The
    // newest entry has no successor and runs to the end of the text.
    size_t end = last < size ? static_cast<size_t>(entries_[last]) / 2 : text.size();
    end = std::min(end, text.size());
    if (IsPageMode() && first < static_cast<int64_t>(pageAttrs_.size())) {
        // Escapes within a page build on the attributes it began with, so these are restored
        // before its markup is drawn.
        CopyFrom(pageAttrs_[first]);
        ApplyStyle();
    }
    if (begin < end) RenderMarkup(text.data() + begin, static_cast<int32_t>(end - begin), nullptr);
    return true;
}

void gDocLog::CloseView() {
    viewOpen_ = false;
    Invalidate();
}

int32_t gDocLog::LayoutMarkup(const char16_t* text, int32_t count, int32_t* consumed, int32_t base) {
    const TMarkupResult result = Index(std::u16string_view(text, count > 0 ? count : 0), base);
    if (consumed) *consumed = result.consumed;
    return result.characters;
}

void gDocLog::Relayout() {
    // PageStartAttributes falls back on the start attributes when there is no current window, so
    // they take the new values before indexing begins.
    StartAttr().CopyFrom(*this);
    entries_.clear();
    LayoutReset();
    ClearSurface();
    ApplyStyle();
    const TMarkupResult result = Index(DocText(), 0);
    // The whole document was indexed again: rendering goes on after what this pass took.
    LastPos = 2 * result.consumed;
    Invalidate();
    NoteOpenParenthesis(result);
}

void gDocLog::LayoutPage() {
    if (!IsPageMode()) {
        LayoutLineBreak();
        return;
    }
    // A mark on a page without characters starts no entry, so repeated marks make one boundary.
    // After two characters, a mark of two units ends at unit 4 and entry 1 begins at byte 8.
    if (!hasContent_) return;
    entryDue_ = true;
    ++entryCounter_;
}

void gDocLog::LayoutChar(char16_t ch) {
    hasContent_ = true;
    if (IsPageMode()) return;
    const text_layout::TPlacement placement = text_layout::LayoutCharacter(layoutPen_, ch, IndexRules());
    // A character that hangs belongs to the line it hangs on, which the wrap before it had closed.
    if (placement.hung && entryCounter_ > 0) --entryCounter_;
    // If a hung character wraps in turn, the counter returns to its former value and
    // AfterLayoutItem overwrites the last offset instead of adding one: a line start stored as 40
    // becomes 42.
    if (placement.wrapped) {
        ++entryCounter_;
        entryDue_ = true;
    }
}

void gDocLog::LayoutLineBreak() {
    if (IsPageMode() || !hasContent_) return;
    // When BreakLine returns false the counter stays, and the due entry just moves the last offset
    // past the break.
    if (text_layout::BreakLine(layoutPen_, IndexRules())) ++entryCounter_;
    entryDue_ = true;
}

// ClearLog and Relayout both empty entries_ beside this call, because a counter of 0 has to match
// an empty index.
void gDocLog::LayoutReset() {
    layoutPen_ = text_layout::TLayoutPen{};
    layoutPen_.x = Indent1st;
    layoutPen_.y = RubyHeight();
    layoutPen_.indent = Indent1st;
    entryCounter_ = 0;
    entryDue_ = false;
    hasContent_ = false;
    charPlaced_ = false;
}

TMarkupResult gDocLog::Index(std::u16string_view text, int32_t base) {
    TIndexer indexer(*this, base);
    return ParseMarkup(text, indexer);
}

void gDocLog::AfterLayoutItem(int32_t byteOffset) {
    if (!entryDue_) return;
    entryDue_ = false;
    hasContent_ = false;
    // Sizing to the counter either appends a slot or keeps the last one to be overwritten. A
    // counter of 0 leaves nothing to store, since entry 0 has no offset.
    entries_.resize(static_cast<size_t>(entryCounter_));
    if (!entries_.empty()) entries_.back() = byteOffset;
    if (!IsPageMode()) return;
    pageAttrs_.resize(static_cast<size_t>(entryCounter_) + 1);
    pageAttrs_.back().CopyFrom(PageStartAttributes());
}

text_layout::TLayoutRules gDocLog::IndexRules() const {
    // The index counts U+3000 as a full cell whatever the half-width-space flag says.
    return text_layout::TLayoutRules::From(*this, AreaRight() - AreaLeft(), false);
}

gDocAttr gDocLog::PageStartAttributes() const {
    // The window's current attributes are the ones its next page begins with (a window's ClearText
    // mirrors its page mark before it takes them as its new start attributes); its start
    // attributes would be those of the page just ended. The pen stands where a page begins.
    const gDocFrame* current = manager_ ? manager_->CurrentFrame() : nullptr;
    gDocAttr attrs;
    attrs.CopyFrom(current ? static_cast<const gDocAttr&>(*current) : StartAttr());
    attrs.X = attrs.Indent1st;
    attrs.Y = attrs.RubyHeight();
    attrs.Indent = attrs.Indent1st;
    return attrs;
}

bool gDocLog::MakeRoom(uint32_t bytes) {
    if (gDocFrame::MakeRoom(bytes)) return true;
    const int64_t size = Doc().Size();
    const int64_t ceiling = DocCeiling();
    // Cutting at offset o leaves size - o + bytes, which meets the target once o is at least size
    // + bytes - target. With ceiling 1000, size 990 and 30 new bytes, half the ceiling asks for
    // 520; of the offsets 300, 600 and 900 it takes 600, drops two entries and ends at 420 bytes.
    for (const int64_t target : {ceiling / 2, ceiling}) {
        // The index is ascending: the first entry that begins late enough is the new first one.
        const auto keep = std::lower_bound(entries_.begin(), entries_.end(), size + bytes - target);
        if (keep == entries_.end()) continue;
        DropEntries(static_cast<int32_t>(keep - entries_.begin() + 1));
        return true;
    }
    return false;
}

void gDocLog::DropEntries(int32_t entries) {
    if (entries <= 0 || entries_.empty()) return;
    const size_t count = std::min(static_cast<size_t>(entries), entries_.size());
    // The cut is the start of the first entry kept. With offsets 300, 600, 900 and count 2 it is
    // 600, and 900 becomes 300.
    const int32_t cut = entries_[count - 1];
    // Counted before the document is shortened, while the dropped markup can still be read.
    DocNum = std::max(0, DocNum - CountMarkupCharacters(DocText().substr(0, static_cast<size_t>(cut) / 2)));
    KeepDocFrom(static_cast<size_t>(cut) / 2);
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<ptrdiff_t>(count));
    for (int32_t& offset : entries_) offset -= cut;
    LastPos = std::max(0, LastPos - cut);
    MoveOpenEscapeBack(cut);
    entryCounter_ = std::max(0, entryCounter_ - static_cast<int32_t>(count));
    // Erasing count elements moves the attributes of the first kept page to index 0, where Scroll
    // looks for entry 0.
    if (pageAttrs_.size() > count) {
        pageAttrs_.erase(pageAttrs_.begin(), pageAttrs_.begin() + static_cast<ptrdiff_t>(count));
    } else {
        pageAttrs_.resize(1);
    }
    scrollBack_ = std::min<int32_t>(scrollBack_, static_cast<int32_t>(entries_.size()));
}

void gDocLog::KeepDocFrom(size_t fromUnit) {
    const std::u16string_view text = DocText();
    // Copied out first, because text is a view of the document's own bytes, which the rewind and
    // write replace.
    const std::u16string rest(text.substr(std::min(fromUnit, text.size())));
    TMemoryStream& doc = Doc();
    doc.Rewind();
    if (!rest.empty()) doc.Write(rest.data(), static_cast<uint32_t>(rest.size() * 2));
}

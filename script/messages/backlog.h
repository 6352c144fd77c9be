#pragma once
// gDocLog: the backlog. A message window that receives a copy of the markup written to the message
// windows and lets the player page back through it. While text arrives nothing is drawn: the
// backlog only indexes its document, laying the text out on a pen of its own and recording where
// each entry begins (a line of its own area in line mode, a window's page in page mode). When the
// log view is open it draws the entries the scroll position selects, with the window's parser and
// character placement and the replacements below.
//
// Old entries stay: the backlog keeps everything recorded since it was last cleared. Only when its
// markup would pass the document ceiling (kMaxDocBytes, far beyond the text of a whole game) are
// the oldest entries dropped from the front, the index, DocNum and the view following the cut.

#include <cstdint>
#include <string_view>
#include <vector>

#include "script/messages/message_window.h"
#include "script/messages/text_attributes.h"
#include "script/messages/text_layout.h"

class TStateArchive;
class gDoc;

class gDocLog : public gDocFrame {
  public:
    static constexpr int32_t kModeRecord = 0x1;  // the windows' mirrored writers reach the backlog
    static constexpr int32_t kModePage = 0x4;    // one entry per page instead of per line
    static constexpr int32_t kDefaultMode = 6;
    static constexpr int32_t kDefaultCapacity = 4096;

    gDocLog();
    ~gDocLog() override;

    // The manager whose current window gives the page attributes (not owned; null: the backlog's
    // own start attributes).
    void SetManager(const gDoc* manager) { manager_ = manager; }
    // The screen size Reset derives the default area from.
    void SetScreenSize(int32_t width, int32_t height);

    // --- replaced operations of the window ---
    // The window's reset, then VisibleMode 0, Blend 255, RecLog off, Mode 6, Capacity 4096, view
    // closed, area (16, 16, w - 32, h - 32), ClearLog.
    void Reset() override;
    // Section "gDocLog": the window's section, Mode and Capacity; loading lays the backlog out again.
    void Serialize(TStateArchive& archive) override;
    // The window's release of the surface, then ClearLog. (A new area replaces the surface without
    // it: the backlog's text outlives SetArea.)
    void ReleaseSurface() override;
    // A page mark "\p" instead of emptying: the backlog keeps the old page.
    void ClearText() override;
    // Indexes the markup appended since the last call (nothing is drawn).
    void RenderNew() override;
    // Clears character-placed, then the window's parser (drawing the view only).
    int32_t RenderMarkup(const char16_t* text, int32_t count, int32_t* consumed) override;
    // Nothing: the view is drawn by Scroll.
    void Rebuild() override {}
    // Records whether the mirrored writers reach it: the record bit of Mode.
    bool IsRecording() const override { return (Mode & kModeRecord) != 0; }

    void PutCharacter(char16_t ch) override;
    // Line mode: a line break; page mode: nothing.
    void PageMark() override;
    // Only in page mode or after a character was placed (line mode drops empty lines).
    void LineBreak() override;
    // Page mode: the window's version; line mode: ignored.
    void SetPitch(int32_t n) override;
    void SetLineHeight(int32_t n) override;
    void SetIndentHead(const std::u16string& text) override;
    void SetIndentTail(const std::u16string& text) override;
    void SetBold(bool on) override;
    void SetItalic(bool on) override;
    void SetShadow(bool on) override;
    void SetOutline(bool on) override;
    void SetUnderline(bool on) override;
    void SetAttr200(bool on) override;
    void SetColor(uint32_t colorref) override;
    void SetShadowColor(uint32_t colorref) override;
    void SetSize(int32_t n) override;
    void SetFont(const std::u16string& face) override;
    // Page mode: the window's version; line mode: a line break.
    void SetX(int32_t n) override;
    void SetY(int32_t n) override;
    // Nothing: drawing old text in the view must not change the pace of the text the windows
    // are putting out now.
    void SetTextInterval(int32_t /*n*/) override {}
    void SetIntervalEnable(bool /*on*/) override {}

    // --- the backlog's own operations ---
    // Empties the backlog (the argument is always 0): document, index, layout state; the page
    // attributes become one entry with the attributes the current window's next page begins with.
    virtual void ClearLog(int32_t lines = 0);
    // View open at the newest entries, drawn.
    virtual void OpenView();
    // Moves the view by n entries (positive towards the newest) and draws it. False when n is not 0
    // and the view could not move (it stands at the oldest or newest end already).
    virtual bool Scroll(int32_t n);
    virtual void CloseView();
    // The indexing pass over count units at the document's byte offset base: returns the characters
    // counted and stores the units passed over in consumed (when given).
    virtual int32_t LayoutMarkup(const char16_t* text, int32_t count, int32_t* consumed, int32_t base = 0);
    // Lays the whole document out again with the current attributes (after a load or a change of
    // area or attributes).
    virtual void Relayout();

    // Pieces of the indexing pass.
    virtual void LayoutPage();
    virtual void LayoutChar(char16_t ch);
    virtual void LayoutLineBreak();
    // The indexing pen to the start of a document, entry counter 0, every flag clear.
    void LayoutReset();

    bool IsViewOpen() const { return viewOpen_; }
    bool IsPageMode() const { return (Mode & kModePage) != 0; }
    // Entries indexed: one more than the index holds (entry 0 begins at 0).
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()) + 1; }
    // Byte offsets in Doc where entries 1, 2, ... begin.
    const std::vector<int32_t>& EntryIndex() const { return entries_; }
    const std::vector<gDocAttr>& PageAttributes() const { return pageAttrs_; }
    int32_t ScrollBack() const { return scrollBack_; }

    int32_t Mode = kDefaultMode;
    int32_t Capacity = kDefaultCapacity;  // set by its command and saved; it limits nothing

  protected:
    // Past the document ceiling the oldest whole entries go, enough to leave the document with the
    // new markup at half the ceiling (or, failing that, under it), so that cuts come seldom. False,
    // nothing dropped, when even dropping every finished entry leaves no room.
    bool MakeRoom(uint32_t bytes) override;

  private:
    class TIndexer;
    friend class TIndexer;

    // Parses with the indexer; the result tells an escape left open at the end.
    TMarkupResult Index(std::u16string_view text, int32_t base);
    // After each character or escape of the indexing pass: starts the entry that is due.
    void AfterLayoutItem(int32_t byteOffset);
    text_layout::TLayoutRules IndexRules() const;
    // The attributes a page of the manager's current window begins with: its current attributes
    // with the pen at the start of a page (the backlog's own start attributes without a manager).
    gDocAttr PageStartAttributes() const;
    // Drops the first `entries` entries (1 ..= index size) from the front of the document; the
    // index, LastPos, DocNum (less the characters dropped), the page attributes and the scroll
    // position follow.
    void DropEntries(int32_t entries);
    // Replaces the document's units with the ones from `fromUnit` on.
    void KeepDocFrom(size_t fromUnit);

    const gDoc* manager_ = nullptr;
    int32_t screenWidth_ = 640;
    int32_t screenHeight_ = 480;
    std::vector<int32_t> entries_;
    int32_t scrollBack_ = 0;
    bool viewOpen_ = false;
    // The indexing pass's own pen, apart from the drawing pen.
    text_layout::TLayoutPen layoutPen_;
    int32_t entryCounter_ = 0;
    bool entryDue_ = false;
    bool hasContent_ = false;
    // A character was drawn since the last line break of the drawing pass.
    bool charPlaced_ = false;
    std::vector<gDocAttr> pageAttrs_;
};

#pragma once
// The message window and its markup.
//
// - TMarkupHandler / ParseMarkup: the markup language of message text. Every UTF-16 unit that is
//   not part of a backslash escape is a character; escapes carry every change of attribute,
//   position, ruby and voice. The parser calls one handler operation per character or escape, so
//   the window (drawing) and the backlog (indexing) share one grammar.
// - TDocHost: what a window asks of the document manager that owns it (show flag, half-width
//   space, symbol pictures, the backlog, the "TextBold" and "Font" settings, the text interval).
// - gDocFrame: one message window: a rectangle of the screen whose text is laid out and drawn,
//   character by character, into a transparent 32-bit surface shown as a sprite in one screen
//   layer. Its document is kept whole with the attributes in force at its start, so it can be
//   rendered again from scratch after a load.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/stream.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/geometry.h"
#include "graphics/text/glyph_renderer.h"
#include "graphics/text/text_style.h"
#include "script/messages/text_attributes.h"
#include "script/messages/text_layout.h"

class MaskPicture;
class TBitmap32;
class TLayerContainer;
class TStateArchive;
class gDocFrame;

// The operations the markup parser calls, one per character or escape.
class TMarkupHandler {
  public:
    virtual ~TMarkupHandler() = default;

    virtual void PutCharacter(char16_t ch) = 0;                   // a plain unit, \\, \" or \'
    virtual void LineBreak() = 0;                                 // U+000A or \n
    virtual void PageMark() = 0;                                  // \p
    virtual void AddRuby(const std::u16string& segment) = 0;      // each segment of \r(..-..)
    virtual void SetPitch(int32_t n) = 0;                         // \w
    virtual void SetLineHeight(int32_t n) = 0;                    // \h
    virtual void SetX(int32_t n) = 0;                             // \x
    virtual void SetY(int32_t n) = 0;                             // \y
    virtual void SetIndentHead(const std::u16string& text) = 0;   // \t(..)
    virtual void SetIndentTail(const std::u16string& text) = 0;   // \T(..)
    virtual void SetBold(bool on) = 0;                            // \b \B
    virtual void SetItalic(bool on) = 0;                          // \i \I
    virtual void SetShadow(bool on) = 0;                          // \a \A
    virtual void SetOutline(bool on) = 0;                         // \g \G
    virtual void SetUnderline(bool on) = 0;                       // \u \U
    virtual void SetAttr200(bool on) = 0;                         // \l \L
    virtual void SetColor(uint32_t colorref) = 0;                 // \c, 0x00BBGGRR
    virtual void SetShadowColor(uint32_t colorref) = 0;           // \k, 0x00BBGGRR
    virtual void SetSize(int32_t n) = 0;                          // \s
    virtual void SetFont(const std::u16string& face) = 0;         // \f(..), never with an empty face
    virtual void AddVoiceMarker(const std::u16string& text) = 0;  // \v(..), never with an empty text
    virtual void SetTextInterval(int32_t n) = 0;                  // \m
    virtual void SetIntervalEnable(bool on) = 0;                  // \q (false) \Q (true)
    // After every character or escape, with the units passed over so far (the backlog starts its
    // entries here).
    virtual void AfterItem(int32_t /*consumedUnits*/) {}
};

// What one parse did.
struct TMarkupResult {
    int32_t characters = 0;  // characters put (plain units and the three quoting escapes)
    int32_t consumed = 0;    // units passed over; an incomplete escape at the end is not passed
    // The parse stopped at an escape whose parenthesis is not closed (consumed is its backslash).
    bool openParenthesis = false;
};

// Parses the markup, calling the handler. An escape that cannot be completed inside the text ends
// the parse at its backslash. Parenthesised text runs to the first ")" and no unit inside it is
// special: "\v(voice\v001)" names the voice "voice\v001".
TMarkupResult ParseMarkup(std::u16string_view text, TMarkupHandler& handler);

// The characters a parse of the text puts (plain units and the three quoting escapes).
int32_t CountMarkupCharacters(std::u16string_view text);

// One voice escape and the pen position where it stood.
struct TVoiceMarker {
    std::u16string text;
    int32_t x = 0;
    int32_t y = 0;
};

// What a window asks of the document manager. A window without a host takes the answers of this
// base: windows shown, no half-width spaces, no symbols, no backlog, "TextBold" off, default face.
class TDocHost {
  public:
    virtual ~TDocHost() = default;
    // The show flag: while false every window sprite is drawn with opacity 0.
    virtual bool AreWindowsShown() const { return true; }
    // U+3000 advances half a cell.
    virtual bool IsHalfWidthSpace() const { return false; }
    // True when ch is a symbol character; image is its alpha picture (null: draws nothing).
    virtual bool FindSymbol(char16_t /*ch*/, MaskPicture*& image) const {
        image = nullptr;
        return false;
    }
    // The backlog frame the writers mirror into (null: no mirror).
    virtual gDocFrame* LogFrame() const { return nullptr; }
    // The "TextBold" setting of "Q8Status".
    virtual bool IsTextBold() const { return false; }
    // The "Font" setting of "Q8Status": the face used while a window's Font is empty.
    virtual std::u16string DefaultFace() const;
    // The text-output task's interval and its enable flag (\m, \q, \Q).
    virtual void SetTextInterval(int32_t /*interval*/) {}
    virtual void SetIntervalEnable(bool /*on*/) {}
};

class gDocFrame : public gDocAttr, public TMarkupHandler {
  public:
    static constexpr int32_t kDefaultDepth = 200;
    static constexpr int32_t kDefaultVisibleMode = 63;
    static constexpr int32_t kLayerCount = 256;  // Depth must lie in 0..255 to be registered
    // The most markup one document holds: 32 MiB, 16 million units, far beyond the text of a whole
    // game. It only bounds memory when an escape is never closed (everything after it waits for
    // its ")") or text is never cleared; an append that would pass it is dropped.
    static constexpr uint32_t kMaxDocBytes = 32u << 20;

    explicit gDocFrame(int32_t frameNumber);
    ~gDocFrame() override;
    gDocFrame(const gDocFrame&) = delete;
    gDocFrame& operator=(const gDocFrame&) = delete;

    // --- attributes (gDocAttr overrides) ---
    // Sets or clears the bits in FontAttr and in the flags of both text styles.
    void SetFontAttrBits(uint32_t mask, bool on) override;
    // FontAttr and both styles' flags := value.
    void SetFontAttr(uint32_t value) override;
    // The window differs from its reset state (start attributes, LastPos, DocNum, area, Depth,
    // VisibleMode, RecLog; not Blend).
    virtual bool IsModified() const;
    // Defaults, empty area and document, Depth 200, VisibleMode 63, Blend 0, RecLog on.
    virtual void Reset();
    // Section "gDocFrame". Loading sets the area again and rebuilds the picture from the document;
    // it throws TError (as the archive does) on broken data, leaving the window reset.
    void Serialize(TStateArchive& archive) override;

    // --- styles and surface ---
    // ApplyFontAttr, ApplyFace, then sizes and colours of both styles.
    virtual void ApplyStyle();
    // Main flags := FontAttr (+0x100 while "TextBold"); ruby flags := the same without outline.
    virtual void ApplyFontAttr();
    // Both styles' face := Font, or the "Font" setting when Font is empty.
    virtual void ApplyFace();
    // Surface transparent, voice markers and ruby queue forgotten, wrap state cleared, Invalidate.
    virtual void ClearSurface();
    // Deletes the surface and detaches it from the sprite (the backlog also clears its log).
    virtual void ReleaseSurface();
    // Per frame: the sprite with opacity Blend (0 while the host hides the windows) appended to
    // layer Depth. Nothing without a surface or with Depth outside the container's layers.
    virtual void RegisterDraw(TLayerContainer& layers);
    // The redraw flag := true.
    virtual void Invalidate() { redraw_ = true; }

    // --- writers: each mirrors itself into the backlog first (RecLog and the backlog recording),
    // then appends markup to the document and renders what is new. The markup cannot quote a ")"
    // inside parenthesised text, so the writers of such text drop any ")" of theirs ---
    // Empties the document: a new page; the current attributes carry over.
    virtual void ClearText();
    virtual void NewLine();                                       // "\n"
    virtual void AppendRaw(const char16_t* text, int32_t count);  // units as they are (markup acts)
    virtual void AppendText(std::u16string_view text);            // as it is (markup acts)
    virtual void WriteRuby(std::u16string_view text);             // "\r(" text ")"; "-" separates segments
    virtual void WritePitch(int32_t n);                           // "\w" n
    virtual void WriteLineHeight(int32_t n);                      // "\h" n
    virtual void WriteX(int32_t n);                               // "\x:" n
    virtual void WriteY(int32_t n);                               // "\y:" n
    virtual void WriteIndentHead(std::u16string_view text);       // "\t(" text ")"
    virtual void WriteIndentTail(std::u16string_view text);       // "\T(" text ")"
    virtual void WriteBold(bool on);                              // "\b" / "\B"
    virtual void WriteItalic(bool on);                            // "\i" / "\I"
    virtual void WriteShadow(bool on);                            // "\a" / "\A"
    virtual void WriteOutline(bool on);                           // "\g" / "\G"
    virtual void WriteUnderline(bool on);                         // "\u" / "\U"
    virtual void WriteColor(uint32_t rgb);              // "\c:" + 0x00BBGGRR as two units, low first
    virtual void WriteShadowColor(uint32_t rgb);        // "\k:" likewise
    virtual void WriteSize(int32_t n);                  // "\s:" n
    virtual void WriteFont(std::u16string_view face);   // "\f(" face ")"
    virtual void WriteAttr200(bool on);                 // "\l" / "\L"
    virtual void WriteVoice(std::u16string_view text);  // "\v(" text ")"
    // A backslash and ch appended; no mirror, no render.
    virtual void WriteEscape(char16_t ch);

    // --- rendering ---
    // Renders the markup appended since the last call: LastPos and DocNum move on. An escape
    // still incomplete at the end (a parenthesis not yet closed included) stays unrendered until
    // the rest of it is appended; the document is never rewritten.
    virtual void RenderNew();
    // Parses count units, calling the operations below; returns the characters put and stores the
    // units passed over in consumed (when given).
    virtual int32_t RenderMarkup(const char16_t* text, int32_t count, int32_t* consumed);
    // ClearSurface, the start attributes, ApplyStyle, the whole document rendered, Invalidate.
    virtual void Rebuild();

    // --- operations of the markup (TMarkupHandler); the backlog replaces several ---
    void PutCharacter(char16_t ch) override;
    void PageMark() override {}
    void LineBreak() override;
    void AddRuby(const std::u16string& segment) override;
    void SetPitch(int32_t n) override;
    void SetLineHeight(int32_t n) override;
    void SetX(int32_t n) override;
    void SetY(int32_t n) override;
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
    void AddVoiceMarker(const std::u16string& text) override;
    void SetTextInterval(int32_t n) override;
    void SetIntervalEnable(bool on) override;

    // --- non-virtual ---
    // Area := rect; the old surface goes; a non-empty rect gets a new transparent surface of its
    // size, attached to the sprite placed at its top-left.
    void SetArea(const TRect& rect);
    // VisibleMode := bits | (VisibleMode & ~0x1E).
    void SetVisibleBits(int32_t bits);
    // Blend := n, Invalidate.
    void SetBlend(int32_t n);
    // Blend while the host shows the windows, else 0.
    int32_t GetShownBlend() const;
    // The document ceiling: kMaxDocBytes unless lowered (tests show what happens there with a
    // small one).
    uint32_t DocCeiling() const { return docCeiling_; }
    void SetDocCeiling(uint32_t bytes) { docCeiling_ = bytes; }
    // Draws the window's sprite as a frame would (at its area, with its shown blend) into a
    // screen-sized canvas; nothing without a surface.
    void DrawTo(TBitmap32& target) const;

    void SetHost(TDocHost* host) { host_ = host; }  // not owned; null: a window on its own
    TDocHost* Host() const { return host_; }
    int32_t FrameNumber() const { return frameNumber_; }
    const TRect& Area() const { return area_; }
    int32_t AreaLeft() const { return area_.left; }
    int32_t AreaTop() const { return area_.top; }
    int32_t AreaRight() const { return area_.right; }
    int32_t AreaBottom() const { return area_.bottom; }
    // The document's markup: the stream and its units up to the stream position.
    TMemoryStream& Doc() { return doc_; }
    std::u16string_view DocText() const;
    const gDocAttr& StartAttr() const { return startAttr_; }
    gDocAttr& StartAttr() { return startAttr_; }
    TBitmap32* Surface() const { return surface_.get(); }
    SprObj& Sprite() { return sprite_; }
    TTextStyle& MainStyle() { return mainStyle_; }
    TTextStyle& RubyStyle() { return rubyStyle_; }
    const std::vector<TVoiceMarker>& VoiceMarkers() const { return voiceMarkers_; }
    const std::deque<std::u16string>& RubyQueue() const { return rubyQueue_; }
    const text_layout::TLayoutPen& WrapState() const { return wrap_; }
    bool NeedsRedraw() const { return redraw_; }
    void ClearRedraw() { redraw_ = false; }
    // The backlog says whether it takes the windows' mirrored writers (its Mode's record bit).
    virtual bool IsRecording() const { return false; }

    // Fields (public: the message commands set them directly).
    int32_t Depth = kDefaultDepth;
    int32_t VisibleMode = kDefaultVisibleMode;
    int32_t Blend = 0;
    bool RecLog = true;
    int32_t LastPos = 0;  // byte offset in Doc of the first markup not yet rendered
    int32_t DocNum = 0;   // characters rendered from Doc so far

  protected:
    // The backlog to mirror into, or null.
    gDocFrame* MirrorTarget() const;
    // Whether `bytes` more bytes of markup fit under the document ceiling. The backlog first drops
    // its oldest entries to make room.
    virtual bool MakeRoom(uint32_t bytes);
    // Appends units at the end of the document; false (nothing appended) when empty or when they do
    // not fit under the ceiling.
    bool AppendUnits(std::u16string_view units);
    // The append of a writer: units, then RenderNew.
    void AppendAndRender(std::u16string_view units);
    // Before a render pass: true when the last pass stopped at a parenthesis still open and nothing
    // appended since holds a ")", so a new pass would stop at the same place.
    bool WaitsForClose();
    // After a render pass (LastPos already moved on): remembers where it stopped at an open
    // parenthesis, or forgets an earlier stop.
    void NoteOpenParenthesis(const TMarkupResult& result);
    // The first `bytes` bytes of the document were cut away: the open-parenthesis note follows.
    void MoveOpenEscapeBack(int32_t bytes);
    // The document was emptied: no parenthesis is open any more.
    void ForgetOpenEscape() { openEscapeAt_ = -1; }
    // What the window's last RenderMarkup pass did.
    const TMarkupResult& LastParse() const { return lastParse_; }
    // The pen as layout state and back.
    text_layout::TLayoutPen PenState() const;
    void StorePen(const text_layout::TLayoutPen& pen);
    text_layout::TLayoutRules LayoutRules() const;
    // Clears the pen's wrap flags and puts it at the start of a document.
    void SetPenToStart();
    // Builds the fonts marked for a rebuild (the ruby style only together with the main style).
    void RebuildFonts();
    void InvalidateRect(const TRect& rect);

  private:
    // Deletes the surface and detaches it (SetArea: the backlog keeps its text through a new area).
    void DetachSurface();
    void DrawGlyph(char16_t ch, int32_t x, int32_t y);
    void DrawSymbol(MaskPicture& image, int32_t x, int32_t y);
    void DrawRuby(const std::u16string& segment, int32_t x, int32_t y);
    void MarkStyleFlags(TTextStyle& style, uint32_t flags);

    int32_t frameNumber_ = 0;
    TDocHost* host_ = nullptr;
    TRect area_;
    TMemoryStream doc_;
    gDocAttr startAttr_;
    std::unique_ptr<TBitmap32> surface_;
    SprObj sprite_;
    TTextStyle mainStyle_;
    TTextStyle rubyStyle_;
    TGlyphRenderer glyphs_;
    bool redraw_ = false;
    std::vector<TVoiceMarker> voiceMarkers_;
    text_layout::TLayoutPen wrap_;  // hang position and flags; the pen itself lives in X, Y, Indent
    std::deque<std::u16string> rubyQueue_;
    // Byte offset of the backslash whose parenthesis the last pass found open, and the document's
    // size up to which no ")" follows it; -1 when the last pass did not stop at one.
    int32_t openEscapeAt_ = -1;
    uint32_t openScanEnd_ = 0;
    uint32_t docCeiling_ = kMaxDocBytes;
    TMarkupResult lastParse_;
};

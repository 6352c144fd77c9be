#pragma once
// gDoc: the document manager. It owns the eight message windows (0-7) and the backlog frame, knows
// the current window, whether the windows are shown, whether the log view is open, the
// half-width-space flag, and the symbol table: characters drawn from alpha pictures instead of the
// font. It is the host the windows ask for these (TDocHost).
//
// What it needs of the engine around it (the frames' classes, the screen size, the game clock's
// suspension for the log view, the alpha-picture bank, the "Q8Status" settings) comes through
// virtual operations with self-contained answers here; the engine's own manager overrides them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/pixels/geometry.h"
#include "script/messages/backlog.h"
#include "script/messages/message_window.h"

class MaskPicture;
class TLayerContainer;
class TStateArchive;

class gDoc : public TDocHost {
  public:
    static constexpr int32_t kFrameCount = 8;

    // One symbol character and its picture (a bank reference; null: the symbol draws nothing).
    struct TSymbol {
        int32_t ch = 0;
        MaskPicture* image = nullptr;
    };

    gDoc();
    ~gDoc() override;
    gDoc(const gDoc&) = delete;
    gDoc& operator=(const gDoc&) = delete;

    // When the log view is closed: the game clock is suspended and the backlog opens its view.
    virtual void EnterLogView();
    // When the log view is open: the clock resumes, the view closes, every window is redrawn.
    virtual void LeaveLogView();
    // While the log view is open, the backlog's Scroll(lines); otherwise false.
    virtual bool ScrollLog(int32_t lines);
    // Creates the missing windows and backlog, then Reset; true.
    virtual bool Init();
    // Drops the windows, the backlog and the symbol table.
    virtual void Clear();
    // Every window reset, windows shown, no half-width spaces, window 0 current with the default
    // area at the bottom of the screen, no symbols, the backlog reset.
    virtual void Reset();
    // Section "gDoc". Loading a window number outside 0-7 fails with TError 0x100C before any
    // window is touched; other broken data fail as the archive does.
    virtual void Serialize(TStateArchive& archive);
    // Per frame: the backlog alone while the log view is open, else the eight windows in order.
    virtual void Update(TLayerContainer& layers);

    // Window i (0-7), or null.
    gDocFrame* GetFrame(int32_t i) const;
    // The current window (FrameNo), or null.
    gDocFrame* CurrentFrame() const { return GetFrame(FrameNo); }
    gDocLog* GetLog() const { return log_.get(); }
    // The backlog's redraw flag in the log view, else whether any window needs a redraw.
    bool NeedsRedraw() const;
    // Show flag := shown; the visible frames redraw.
    void ShowWindows(bool shown);
    // The backlog (log view) or the eight windows redraw.
    void InvalidateAll();
    // False when ch is a symbol already; otherwise its picture is loaded by name (a picture that
    // cannot be loaded still registers the character, drawing nothing) and true.
    bool AddSymbol(char16_t ch, std::u16string_view imageName);
    bool IsLogViewOpen() const { return log_ && log_->IsViewOpen(); }

    int32_t GetFrameNo() const { return FrameNo; }
    // Selects the current window; a number outside 0-7 leaves it unchanged (false).
    bool SetFrameNo(int32_t n);
    bool IsShown() const { return shown_; }
    bool IsHalfWidthSpace() const override { return halfWidthSpace_; }
    void SetHalfWidthSpace(bool on) { halfWidthSpace_ = on; }
    const std::u16string& GetSymbolTable() const { return SymbolTable; }
    const std::vector<TSymbol>& GetSymbols() const { return symbols_; }

    // --- TDocHost: what the windows ask ---
    bool AreWindowsShown() const override { return shown_; }
    bool FindSymbol(char16_t ch, MaskPicture*& image) const override;
    gDocFrame* LogFrame() const override { return log_.get(); }

    // --- the engine's side (self-contained answers here) ---
    // The classes of the windows and the backlog.
    virtual std::unique_ptr<gDocFrame> NewDocFrame(int32_t index);
    virtual std::unique_ptr<gDocLog> NewLogFrame();
    // The screen size the default areas follow (640 x 480 here).
    virtual TPoint ScreenSize() const { return {640, 480}; }
    // The game clock's suspension while the log view is open (reason 2); nothing here.
    virtual void SuspendForLogView() {}
    virtual void ResumeFromLogView() {}
    // Symbol pictures from the alpha-picture bank by name (one reference each); none here.
    virtual MaskPicture* LoadSymbolImage(std::u16string_view /*name*/) { return nullptr; }
    virtual void ReleaseSymbolImage(MaskPicture* /*image*/) {}
    // A picture reference in the bank's stored form (section "AlphaChBank": enabled byte and name).
    // Here: stores an absent reference and loads one as absent, skipping its name.
    virtual void SerializeSymbolImage(TStateArchive& archive, MaskPicture*& image);

    int32_t FrameNo = 0;
    std::u16string SymbolTable;

  private:
    void ReleaseSymbols();
    template <typename Fn>
    void ForEachFrame(Fn fn) const;

    std::unique_ptr<gDocFrame> frames_[kFrameCount];
    bool shown_ = true;
    bool halfWidthSpace_ = false;
    std::unique_ptr<gDocLog> log_;
    std::vector<TSymbol> symbols_;
};

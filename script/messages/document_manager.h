#pragma once
// gDoc: the document manager: the eight message windows, the backlog frame, the current window
// number and the show and half-width-space flags. The message windows and the backlog arrive with
// their own classes; until then the manager keeps the flags and the window number.

#include <cstdint>

class gDoc {
  public:
    static constexpr int32_t kFrameCount = 8;

    gDoc() = default;
    virtual ~gDoc();
    gDoc(const gDoc&) = delete;
    gDoc& operator=(const gDoc&) = delete;

    // Creates what is missing, then Reset; true.
    virtual bool Init();
    // Window 0 current, text shown, no half-width spaces.
    virtual void Reset();
    // Drops the windows, the backlog and the symbol table.
    virtual void Clear();

    int32_t GetFrameNo() const { return FrameNo; }
    bool IsShown() const { return shown_; }
    bool IsHalfWidthSpace() const { return halfWidthSpace_; }

    int32_t FrameNo = 0;

  private:
    bool shown_ = true;
    bool halfWidthSpace_ = false;
};

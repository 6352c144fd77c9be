#pragma once
// LogViewDwarf: lets the player page back through the message backlog (JobCode 6). It opens the
// document manager's log view when the player turns the wheel forward, lets go of the log-back
// key or clicks its open button, scrolls the view page by page and closes it again; beside every
// voice of the shown page it offers a button that plays that voice once more. While the view is
// open the script and the other Dwarfs stand still (the document manager suspends gCore with
// reason 2); this Dwarf goes on running.
//
// gCore owns it; it stays in the Dwarf list for the whole run, is never saved in it and survives
// gCore's Reset. Its Finish closes the log view, so a click jump that finishes the other Dwarfs
// also closes it.
//
// Each frame it reads the wheel and the keys into one scroll request (back, forward or none),
// feeds its buttons the input, and acts on the request: closed, a request back opens the view
// (opening uses up one step); open, it pages, and paging forward past the newest page closes the
// view. The buttons and the voice buttons go into the stage's layer 255 every frame.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/sprites/savable_sprites.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/widget.h"

class LogViewDwarf : public TButtonBarDwarf, private TWidgetListener {
  public:
    static constexpr int32_t kJobCode = 6;
    // Placements 0-4 are the open, up, down, skip and close buttons, 5 the voice buttons.
    static constexpr int32_t kButtons = 5;
    static constexpr int32_t kPlacements = 6;
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kUp = 1;
    static constexpr int32_t kDown = 2;
    static constexpr int32_t kSkip = 3;
    static constexpr int32_t kClose = 4;
    // The voice buttons' placement, and the id of the first voice button (the next ones follow).
    static constexpr int32_t kVoice = 5;
    // Pad bits that page back and forward when let go.
    static constexpr uint32_t kLogBackBit = 0x40;
    static constexpr uint32_t kLogForwardBit = 0x80;

    LogViewDwarf();
    ~LogViewDwarf() override;
    int32_t JobCode() const override { return kJobCode; }
    // See the file's comment; always true.
    bool OnUpdate() override;
    // Closes the log view when it is open.
    void Finish() override;

    // The 24 animations from the system folder ("lgon.as", "lgon_on.as", "lgon_disable.as",
    // "lgon_over.as", then "lgup", "lgdown", "lgskip", "lgoff", "lgvoice" alike); buttons 0-4 take
    // groups 0-4 as their images, sized to the largest state that loaded; group 5 is copied into
    // every voice button. Then Reset.
    virtual void LoadGraphics();
    // The animations given back and every voice button deleted.
    virtual void ReleaseGraphics();
    // No thread, flags 0, no automatic scrolling, the default placements (open 0xFFFF (0, 0); up
    // 0x12 (24, -24); down 0x12 (24, 0); skip 0x21 (24, 0); close 0x22 (24, 0); voices 0x31 (-24, 0)),
    // the buttons hidden and the voice buttons deleted.
    virtual void Reset();
    // The backlog is on screen (opacity not 0) and has rendered at least one character.
    virtual bool CanOpen() const;
    // Stores placement index (0-5; others ignored), then places that button.
    virtual void SetButton(int32_t index, int32_t align, int32_t x, int32_t y);
    // Button index 0-4 to its placed position against the backlog's area; other indices nothing.
    virtual void Place(int32_t index);
    virtual void PlaceAll();
    // The five buttons and every voice button hidden.
    virtual void HideButtons();
    // Closed: only the open button, when placed; open: buttons 1-4 and the voice buttons, when
    // placed.
    virtual void UpdateVisibility();
    // One voice button per voice mark of the shown page, in mark order, ids 5, 6, ..., named after
    // the voice, placed beside its mark (placement nibble 3 follows the mark's x or y).
    virtual void RebuildVoiceButtons();
    // Section "LogViewDwarf": per placement "Align" (compact int), "Offset X", "Offset Y" (16-bit);
    // each button is placed again as it is loaded.
    void Serialize(TStateArchive& archive) override;

    // Placement index (0-5) and where Place put button index (0-4); other indices answer index 0's.
    int32_t GetAlign(int32_t index) const { return placements_[Index(index)].align; }
    int32_t GetX(int32_t index) const { return placements_[Index(index)].x; }
    int32_t GetY(int32_t index) const { return placements_[Index(index)].y; }
    TPoint ButtonPosition(int32_t index) const;
    bool IsAutoScrolling() const { return autoScroll_ != 0; }
    // This frame's scroll request: -1 back, +1 forward, 0 none.
    int32_t GetScroll() const { return scroll_; }
    TAnimButton& Button(int32_t index) { return buttons_[Index(index) % kButtons]; }
    const std::vector<std::unique_ptr<TAnimButton>>& VoiceButtons() const { return voiceButtons_; }

  private:
    static size_t Index(int32_t index) {
        return index >= 0 && index < kPlacements ? static_cast<size_t>(index) : 0;
    }
    // Left clicks only: the button's action, then the input consumed.
    void OnWidgetEvent(int32_t id, int32_t event, int32_t argument) override;
    // Plays the voice of voice button `index` once on the audio manager's voice channel.
    void ReplayVoice(size_t index);
    // Adds the buttons and the voice buttons at the back of the stage's layer 255.
    void AddToInterfaceLayer();

    std::array<TAnimButton, kButtons> buttons_;
    // Never shown: holds the voice buttons' animations ("lgvoice"), which each voice button copies.
    TAnimButton voiceTemplate_;
    std::array<TButtonPlacement, kPlacements> placements_;
    std::vector<std::unique_ptr<TAnimButton>> voiceButtons_;
    int32_t scroll_ = 0;
    int32_t autoScroll_ = 0;
};

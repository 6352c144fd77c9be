#pragma once
// SaveLoadWindow: the game's save and load screen. Ten slots in two columns of five (slots 0-4 on
// the left, 5-9 on the right, top to bottom), a back button below the right column, an information
// box with the comment and date of the slot under the cursor, and a Yes/No question before a slot
// is written or read. The script drives it through the game commands of window 65: show with a
// mode (0 nothing, 1 write the common save, 2 load, 3 save), run (the root task waits until the
// window is idle again), hide. The outcome goes to $RESULT: 1 when a slot was saved or loaded, 0
// when the player went back or the save or load failed.
//
// The slots come from the game-state core's slot table, scanned when the window is shown. A slot
// counts as used when the scan found a valid file for it, whatever its subject text says.

#include <array>
#include <cstdint>
#include <string>

#include "game/ui/game_window.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"
#include "game/ui/text_label.h"

class SaveLoadWindow : public TGameWindow {
  public:
    static constexpr int32_t kTaskId = 65;
    static constexpr int32_t kSlotCount = 10;
    // Cursor values besides the slots.
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kBack = 100;
    // In the dialog.
    static constexpr int32_t kYes = 0;
    static constexpr int32_t kNo = 1;

    enum Mode : int32_t {
        kModeUnset = -1,
        kModeNothing = 0,
        kModeCommonSave = 1,
        kModeLoad = 2,
        kModeSave = 3
    };
    enum Step : int { kStepIdle = 0, kStepShow = 1, kStepHide = 2, kStepEnd = 3, kStepSelect = 4 };
    enum Substep : int {
        kSubStart = 0,
        kSubEntry = 1,
        kSubSlots = 10,
        kSubBack = 20,
        kSubAskSave = 30,
        kSubSaveDialog = 31,
        kSubAskLoad = 40,
        kSubLoadDialog = 41,
        kSubCommit = 50,
    };

    SaveLoadWindow();
    ~SaveLoadWindow() override;

    // Loads the art, builds the sprite groups and labels; idle, hidden, no mode.
    bool Start() override;
    // Gives the art back.
    void End() override;
    void Update() override;
    // The slots, the information box and the dialog, while visible.
    void Draw() override;

    // Mode := argument, the slots read again, cursor on slot 0; taken at any time.
    bool RequestShow(int32_t mode) override;
    // The player's choice (or, in modes 0 and 1, the mode's work); refused unless idle.
    bool RequestRun() override;
    // Refused unless idle.
    bool RequestHide(bool end) override;

    int32_t GetMode() const { return mode_; }
    int32_t GetCursor() const { return cursor_; }
    int32_t GetSelected() const { return selected_; }
    bool IsVisible() const { return visible_; }
    bool IsDialogShown() const { return dialogShown_; }
    bool IsOverwrite() const { return overwrite_; }
    // Whether the slot (0-9) holds a save, as last read.
    bool HoldsSave(int32_t slot) const;
    const std::u16string& GetSubject(int32_t slot) const { return slots_[static_cast<size_t>(slot)].subject; }
    const std::u16string& GetComment(int32_t slot) const { return slots_[static_cast<size_t>(slot)].comment; }
    const std::u16string& GetDate(int32_t slot) const { return slots_[static_cast<size_t>(slot)].date; }
    // The dialog's question.
    const std::u16string& GetMessage() const { return message_; }
    SpriteGroup& GetMainGroup() { return main_; }
    // The dialog that is (or would be) up: the overwrite one when overwriting.
    SpriteGroup& GetDialogGroup() { return overwrite_ ? overwriteDialog_ : plainDialog_; }
    TextLabel& GetSlotLabel() { return slotLabel_; }
    TextLabel& GetInfoLabel() { return infoLabel_; }
    TextLabel& GetMessageLabel() { return messageLabel_; }

  private:
    struct Slot {
        std::u16string subject;
        std::u16string comment;
        std::u16string date;
        bool used = false;
    };

    bool IsSaveMode() const { return mode_ == kModeSave; }
    bool IsLoadMode() const { return mode_ == kModeLoad; }
    // The cursor as drawn: none while the dialog is up.
    int32_t DrawnCursor() const { return dialogShown_ ? kNone : cursor_; }
    void ReadSlotHeaders();
    void Refresh();
    void UpdateSelection();
    void UpdateSlots();
    void OpenDialog(bool save);
    void UpdateDialog();
    void Commit();

    // Cursor moves of the slot list (each answers the new cursor).
    // One row up (dir -1) or down (dir 1).
    int32_t MoveVertically(int32_t cursor, int32_t dir) const;
    int32_t MoveAcross(int32_t cursor, int32_t delta) const;
    int32_t SlotUnderPointer(int32_t x, int32_t y) const;
    int32_t ButtonUnderPointer(int32_t x, int32_t y);

    LocalSpdBank bank_;
    SpriteGroup main_;
    SpriteGroup plainDialog_;
    SpriteGroup overwriteDialog_;
    TextLabel slotLabel_;
    TextLabel infoLabel_;
    TextLabel messageLabel_;
    int32_t mode_ = kModeUnset;
    int32_t cursor_ = kNone;
    int32_t selected_ = kNone;
    bool dialogShown_ = false;
    bool overwrite_ = false;
    bool visible_ = false;
    bool endFlag_ = false;
    int32_t savedCount_ = 0;
    int32_t leftSavedCount_ = 0;
    std::array<Slot, kSlotCount> slots_;
    std::u16string message_;
};

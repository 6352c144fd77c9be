#pragma once
// ShopWindow (task 55): the item list of a shop. The script puts the items on sale into $ItemBuf
// ($ItemNum of them, their prices in $ItemPrice); the window shows five rows at a time, each with
// the item's kind icon, its name and its price, scrolls with the arrows and offers a cancel button.
// While the player moves over the rows, the description of the item under the cursor is written
// into the engine's current message window. The chosen list position (not the item number) goes to
// $SelectItemNo, -1 for cancel.
//
// Item names and descriptions are the lines of "script/item_nam.txt" and "script/item_msg.txt",
// line i for item number i, read once when the window starts. An item number with no line (outside
// the tables, or a file that is missing) has an empty name and description, and an item number
// outside the kind table ItemKindTbl has no kind icon.
//
// The list slides in from the left and out again (22 frames each way) by the panels' slide of an
// offset between 0 (in place) and -340 (out).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/sliding_panel.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"
#include "game/ui/text_label.h"

class gMemory;

class ShopWindow : public SlidingPanel {
  public:
    static constexpr int kTaskId = 55;
    // Rows shown at a time, and the entries of every table.
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kTableSize = 256;
    // Cursor values beyond the rows; -1 is no row.
    static constexpr int32_t kNoRow = -1;
    static constexpr int32_t kCancelButton = 100;
    static constexpr int32_t kUpArrow = 101;
    static constexpr int32_t kDownArrow = 102;
    // Bits of the mode Show takes.
    static constexpr int32_t kModeNoCancel = 0x1;
    static constexpr int32_t kModeLabelBits = 0x6;

    enum Step : int { kStepIdle = 0, kStepInput = 1, kStepSlideIn = 2, kStepSlideOut = 3, kStepKill = 4 };
    // Substeps of the input step.
    enum InputSubstep : int {
        kInputBegin = 0,
        kInputChoose = 10,
        kInputCancelled = 20,
        kInputChosen = 30,
        kInputFinish = 40,
    };
    // Members of the sprite group.
    enum Item : int32_t {
        kBackground = 0,
        kFirstIcon = 1,
        kFirstDigit = 6,
        kFirstMark = 26,
        kUpArrowItem = 31,
        kDownArrowItem = 32,
        kCancelItem = 33,
        kCursorFrame = 34,
        kModeLabel = 35,
        kItems = 36,
    };

    // The variables are read and written through `memory`, or the engine core's when null.
    explicit ShopWindow(gMemory* memory = nullptr);

    // Loads the art, builds the group, reads both text files and the variables; idle and hidden.
    bool Start() override;
    // Releases the art.
    void End() override;
    void Update() override;
    // The group and the rows' names while visible.
    void Draw() override;

    // Takes the mode, reads the variables (cursor and scroll back to the top) and slides in; taken
    // at any time.
    bool Show(int32_t mode);
    // Starts the input; refused unless idle.
    bool Run();
    bool RequestShow(int32_t argument) override { return Show(argument); }
    bool RequestRun() override { return Run(); }
    // Cursor, scroll and the remembered row back to 0, without reading or redrawing.
    void ResetList() override;

    int32_t GetCursor() const { return cursor_; }
    int32_t GetTop() const { return top_; }
    int32_t GetCount() const { return count_; }
    int32_t GetMode() const { return mode_; }
    bool IsCursorFrameOn() const { return cursorFrameOn_; }
    float GetOffset() const { return offset_; }
    const SpriteGroup& Parts() const { return parts_; }
    const TextLabel& Label() const { return label_; }
    // Entries of the text tables: 256 when the file opened, else none.
    const std::vector<std::u16string>& Names() const { return names_; }
    const std::vector<std::u16string>& Descriptions() const { return descriptions_; }

  private:
    void ReadVariables();
    void RedrawList();
    void WriteDescription();
    void WriteResult();
    // Moves the group by the change of the offset.
    void SetOffset(float offset);
    void UpdateInput();
    void ChooseFrame();
    void MoveByKeys();
    void PointAtRows();
    void OnSlideInStart() override;

    bool CancelAllowed() const { return (mode_ & kModeNoCancel) == 0; }
    // Rows holding an item: 0 .. RowsInUse() - 1.
    int32_t RowsInUse() const;
    bool IsRowInUse(int32_t row) const { return row >= 0 && row < RowsInUse(); }
    // The item number at a list position (within the count).
    int32_t ItemAt(int32_t position) const { return items_[static_cast<size_t>(position)]; }
    UiItem& PartAt(int32_t n) { return parts_.Items()[static_cast<size_t>(n)]; }

    gMemory* memory_ = nullptr;
    LocalSpdBank bank_;
    SpriteGroup parts_;
    TextLabel label_;
    std::vector<std::u16string> names_;
    std::vector<std::u16string> descriptions_;
    int32_t count_ = 0;
    std::array<int32_t, kTableSize> items_{};
    std::array<int32_t, kTableSize> prices_{};
    std::array<int32_t, kTableSize> kinds_{};
    // The item number lies in the kind table.
    std::array<bool, kTableSize> hasKind_{};
    int32_t cursor_ = 0;
    int32_t top_ = 0;
    int32_t rememberedRow_ = 0;
    // Where the parts stand: the slide position they were last moved to.
    float offset_ = 0;
    int32_t mode_ = 0;
    bool cursorFrameOn_ = false;
};

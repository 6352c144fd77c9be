#pragma once
// SpriteGroup: a game screen's set of UiItems built in one call from a table of rows, then moved,
// shown, coloured and drawn together. DrawNumber shows a number with one digit sprite per member.

#include <cstdint>
#include <vector>

#include "game/ui/ui_part.h"

class SpriteGroup {
  public:
    SpriteGroup() = default;
    virtual ~SpriteGroup() = default;

    // Each builds member i from row i up to the table's end marker (an index of -1, or a null
    // specifier or format), the group taking exactly that many members; true whatever the members
    // found. A null table is an empty one.
    virtual bool BuildFromIndexRows5(const UiIndexRow5* rows, LocalSpdBank& bank);
    virtual bool BuildFromIndexRows4(const UiIndexRow4* rows, LocalSpdBank& bank);
    virtual bool BuildFromSpecRows5(const UiSpecRow5* rows, LocalSpdBank& bank);
    virtual bool BuildFromSpecRows4(const UiSpecRow4* rows, LocalSpdBank& bank);
    // Every row's format is filled with the same arguments.
    template <typename... Args>
    bool BuildFromFormatRows5(LocalSpdBank& bank, const UiSpecRow5* rows, const Args&... args) {
        return BuildRows(
            rows, [&](UiItem& item, const UiSpecRow5& row) { item.BuildFromFormatRow5(bank, row, args...); });
    }
    template <typename... Args>
    bool BuildFromFormatRows4(LocalSpdBank& bank, const UiSpecRow4* rows, const Args&... args) {
        return BuildRows(
            rows, [&](UiItem& item, const UiSpecRow4& row) { item.BuildFromFormatRow4(bank, row, args...); });
    }

    // The group's own flag; the members keep theirs.
    virtual bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible) { visible_ = visible; }
    virtual void MoveAll(float dx, float dy);
    virtual void SetLayerAll(float layer);
    virtual void SetOpacityAll(float opacity);
    virtual void ScaleAll(float fx, float fy);
    virtual void SetPosAll(float x, float y);
    virtual void SetColourAll(float r, float g, float b);
    // Every member in order, when the group is visible.
    virtual void DrawAll();

    std::vector<UiItem>& Items() { return items_; }
    const std::vector<UiItem>& Items() const { return items_; }
    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }

  private:
    static bool IsEnd(const UiIndexRow5& row) { return row.index == -1; }
    static bool IsEnd(const UiIndexRow4& row) { return row.index == -1; }
    static bool IsEnd(const UiSpecRow5& row) { return row.spec == nullptr; }
    static bool IsEnd(const UiSpecRow4& row) { return row.spec == nullptr; }

    template <typename Row, typename Build>
    bool BuildRows(const Row* rows, Build build) {
        size_t count = 0;
        while (rows && !IsEnd(rows[count])) ++count;
        items_.resize(count);
        for (size_t i = 0; i < count; ++i) build(items_[i], rows[i]);
        return true;
    }
    template <typename Operation>
    void ForAll(Operation operation) {
        for (UiItem& item : items_) operation(item);
    }

    std::vector<UiItem> items_;
    bool visible_ = true;
};

// Shows `value` (not negative) in members first .. first + count - 1, lowest digit first: each
// member shown plays animation frameBase + its digit. Without zero fill the digits stop after the
// highest non-zero one (a 0 shows one digit); the members left over are hidden. Answers the number
// of digits shown. Members outside the group are left alone.
int32_t DrawNumber(int32_t value, SpriteGroup& group, int32_t first, int32_t count, int32_t frameBase,
                   bool zeroFill);

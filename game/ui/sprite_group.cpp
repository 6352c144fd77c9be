/*
 * Builds a row of items from a table and applies one operation to each of them in order. The four
 * builders differ only in row type: each hands a lambda to BuildRows, which counts the rows,
 * resizes the vector and fills the items in place. Building again reuses existing members, which
 * keep what the new rows do not set, such as the layer with four-column rows.
 */
#include "game/ui/sprite_group.h"

bool SpriteGroup::BuildFromIndexRows5(const UiIndexRow5* rows, LocalSpdBank& bank) {
    return BuildRows(rows, [&](UiItem& item, const UiIndexRow5& row) { item.BuildFromIndexRow5(row, bank); });
}

bool SpriteGroup::BuildFromIndexRows4(const UiIndexRow4* rows, LocalSpdBank& bank) {
    return BuildRows(rows, [&](UiItem& item, const UiIndexRow4& row) { item.BuildFromIndexRow4(row, bank); });
}

bool SpriteGroup::BuildFromSpecRows5(const UiSpecRow5* rows, LocalSpdBank& bank) {
    return BuildRows(rows, [&](UiItem& item, const UiSpecRow5& row) { item.BuildFromSpecRow5(row, bank); });
}

bool SpriteGroup::BuildFromSpecRows4(const UiSpecRow4* rows, LocalSpdBank& bank) {
    return BuildRows(rows, [&](UiItem& item, const UiSpecRow4& row) { item.BuildFromSpecRow4(row, bank); });
}

void SpriteGroup::MoveAll(float dx, float dy) {
    ForAll([&](UiItem& item) { item.MoveBy(dx, dy); });
}

void SpriteGroup::SetLayerAll(float layer) {
    ForAll([&](UiItem& item) { item.SetLayer(layer); });
}

void SpriteGroup::SetOpacityAll(float opacity) {
    ForAll([&](UiItem& item) { item.SetOpacity(opacity); });
}

void SpriteGroup::ScaleAll(float fx, float fy) {
    ForAll([&](UiItem& item) { item.Scale(fx, fy); });
}

// Puts the members all on one point, losing the layout the rows gave; MoveAll keeps their
// distances.
void SpriteGroup::SetPosAll(float x, float y) {
    ForAll([&](UiItem& item) { item.SetPos(x, y); });
}

void SpriteGroup::SetColourAll(float r, float g, float b) {
    ForAll([&](UiItem& item) { item.SetColour(r, g, b); });
}

void SpriteGroup::DrawAll() {
    // The group's flag matters only here: the other operations still change the members while the
    // group is hidden.
    if (!visible_) return;
    ForAll([](UiItem& item) { item.Draw(); });
}

// For 305 with count 5 and no zero fill, the first three members play frameBase + 5, + 0 and + 3,
// the last two are hidden and the result is 3. With zero fill the last two show 0 and the result
// is 5. A count of 2 shows only the 5 and the 0.
int32_t DrawNumber(int32_t value, SpriteGroup& group, int32_t first, int32_t count, int32_t frameBase,
                   bool zeroFill) {
    std::vector<UiItem>& items = group.Items();
    const auto member = [&](int32_t i) -> UiItem* {
        const int32_t at = first + i;
        return at >= 0 && at < static_cast<int32_t>(items.size()) ? &items[static_cast<size_t>(at)] : nullptr;
    };
    int32_t i = 0;
    while (i < count) {
        // A position outside the group still uses up its digit, so the digits after it keep their
        // places and the result counts it.
        if (UiItem* item = member(i)) {
            item->SetVisible(true);
            item->PlayAnimation(frameBase + value % 10);
        }
        value /= 10;
        ++i;
        // Tested after the division, so the 0 inside 305 does not end the loop and a value of 0
        // still shows one digit.
        if (!zeroFill && value == 0) break;
    }
    const int32_t shown = i;
    for (; i < count; ++i) {
        if (UiItem* item = member(i)) item->SetVisible(false);
    }
    return shown;
}

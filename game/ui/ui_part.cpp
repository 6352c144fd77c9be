/*
 * Turns table rows into placed, animated sprites and passes later changes on to the sprite each
 * part holds. A row form unpacks its fields for the matching value form, which attaches a
 * definition through AttachByIndex or AttachBySpec and then sets the place. The bank keeps owning
 * the definition, so its entry has to outlast the parts showing it. Draw hands over the address of
 * the part's own sprite, so the part must stay where it is until the layers are drawn.
 */
#include "game/ui/ui_part.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/ui/local_spd_bank.h"
#include "graphics/display/layer_container.h"

namespace {

// A C integer with automatic base ("0x" hexadecimal, leading "0" octal, else decimal), as strtol
// reads it with base 0: digits beyond the first that does not belong to the number are ignored.
int32_t ParseCInteger(std::u16string_view text) {
    std::string narrow;
    // Units outside ASCII become '?', which ends the number. A plain cast could turn them into
    // digits: U+0131 would be cut down to '1'.
    for (const char16_t unit : text) narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return static_cast<int32_t>(std::strtol(narrow.c_str(), nullptr, 0));
}

}  // namespace

// For "a;A3;C0x10" the bank loads "a", then animation becomes 3 and finally 16. Without options it
// keeps the caller's value.
TSpdData* ParseSpec(std::u16string_view specifier, LocalSpdBank& bank, int32_t& animation) {
    const size_t semicolon = specifier.find(u';');
    TSpdData* data = bank.Load(specifier.substr(0, semicolon), -1);
    // The failed entry stays in the bank, so a later specifier with this name ends here without
    // reading the file again.
    if (!data || bank.IsFailed(data)) return nullptr;
    size_t at = semicolon;
    // Without a semicolon at is npos, which is not below the size, so the loop is skipped.
    while (at < specifier.size() && specifier[at] == u';') {
        ++at;
        if (at >= specifier.size() || (specifier[at] != u'A' && specifier[at] != u'C')) break;
        const size_t end = std::min(specifier.find(u';', at), specifier.size());
        // An option with no digits, such as ";A", sets 0.
        animation = ParseCInteger(specifier.substr(at + 1, end - at - 1));
        at = end;
    }
    return data;
}

// ---- UiPart ---------------------------------------------------------------------------------------

UiPart::UiPart() {
    sprite_.Init();
}

void UiPart::SetX(float x) {
    // The base keeps the fraction the sprite loses, so small moves add up: four MoveBy steps of
    // 0.5 from 0 reach 2, where whole pixels alone would stay at 0.
    baseX_ = x;
    sprite_.SetX(static_cast<int32_t>(x));
}

void UiPart::SetY(float y) {
    baseY_ = y;
    sprite_.SetY(static_cast<int32_t>(y));
}

void UiPart::SetPos(float x, float y) {
    SetX(x);
    SetY(y);
}

void UiPart::SetOpacity(float opacity) {
    // Converting a negative float straight to unsigned is undefined, so the value passes through
    // int32_t first. 0.5 gives 127.
    sprite_.SetOpacity(static_cast<uint32_t>(static_cast<int32_t>(opacity * 255.0f)));
}

void UiPart::SetColour(int32_t r, int32_t g, int32_t b) {
    sprite_.SetColorRGB(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
}

void UiPart::SetColour(float r, float g, float b) {
    SetColour(static_cast<int32_t>(r * 255.0f), static_cast<int32_t>(g * 255.0f),
              static_cast<int32_t>(b * 255.0f));
}

void UiPart::PlayAnimation(int32_t n) {
    sprite_.Select(n);
    // Restarting after the selection makes the animation begin again even when n was already the
    // one playing.
    Replay();
}

void UiPart::Draw() {
    // Visibility is not tested here: a hidden sprite is queued too. Without a current screen
    // nothing happens.
    if (TScreenLayers* screen = TScreenLayers::Current()) screen->AddBackTo(layer_, &sprite_);
}

// ---- UiItem ---------------------------------------------------------------------------------------

bool UiItem::BuildFromIndexRow5(const UiIndexRow5& row, LocalSpdBank& bank) {
    return BuildFromIndex5(row.layer, row.index, row.animation, static_cast<float>(row.x),
                           static_cast<float>(row.y), bank);
}

bool UiItem::BuildFromIndex5(int32_t layer, int32_t index, int32_t animation, float x, float y,
                             LocalSpdBank& bank) {
    // The answer is kept until the end so that layer and position are set even when no definition
    // was found.
    const bool attached = AttachByIndex(index, animation, bank);
    SetLayer(static_cast<float>(layer));
    SetPos(x, y);
    return attached;
}

bool UiItem::BuildFromIndexRow4(const UiIndexRow4& row, LocalSpdBank& bank) {
    return BuildFromIndex4(row.index, row.animation, static_cast<float>(row.x), static_cast<float>(row.y),
                           bank);
}

// This form sets no layer: the part keeps the one it had, 0 when new.
bool UiItem::BuildFromIndex4(int32_t index, int32_t animation, float x, float y, LocalSpdBank& bank) {
    const bool attached = AttachByIndex(index, animation, bank);
    SetPos(x, y);
    return attached;
}

bool UiItem::BuildFromSpecRow5(const UiSpecRow5& row, LocalSpdBank& bank) {
    // Has to come before the call, because making a string view from a null pointer would read
    // through it. Layer and position stay unchanged in this case.
    if (!row.spec) return false;
    return BuildFromSpec5(row.layer, row.spec, row.animation, static_cast<float>(row.x),
                          static_cast<float>(row.y), bank);
}

bool UiItem::BuildFromSpec5(int32_t layer, std::u16string_view spec, int32_t animation, float x, float y,
                            LocalSpdBank& bank) {
    const bool attached = AttachBySpec(spec, animation, bank);
    SetLayer(static_cast<float>(layer));
    SetPos(x, y);
    return attached;
}

bool UiItem::BuildFromSpecRow4(const UiSpecRow4& row, LocalSpdBank& bank) {
    if (!row.spec) return false;
    return BuildFromSpec4(row.spec, row.animation, static_cast<float>(row.x), static_cast<float>(row.y),
                          bank);
}

bool UiItem::BuildFromSpec4(std::u16string_view spec, int32_t animation, float x, float y,
                            LocalSpdBank& bank) {
    const bool attached = AttachBySpec(spec, animation, bank);
    SetPos(x, y);
    return attached;
}

// The index follows the order in which the bank was filled. An entry that failed to load counts as
// found here and attaches its empty definition, whereas AttachBySpec refuses it.
bool UiItem::AttachByIndex(int32_t index, int32_t animation, LocalSpdBank& bank) {
    TSpdData* data = bank.GetByIndex(index);
    if (!data) return false;
    AttachData(data);
    PlayAnimation(animation);
    return true;
}

bool UiItem::AttachBySpec(std::u16string_view spec, int32_t animation, LocalSpdBank& bank) {
    // ParseSpec writes into this method's own copy of animation, so "a;A3" plays 3 whatever the
    // row says, and the row itself is unchanged.
    TSpdData* data = ParseSpec(spec, bank, animation);
    if (!data) return false;
    AttachData(data);
    PlayAnimation(animation);
    return true;
}

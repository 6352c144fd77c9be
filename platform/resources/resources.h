#pragma once
// Resources bound into the program: strings and icons by id. The table starts with what the
// programs carry (icons 103 for the game and 104 for the bonus program, no strings) and takes
// registrations from the game layer and from tests. Dialog templates are registered with the
// dialogs (platform/dialogs/dialog.h).

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An icon picture: width x height words of 0xAARRGGBB, rows top to bottom.
struct IconImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;
};

inline constexpr int kGameIconId = 103;
inline constexpr int kBonusIconId = 104;

// The string of an id; false (and `out` untouched) when there is none.
bool FindString(int id, std::u16string* out);
// LoadString's shape: copies at most size - 1 units and a terminator; answers the units copied, 0 when
// missing.
int32_t LoadString(int id, char16_t* buffer, int32_t size);
// Adds or replaces a string.
void RegisterString(int id, std::u16string text);

// The icon of an id in the large (32 x 32) or small (16 x 16) size; null when there is none.
const IconImage* FindIcon(int id, bool small = false);

}  // namespace platform

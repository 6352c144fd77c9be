#pragma once
// Resources bound into the program: strings, icons and dialog templates by id. The table starts with
// what the programs carry (icons 103 for the game and 104 for the bonus program, no strings, no
// templates) and takes registrations from the game layer and from tests.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DialogTemplate;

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

// The dialog template of an id; null when there is none. The pointer stays valid until the id is
// registered again or removed.
const DialogTemplate* FindDialogTemplate(int id);
// Adds or replaces a template.
void RegisterDialogTemplate(int id, const DialogTemplate& dialogTemplate);
// Removes a template; false when there was none.
bool RemoveDialogTemplate(int id);

}  // namespace platform

#pragma once
// Names that data files (SPD texture lists, animation scripts) hand to the picture loaders. Such a
// name is resolved relative to a folder of the game, so a name taken from a file must not be able to
// reach outside the game's folders; the test of a plain name is IsContainedDataName (utilities.h).

#include <string_view>

#include "foundation/core/utilities.h"

// IsContainedDataName for an image specifier: only its name part (the text before the first ";") is
// checked, since the options after it name no file.
bool IsContainedImageSpec(std::u16string_view spec);

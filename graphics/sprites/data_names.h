#pragma once
// Names that data files (SPD texture lists, animation scripts) hand to the picture loaders. Such a
// name is resolved relative to a folder of the game, so a name taken from a file must not be able to
// reach outside the game's folders; a name may climb ("..\common\x.bmp" from a script in "data\ui")
// as long as the path it resolves to stays inside them. The test of a plain name is
// IsContainedDataName (utilities.h).

#include <string_view>

#include "foundation/core/utilities.h"

// Whether the name part of an image specifier (the text before the first ";": the options name no
// file), resolved against `folder`, stays inside the game's folders. The name itself must be
// relative (no root, no drive). A relative folder is taken from the game's base folder, so the name
// may climb as far as the folder goes down; an absolute folder counts from the file manager's base
// folder when it lies inside it, and otherwise lets the name only go down.
bool IsContainedImageSpec(std::u16string_view spec, std::u16string_view folder = {});

#pragma once
// Names that data files (SPD texture lists, animation scripts) hand to the loaders, and the save names
// of the settings file. Such a name is resolved relative to a folder of the game, so a name taken from a file
// must not be able to reach outside the game's folders: it may be neither absolute nor climb out with "..".

#include <string_view>

// True when the name stays inside the folder it is resolved against: not empty, no leading "\" or
// "/", no drive or device prefix (no ":" anywhere, which also keeps out "C:name" and stream
// suffixes), and no component ("\" and "/" both separate) made only of dots and blanks with two or
// more dots: Windows reads "..." and ".. " as "..".
bool IsContainedDataName(std::u16string_view name);

// The same test for an image specifier: only its name part (the text before the first ";") is
// checked, since the options after it name no file.
bool IsContainedImageSpec(std::u16string_view spec);

#pragma once
// Shared by the SPD and animation-script writers: both formats are UTF-16LE text that begins with the
// byte-order mark.

#include <string>
#include <string_view>

// The bytes of `text` as UTF-16LE after the byte-order mark FF FE.
std::string Utf16LeWithBom(std::u16string_view text);

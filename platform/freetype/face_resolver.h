#pragma once
// Face names to font files through fontconfig, with the map of the system's Japanese faces.

#include <string_view>

#include "platform/fonts/glyphs.h"

namespace platform::fonts {

struct ResolvedFace {
    FaceInfo info;
    int32_t index = 0;  // face index inside the file
};

// The face for a name, weight and slant; an empty family when nothing at all resolves. Results are
// kept, so each name costs one fontconfig match per process.
//
// A name that is not installed falls back to the default face (IPA Gothic); without it, to the
// installed font closest to a sans-serif (serif for a Mincho face) that covers the language of the
// character set (Japanese for Shift-JIS); without one, to fontconfig's "monospace". When a
// Shift-JIS request finds no font with the Japanese characters, one line on stderr names the font
// packages, once per process.
ResolvedFace ResolveFaceFile(std::u16string_view face, FontCharset charset, bool bold, bool italic);

// Drops the configuration and the faces found: the next lookup loads fontconfig's configuration
// again (from FONTCONFIG_FILE when set). For tests that give fontconfig a configuration of their own.
void ForgetFaces();

}  // namespace platform::fonts

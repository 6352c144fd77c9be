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
ResolvedFace ResolveFaceFile(std::u16string_view face, FontCharset charset, bool bold, bool italic);

}  // namespace platform::fonts

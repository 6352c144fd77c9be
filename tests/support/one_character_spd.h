#pragma once
// A generated SPD definition for tests that read back which animation a sprite shows: one texture,
// one character covering the whole of it, and as many animations as the test needs, each showing
// that character. Programs that use it link tessaly_sprite_data_writer.

#include <cstdint>
#include <string>
#include <utility>

#include "tools/sprite_data/spd_writer.h"

// The file's text: `animations` animations of "time,1,0" then `last` ("end" or "pause"), each
// showing the whole `width` x `height` picture `texture` (the image specifier as the file names it).
inline std::string OneCharacterSpd(std::u16string texture, int32_t width, int32_t height, int32_t animations,
                                   std::u16string last = u"end") {
    SpdFixture fixture;
    fixture.textures = {std::move(texture)};
    fixture.characters.push_back({{SpdChipValue(0, 0, 0, 0, 0, width, height)}, u""});
    for (int32_t n = 0; n < animations; ++n) fixture.animations.push_back({{u"time,1,0", last}, u""});
    return RenderSpdFile(fixture);
}

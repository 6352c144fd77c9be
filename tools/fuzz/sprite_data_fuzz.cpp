// libFuzzer harness for the two sprite-data parsers. The first byte chooses what the rest feeds, as a
// UTF-16LE stream positioned after the byte-order mark:
//   0: an SPD definition (TSpdData::ParseSpdFile, without a texture set, so every texture is null);
//      a definition that parses is played by an SPD object for a number of ticks and drawn;
//   1: the INI-like reader alone (TWsdReader), looked up with the keys an SPD file uses;
//   2: an animation script (AnisObj::ParseScript through TAsScript); a script that parses is started
//      and updated with a clock that runs on in steps taken from the first byte.
// Nothing touches a file: the texture loads answer null and the script object shows nothing.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/stream.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/spd_data.h"
#include "graphics/sprites/spd_object.h"
#include "graphics/sprites/wsd_reader.h"

namespace {

// Enough ticks to run through loops, tweens and waits of small definitions and scripts.
constexpr int kTicks = 96;
// Playing costs about ticks x chips of the character shown (a tick may invalidate the whole
// character, a draw visits every chip). The parser takes counts as written up to its ceilings, so a
// few bytes can ask for thousands of chips; such definitions are played for fewer ticks.
constexpr size_t kChipTicks = size_t{1} << 16;

// Shows no picture: the harness has no files.
class QuietAnisObj : public AnisObj {
  public:
    void ShowImage(std::u16string_view) override {}
    void ReleaseImage() override {}
};

TBitmap32& Target() {
    static TBitmap32* target = [] {
        auto* bitmap = new TBitmap32();
        bitmap->Create(64, 48);
        return bitmap;
    }();
    return *target;
}

void FuzzSpd(const uint8_t* data, size_t size) {
    TMemoryStream stream(data, static_cast<uint32_t>(size));
    TSpdData definition;
    if (!definition.ParseSpdFile(stream, u"")) {
        // A rejected file leaves the definition as it was: empty.
        if (definition.GetTextureCount() || definition.GetCharacterCount() || definition.GetAnimationCount())
            __builtin_trap();
        return;
    }
    // Without a texture set every texture stays null.
    for (size_t n = 0; n < definition.GetTextureCount(); ++n) {
        if (definition.GetTexture(n)) __builtin_trap();
    }
    size_t largest = 0;
    for (size_t n = 0; n < definition.GetCharacterCount(); ++n) {
        largest = std::max(largest, definition.GetCharacter(n).GetChips().size());
    }
    const int ticks = static_cast<int>(std::clamp<size_t>(kChipTicks / (largest + 1), 1, kTicks));
    SpdObj object(&definition);
    // One number selects an animation, else a character, else a texture; try a few of each.
    for (int32_t selection : {0, 1, 2, -1, 7}) {
        object.SetSeqNo(selection);
        object.Start();
        for (int tick = 0; tick < ticks; ++tick) {
            TickAllSpdObjs();
            if (tick % 8 == 0) object.Draw(Target());
        }
        object.Stop();
    }
}

void FuzzWsd(const uint8_t* data, size_t size) {
    TMemoryStream stream(data, static_cast<uint32_t>(size));
    TWsdReader reader;
    reader.Open(stream);
    std::vector<std::u16string> fields;
    for (const char16_t* section : {u"FileInfo", u"Texture", u"Charactor_0", u"Animation_0", u""}) {
        reader.SetSection(section);
        reader.GetString(u"kind", u"none");
        reader.GetInt(u"numTexture", -1);
        reader.GetInt(u"numChip", 0);
        reader.GetFields(u"Chip0", fields);
        reader.GetFields(u"Step0", fields);
    }
}

void FuzzAnimationScript(const uint8_t* data, size_t size, uint8_t selector) {
    TMemoryStream stream(data, static_cast<uint32_t>(size));
    QuietAnisObj object;
    if (!object.ParseScript(stream, u"fuzz")) {
        if (object.HasCommands()) __builtin_trap();  // a failed parse keeps the (empty) script
        return;
    }
    object.Start();
    // Steps of 1 to 64 ms; the clock starts late enough that no update sees time 0.
    const uint32_t step = 1u + (selector >> 2);
    uint32_t now = 1000;
    for (int tick = 0; tick < kTicks; ++tick, now += step) {
        TickAnisObjs(0, now);
        if (tick % 8 == 0) object.Draw(Target());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    switch (selector % 3) {
        case 0:
            FuzzSpd(data + 1, size - 1);
            break;
        case 1:
            FuzzWsd(data + 1, size - 1);
            break;
        default:
            FuzzAnimationScript(data + 1, size - 1, selector);
            break;
    }
    return 0;
}

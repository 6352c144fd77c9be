// libFuzzer harness for the message-window markup. The input is UTF-16 units (an odd last byte is
// dropped) split into up to eight appends at the units of value 0xFFFF; each piece is appended to a
// message window with a small surface and rendered. The window's document is then saved, loaded
// into a second window and rendered again from scratch. Text is capped at 4096 units so that a run
// stays short; anything the markup asks (sizes, pitches, positions, colours) must draw or be
// refused without a crash or sanitizer report.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/geometry.h"
#include "script/messages/message_window.h"

namespace {

constexpr size_t kMaxUnits = 4096;
constexpr int kMaxAppends = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t units = std::min(size / 2, kMaxUnits);
    std::u16string text(units, u'\0');
    if (units > 0) std::memcpy(text.data(), data, units * 2);

    gDocFrame window(0);
    window.Reset();
    window.SetArea(TRect::FromEdges(0, 0, 160, 64));
    size_t start = 0;
    for (int append = 0; append < kMaxAppends && start <= text.size(); ++append) {
        size_t end = text.find(u'\xFFFF', start);
        if (end == std::u16string::npos || append == kMaxAppends - 1) end = text.size();
        window.AppendText(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
    }

    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        window.Serialize(archive);
    }
    stream.Seek(0, 0);
    gDocFrame loaded(0);
    loaded.Reset();
    try {
        TStateArchive archive(&stream, false, false);
        loaded.Serialize(archive);
    } catch (const TError&) {
        // A window's own save must load; a refusal is a finding.
        __builtin_trap();
    }
    loaded.AppendText(u"\\r(a-b)AB\\n");
    return 0;
}

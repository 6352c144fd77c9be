// libFuzzer harness for the message-window markup and the backlog. The input is UTF-16 units split
// into up to 64 appends at the units of value 0xFFFF; an odd last byte chooses the backlog's mode
// (line or page) and a small document ceiling, so that cutting its oldest entries runs too (an
// even input: line mode and the smallest ceiling). Each piece is appended to a message window,
// which mirrors it into its recording backlog; a piece that begins with 0xFFFE first starts a new
// page (ClearText). After every append the bookkeeping must agree with the document: LastPos on a
// unit inside it, DocNum the characters of the part rendered, the backlog's entries ascending
// inside that part. Then the log view is opened and scrolled, and both are saved, loaded into a
// second pair and written to again. Text is capped at 4096 units so that a run stays short;
// anything the markup asks (sizes, pitches, positions, colours, escapes never closed) must draw,
// wait or be refused without a crash or sanitizer report.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/geometry.h"
#include "script/messages/backlog.h"
#include "script/messages/message_window.h"

namespace {

constexpr size_t kMaxUnits = 4096;
constexpr int kMaxAppends = 64;
constexpr char16_t kSplit = u'\xFFFF';
constexpr char16_t kNewPage = u'\xFFFE';

// One window and its backlog, without the other seven windows of a document manager (each builds
// its fonts, which would cost most of a run). Small areas keep drawing cheap.
class TWindowAndLog : public TDocHost {
  public:
    TWindowAndLog() {
        window.Reset();
        window.SetHost(this);
        window.SetArea(TRect::FromEdges(0, 0, 160, 64));
        log.SetScreenSize(200, 200);  // the backlog's area: 16,16-168,168
        log.Reset();
        log.SetHost(this);
    }
    gDocFrame* LogFrame() const override { return const_cast<gDocLog*>(&log); }

    gDocFrame window{0};
    gDocLog log;
};

// A finding: the bookkeeping of a window disagrees with its document.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckWindow(gDocFrame& frame) {
    const std::u16string_view text = frame.DocText();
    Check(frame.LastPos >= 0 && frame.LastPos % 2 == 0);
    Check(static_cast<size_t>(frame.LastPos) <= text.size() * 2);
    Check(frame.DocNum == CountMarkupCharacters(text.substr(0, static_cast<size_t>(frame.LastPos) / 2)));
}

void CheckBacklog(gDocLog& log) {
    CheckWindow(log);
    int32_t previous = 0;
    for (int32_t offset : log.EntryIndex()) {
        Check(offset > previous && offset % 2 == 0 && offset <= log.LastPos);
        previous = offset;
    }
    if (log.IsPageMode()) Check(log.PageAttributes().size() == static_cast<size_t>(log.EntryCount()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t setup = size % 2 == 1 ? data[size - 1] : 0;
    const size_t units = std::min(size / 2, kMaxUnits);
    std::u16string text(units, u'\0');
    if (units > 0) std::memcpy(text.data(), data, units * 2);

    TWindowAndLog pair;
    gDocFrame& window = pair.window;
    gDocLog& log = pair.log;
    log.Mode = (setup & 1) ? gDocLog::kModeRecord | gDocLog::kModePage : gDocLog::kModeRecord;
    log.SetDocCeiling(256u << ((setup >> 1) & 7));

    size_t start = 0;
    for (int append = 0; append < kMaxAppends && start <= text.size(); ++append) {
        size_t end = text.find(kSplit, start);
        if (end == std::u16string::npos || append == kMaxAppends - 1) end = text.size();
        std::u16string_view piece = std::u16string_view(text).substr(start, end - start);
        if (!piece.empty() && piece.front() == kNewPage) {
            window.ClearText();
            piece.remove_prefix(1);
        }
        window.AppendText(piece);
        CheckWindow(window);
        CheckBacklog(log);
        start = end + 1;
    }

    log.OpenView();
    for (int32_t step : {-1, -3, 1, -100, 100}) log.Scroll(step);
    log.CloseView();

    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        window.Serialize(archive);
        log.Serialize(archive);
    }
    stream.Seek(0, 0);
    TWindowAndLog loaded;
    try {
        TStateArchive archive(&stream, false, false);
        loaded.window.Serialize(archive);
        loaded.log.Serialize(archive);
    } catch (const TError&) {
        // Their own save must load; a refusal is a finding.
        __builtin_trap();
    }
    Check(loaded.window.DocText() == window.DocText());
    Check(loaded.log.DocText() == log.DocText());
    loaded.window.AppendText(u"\\r(a-b)AB\\n");
    CheckWindow(loaded.window);
    CheckBacklog(loaded.log);
    return 0;
}

// The message-window and backlog commands (0x1001-0x1041, 0x1080-0x1094): how the script formats
// its messages. The window commands write markup into the current message window (the document
// manager's FrameNo), select and place windows and pace the text output; the backlog commands set
// the backlog's fields directly and lay it out again. None gives a result.
//
// Arguments come off the thread's stack last first, so a handler reads them in reverse script
// order; what a handler does not read the dispatcher removes. Without the engine's document
// manager the window and backlog commands do nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/text_encoding.h"
#include "foundation/core/utilities.h"
#include "graphics/pixels/geometry.h"
#include "graphics/text/text_sprite.h"
#include "script/commands/script_commands.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/messages/backlog.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/messages/text_attributes.h"
#include "script/ui/log_viewer.h"
#include "script/ui/text_mode_buttons.h"
#include "script/ui/text_output.h"
#include "script/vm/script_thread.h"

namespace {

gCore* Core(Thread& thread) {
    return static_cast<gCore*>(thread.Host());
}

// The current message window, or null.
gDocFrame* Window() {
    gDoc* doc = GetDoc();
    return doc ? doc->CurrentFrame() : nullptr;
}

gDocLog* Log() {
    gDoc* doc = GetDoc();
    return doc ? doc->GetLog() : nullptr;
}

// Sums of script integers wrap as the script's own arithmetic does.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// (x, y, w, h) of 1011 and 1084 as the rectangle from (x, y) to (x + w, y + h).
TRect PopArea(Thread& thread) {
    const int32_t h = thread.PopIntArg();
    const int32_t w = thread.PopIntArg();
    const int32_t y = thread.PopIntArg();
    const int32_t x = thread.PopIntArg();
    return TRect::FromEdges(x, y, WrapAdd(x, w), WrapAdd(y, h));
}

// Scripts pass colours as 0xRRGGBB; the commands make them opaque.
uint32_t OpaqueColour(int32_t argument) {
    return 0xFF000000u | (static_cast<uint32_t>(argument) & 0xFFFFFFu);
}

// The colour and shadow colour of 100F and 108B: a colour with an optional shadow colour, the
// shadow following from the colour when not given. False (nothing read) for any other count;
// compiled scripts always give one or two.
bool PopColours(Thread& thread, uint32_t& colour, uint32_t& shadow) {
    const int32_t argc = thread.ArgCount();
    if (argc != 1 && argc != 2) return false;
    if (argc == 2) shadow = OpaqueColour(thread.PopIntArg());
    colour = OpaqueColour(thread.PopIntArg());
    if (argc == 1) shadow = ShadowColorOf(colour);
    return true;
}

// (which, align, optional x, optional y) of 101F and 1088: two to four arguments, the missing
// offsets 0; any other count gives all four 0.
struct TPlacement {
    int32_t which = 0;
    int32_t align = 0;
    int32_t x = 0;
    int32_t y = 0;
};

TPlacement PopPlacement(Thread& thread) {
    TPlacement placement;
    const int32_t argc = thread.ArgCount();
    if (argc < 2 || argc > 4) return placement;
    if (argc == 4) placement.y = thread.PopIntArg();
    if (argc >= 3) placement.x = thread.PopIntArg();
    placement.align = thread.PopIntArg();
    placement.which = thread.PopIntArg();
    return placement;
}

// Whether a format given to 100B reads nothing but the one integer it is given: at most one
// integer conversion (%d %i %u %x %X %o with flags, width, precision and length) and nothing that
// would take an argument of another kind or a second value.
bool IsSingleIntegerFormat(std::u16string_view format) {
    const int32_t conversions = CountIntegerConversions(format);
    return conversions >= 0 && conversions <= 1;
}

// ---- message window (the current window W) ----

// 1003: the ruby text; a second (integer) argument is read and ignored; with no argument or more
// than two the ruby text is empty.
void WriteRuby(Thread& thread) {
    gDocFrame* window = Window();
    if (window == nullptr) return;
    const int32_t argc = thread.ArgCount();
    std::u16string text;
    if (argc == 2) thread.PopIntArg();
    if (argc == 1 || argc == 2) text = thread.PopStringArg();
    window->WriteRuby(text);
}

// 1006 (x, y): y is written before x.
void WritePosition(Thread& thread) {
    gDocFrame* window = Window();
    if (window == nullptr) return;
    const int32_t y = thread.PopIntArg();
    const int32_t x = thread.PopIntArg();
    window->WriteY(y);
    window->WriteX(x);
}

// 1009 (head, optional tail): the tail is written before the head; with no argument or more than
// two nothing is written.
void WriteIndent(Thread& thread) {
    gDocFrame* window = Window();
    if (window == nullptr) return;
    const int32_t argc = thread.ArgCount();
    if (argc == 2) window->WriteIndentTail(thread.PopStringArg());
    if (argc == 1 || argc == 2) window->WriteIndentHead(thread.PopStringArg());
}

// 100A: text output of the text; the thread waits until it is out.
void OutputText(Thread& thread) {
    const std::u16string text = thread.PopStringArg();
    if (gCore* core = Core(thread)) core->OutputText(thread, text);
}

// 100B (n, optional format): text output of n formatted ("%d" by default) in full-width
// characters. A format that would read anything but n is put out as it stands.
void OutputNumber(Thread& thread) {
    const int32_t argc = thread.ArgCount();
    if (argc != 1 && argc != 2) return;
    std::u16string format = u"%d";
    if (argc == 2) format = thread.PopStringArg();
    const int32_t n = thread.PopIntArg();
    const std::u16string text = IsSingleIntegerFormat(format) ? FormatWide(format, n) : format;
    if (gCore* core = Core(thread)) core->OutputText(thread, ToFullWidthString(text));
}

// 100D (symbol, image): the symbol's first unit is drawn from the picture.
void AddSymbol(Thread& thread) {
    const std::u16string image = thread.PopStringArg();
    const std::u16string symbol = thread.PopStringArg();
    if (gDoc* doc = GetDoc()) doc->AddSymbol(symbol.empty() ? u'\0' : symbol[0], image);
}

// 100F (colour, optional shadow): the colour, then the shadow colour.
void WriteColours(Thread& thread) {
    gDocFrame* window = Window();
    uint32_t colour = 0;
    uint32_t shadow = 0;
    if (window == nullptr || !PopColours(thread, colour, shadow)) return;
    window->WriteColor(colour);
    window->WriteShadowColor(shadow);
}

// 1011 (x, y, w, h): the message area, then a new page.
void SetWindowArea(Thread& thread) {
    gDocFrame* window = Window();
    if (window == nullptr) return;
    window->SetArea(PopArea(thread));
    window->ClearText();
}

// 101D (depth): the window's screen layer, then a new page.
void SetWindowDepth(Thread& thread) {
    gDocFrame* window = Window();
    if (window == nullptr) return;
    window->Depth = thread.PopIntArg();
    window->ClearText();
}

// 101F (which, align, optional x, optional y): places the text-off (0), skip (1) or auto (2)
// button; another which does nothing.
void PlaceTextModeButton(Thread& thread) {
    const TPlacement p = PopPlacement(thread);
    gCore* core = Core(thread);
    if (core == nullptr) return;
    if (p.which == 0 && core->GetTextOffDwarf() != nullptr)
        core->GetTextOffDwarf()->SetPlacement(p.align, p.x, p.y);
    TTextModeDwarf* mode = p.which == 1   ? static_cast<TTextModeDwarf*>(core->GetTextSkipDwarf())
                           : p.which == 2 ? static_cast<TTextModeDwarf*>(core->GetTextAutoDwarf())
                                          : nullptr;
    if (mode != nullptr) mode->SetPlacement(p.align, p.x, p.y);
}

// 1020 (n): window n (0-7) becomes current; another n changes nothing.
void SelectWindow(Thread& thread) {
    const int32_t n = thread.PopIntArg();
    if (gDoc* doc = GetDoc()) doc->SetFrameNo(n);
}

// 1025 (n): the text output's delay per unit, in percent of the "TextInterval" setting.
void SetTextInterval(Thread& thread) {
    const int32_t n = thread.PopIntArg();
    gCore* core = Core(thread);
    if (core != nullptr && core->GetTextOutDwarf() != nullptr) core->GetTextOutDwarf()->SetInterval(n);
}

template <bool On>
void SetTextIntervalEnable(Thread& thread) {
    gCore* core = Core(thread);
    if (core != nullptr && core->GetTextOutDwarf() != nullptr) core->GetTextOutDwarf()->SetIntervalEnable(On);
}

// 1040 / 1041: hides or shows every window whose VisibleMode has bit 0x20.
template <bool Show>
void ShowGroupWindows(Thread& thread) {
    if (gCore* core = Core(thread)) core->ShowWindows(0x20, Show, nullptr);
}

// ---- backlog (L) ----

// A backlog field set by the command's one argument, then the backlog laid out again.
template <void (*Apply)(gDocLog&, Thread&)>
void RelayoutAfter(Thread& thread) {
    gDocLog* log = Log();
    if (log == nullptr) return;
    Apply(*log, thread);
    log->Relayout();
}

template <uint32_t Mask, bool On>
void SetLogStyle(gDocLog& log, Thread& /*thread*/) {
    log.SetFontAttrBits(Mask, On);
}

// 1084 (x, y, w, h).
void SetLogArea(gDocLog& log, Thread& thread) {
    log.SetArea(PopArea(thread));
}

// 1085 (head, optional tail); with no argument or more than two only the layout.
void SetLogIndent(gDocLog& log, Thread& thread) {
    const int32_t argc = thread.ArgCount();
    if (argc == 2) log.IndentTail = thread.PopStringArg();
    if (argc == 1 || argc == 2) log.IndentHead = thread.PopStringArg();
}

void SetLogPitch(gDocLog& log, Thread& thread) {
    log.LS = thread.PopIntArg();
}

void SetLogLineHeight(gDocLog& log, Thread& thread) {
    log.LH = thread.PopIntArg();
}

void SetLogFont(gDocLog& log, Thread& thread) {
    log.Font = thread.PopStringArg();
}

void SetLogFontSize(gDocLog& log, Thread& thread) {
    log.FontSize = thread.PopIntArg();
}

// 108B (colour, optional shadow): as 100F; with another count the colours stay.
void SetLogColours(gDocLog& log, Thread& thread) {
    uint32_t colour = 0;
    uint32_t shadow = 0;
    if (!PopColours(thread, colour, shadow)) return;
    log.Color = colour;
    log.BkCol = shadow;
}

// 1088 (index, align, optional x, optional y): a button of the log viewer.
void PlaceLogButton(Thread& thread) {
    const TPlacement placement = PopPlacement(thread);
    gCore* core = Core(thread);
    if (core != nullptr && core->GetLogViewDwarf() != nullptr)
        core->GetLogViewDwarf()->SetButton(placement.which, placement.align, placement.x, placement.y);
}

}  // namespace

void InstallMessageCommands(TCommandTable& table) {
    // Message window.
    table.Set(0x1001, [](Thread&) {
        if (gDocFrame* window = Window()) window->NewLine();
    });
    table.Set(0x1002, [](Thread&) {
        if (gDocFrame* window = Window()) window->ClearText();
    });
    table.Set(0x1003, WriteRuby);
    table.Set(0x1004, [](Thread& thread) {
        if (gDocFrame* window = Window()) window->WritePitch(thread.PopIntArg());
    });
    table.Set(0x1005, [](Thread& thread) {
        if (gDocFrame* window = Window()) window->WriteLineHeight(thread.PopIntArg());
    });
    table.Set(0x1006, WritePosition);
    table.Set(0x1007, [](Thread& thread) {
        if (gDocFrame* window = Window()) window->WriteX(thread.PopIntArg());
    });
    table.Set(0x1008, [](Thread& thread) {
        if (gDocFrame* window = Window()) window->WriteY(thread.PopIntArg());
    });
    table.Set(0x1009, WriteIndent);
    table.Set(0x100A, OutputText);
    table.Set(0x100B, OutputNumber);
    table.Set(0x100D, AddSymbol);
    table.Set(0x100E, [](Thread& thread) {
        if (gDocFrame* window = Window()) window->WriteSize(thread.PopIntArg());
    });
    table.Set(0x100F, WriteColours);
    table.Set(0x1010, [](Thread& thread) {
        if (gDocFrame* window = Window()) window->WriteFont(thread.PopStringArg());
    });
    table.Set(0x1011, SetWindowArea);
    table.Set(0x1012, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteBold(true);
    });
    table.Set(0x1013, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteBold(false);
    });
    table.Set(0x1014, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteShadow(true);
    });
    table.Set(0x1015, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteShadow(false);
    });
    table.Set(0x1016, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteOutline(true);
    });
    table.Set(0x1017, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteOutline(false);
    });
    // 1018 (flag): 0 suspends skipping (the script's skip-suspend bit), anything else lifts that.
    table.Set(0x1018, [](Thread& thread) {
        const int32_t flag = thread.PopIntArg();
        if (gCore* core = Core(thread)) core->SuspendSkip(gCore::kSkipSuspendScript, flag == 0);
    });
    table.Set(0x101D, SetWindowDepth);
    table.Set(0x101E, [](Thread& thread) {
        if (gDocFrame* window = Window()) window->SetVisibleBits(thread.PopIntArg());
    });
    table.Set(0x101F, PlaceTextModeButton);
    table.Set(0x1020, SelectWindow);
    table.Set(0x1021, [](Thread&) {
        if (gDocFrame* window = Window()) window->SetBlend(255);
    });
    table.Set(0x1022, [](Thread&) {
        if (gDocFrame* window = Window()) window->SetBlend(0);
    });
    table.Set(0x1023, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteAttr200(true);
    });
    table.Set(0x1024, [](Thread&) {
        if (gDocFrame* window = Window()) window->WriteAttr200(false);
    });
    table.Set(0x1025, SetTextInterval);
    table.Set(0x1026, SetTextIntervalEnable<false>);
    table.Set(0x1027, SetTextIntervalEnable<true>);
    // 1028 (flag): the ideographic space advances half a cell.
    table.Set(0x1028, [](Thread& thread) {
        const int32_t flag = thread.PopIntArg();
        if (gDoc* doc = GetDoc()) doc->SetHalfWidthSpace(flag != 0);
    });
    table.Set(0x1040, ShowGroupWindows<false>);
    table.Set(0x1041, ShowGroupWindows<true>);

    // Backlog.
    table.Set(0x1080, [](Thread& thread) {
        if (gDocLog* log = Log()) log->Mode = thread.PopIntArg();
    });
    table.Set(0x1081, [](Thread& thread) {
        if (gDocLog* log = Log()) log->Capacity = thread.PopIntArg();
    });
    table.Set(0x1082, [](Thread&) {
        if (gDocLog* log = Log()) log->ClearLog(0);
    });
    table.Set(0x1083, [](Thread& thread) {
        if (gDocLog* log = Log()) log->Depth = thread.PopIntArg();
    });
    table.Set(0x1084, RelayoutAfter<SetLogArea>);
    table.Set(0x1085, RelayoutAfter<SetLogIndent>);
    table.Set(0x1086, RelayoutAfter<SetLogPitch>);
    table.Set(0x1087, RelayoutAfter<SetLogLineHeight>);
    table.Set(0x1088, PlaceLogButton);
    table.Set(0x1089, RelayoutAfter<SetLogFont>);
    table.Set(0x108A, RelayoutAfter<SetLogFontSize>);
    table.Set(0x108B, RelayoutAfter<SetLogColours>);
    table.Set(0x108C, RelayoutAfter<SetLogStyle<gDocAttr::kBold, true>>);
    table.Set(0x108D, RelayoutAfter<SetLogStyle<gDocAttr::kBold, false>>);
    table.Set(0x108E, RelayoutAfter<SetLogStyle<gDocAttr::kShadow, true>>);
    table.Set(0x108F, RelayoutAfter<SetLogStyle<gDocAttr::kShadow, false>>);
    table.Set(0x1090, RelayoutAfter<SetLogStyle<gDocAttr::kOutline, true>>);
    table.Set(0x1091, RelayoutAfter<SetLogStyle<gDocAttr::kOutline, false>>);
    table.Set(0x1092, RelayoutAfter<SetLogStyle<gDocAttr::kAttr200, true>>);
    table.Set(0x1093, RelayoutAfter<SetLogStyle<gDocAttr::kAttr200, false>>);
    table.Set(0x1094, [](Thread& thread) {
        if (gDocLog* log = Log()) log->AppendText(thread.PopStringArg());
    });
}

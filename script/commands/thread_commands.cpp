// The thread, string and speaker commands: starting, ending and switching script threads
// (0x1701-0x1703), string variables (0x1801-0x1809) and the speakers that name and colour the
// messages (0x2100-0x2105).
//
// A string command writes its result through the variable argument the script pushed (a reference
// into gMemory) with the value's own string store; a constant given there raises the value's error.
// The other results go to $RESULT. Arguments come off the stack last first.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/text_encoding.h"
#include "foundation/core/utilities.h"
#include "graphics/text/text_sprite.h"
#include "platform/text/text.h"
#include "script/commands/script_commands.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/messages/text_attributes.h"
#include "script/ui/text_output.h"
#include "script/vm/script_thread.h"
#include "script/vm/script_value.h"

namespace {

// A voice of "#act.voice" that cannot be opened.
constexpr int32_t kWarningActorVoice = 0x100B;
// The most values a format of 0x1807 and 0x1809 is filled with.
constexpr int32_t kMaxFormatValues = 8;

gCore& Core(Thread& thread) {
    return *static_cast<gCore*>(thread.Host());
}

// Scripts pass colours as 0xRRGGBB; the speaker commands make them opaque.
uint32_t OpaqueColour(int32_t argument) {
    return 0xFF000000u | (static_cast<uint32_t>(argument) & 0xFFFFFFu);
}

// ---- threads ----

// 0x1701 thread, script, label, type: a new thread on the script file at the label. One that cannot
// be started (number outside 0-255 or taken, script not opened) stops the script.
void CreateThreadCommand(Thread& thread) {
    const int32_t type = thread.PopIntArg();
    const std::u16string label = thread.PopStringArg();
    const std::u16string script = thread.PopStringArg();
    const int32_t index = thread.PopIntArg();
    if (!Core(thread).CreateThread(index, script, label, type)) ThrowErrorText(gCore::kErrorThreadLoad, u"");
}

// 0x1702 thread: the thread goes; one that kills itself finishes its step first.
void KillThreadCommand(Thread& thread) {
    Core(thread).KillThread(thread.PopIntArg());
}

// 0x1703 [thread=-1]: the thread the core steps next; -1 the next one after the current, round
// robin (with no other thread the current one stays).
void SelectThreadCommand(Thread& thread) {
    const int32_t index = thread.ArgCount() >= 1 ? thread.PopIntArg() : -1;
    Core(thread).SelectThread(index);
}

// ---- strings ----

// The format filled with the integers, as printf fills it; conversions beyond the values given
// read 0. A format that would read a value of another kind (text, floating point, a character, a
// pointer, a * width) is put out as it stands.
std::u16string FormatIntegers(std::u16string_view format, const std::vector<int32_t>& values) {
    const int32_t conversions = CountIntegerConversions(format);
    if (conversions < 0) return std::u16string(format);
    std::vector<platform::FormatArg> args(values.begin(), values.end());
    if (args.size() < static_cast<size_t>(conversions)) args.resize(static_cast<size_t>(conversions), 0);
    return FormatWideV(format, args);
}

// Writes the text into the variable argument left on top (none left: nothing).
void StoreInVariable(Thread& thread, std::u16string_view text) {
    if (TScriptValue* variable = thread.PeekArg()) variable->SetString(text);
}

// 0x1801 variable, text.
void SetStringCommand(Thread& thread) {
    const std::u16string text = thread.PopStringArg();
    StoreInVariable(thread, text);
}

// 0x1802 a, b: $RESULT := -1, 0 or 1 as a sorts before, with or after b, unit by unit (a proper
// prefix sorts first).
void CompareStringsCommand(Thread& thread) {
    const std::u16string b = thread.PopStringArg();
    const std::u16string a = thread.PopStringArg();
    const int order = std::u16string_view(a).compare(b);
    Core(thread).SetResult(order < 0 ? -1 : order > 0 ? 1 : 0);
}

// 0x1803 text: $RESULT := the text's length in bytes (two per UTF-16 unit).
void StringBytesCommand(Thread& thread) {
    const std::u16string text = thread.PopStringArg();
    Core(thread).SetResult(static_cast<int32_t>(text.size() * 2));
}

// 0x1804 variable.
void ClearStringCommand(Thread& thread) {
    StoreInVariable(thread, u"");
}

// 0x1805 variable, text: the text appended to the variable.
void AppendStringCommand(Thread& thread) {
    const std::u16string text = thread.PopStringArg();
    TScriptValue* variable = thread.PeekArg();
    if (variable == nullptr) return;
    variable->SetString(std::u16string(variable->GetString()) + text);
}

// 0x1806 / 0x1808 variable, number, [format="%d"]: the number formatted, in full-width characters
// for 0x1806. Another argument count writes nothing.
template <bool FullWidth>
void FormatNumberCommand(Thread& thread) {
    const int32_t argc = thread.ArgCount();
    if (argc != 2 && argc != 3) return;
    const std::u16string format = argc == 3 ? thread.PopStringArg() : std::u16string(u"%d");
    const int32_t number = thread.PopIntArg();
    const std::u16string text = FormatIntegers(format, {number});
    StoreInVariable(thread, FullWidth ? ToFullWidthString(text) : text);
}

// 0x1807 / 0x1809 variable, format, [up to eight integers]: the format filled with the integers, in
// full-width characters for 0x1807. Integers past the eighth are ignored.
template <bool FullWidth>
void FormatValuesCommand(Thread& thread) {
    const int32_t argc = thread.ArgCount();
    if (argc < 2) return;
    for (int32_t extra = argc - 2 - kMaxFormatValues; extra > 0; --extra) thread.PopIntArg();
    std::vector<int32_t> values(static_cast<size_t>(std::min(argc - 2, kMaxFormatValues)));
    for (size_t i = values.size(); i-- > 0;) values[i] = thread.PopIntArg();
    const std::u16string format = thread.PopStringArg();
    const std::u16string text = FormatIntegers(format, values);
    StoreInVariable(thread, FullWidth ? ToFullWidthString(text) : text);
}

// ---- speakers ----

// The speaker's colour on a window, when one was given: the text colour and its shadow colour.
void ApplySpeakerColour(const TActor& speaker, gDocFrame* window) {
    if (!speaker.Flag || window == nullptr) return;
    window->WriteColor(speaker.Color);
    window->WriteShadowColor(ShadowColorOf(speaker.Color));
}

// 0x2100 [id=0], [name=empty]: id becomes the current speaker and its name (the one given, else
// the stored one) is written on a new page of its name window, or of the current window when it
// has none; the current window stays current and is shown, in the speaker's colour.
void SpeakCommand(Thread& thread) {
    const int32_t argc = thread.ArgCount();
    std::u16string name;
    int32_t id = 0;
    if (argc == 2) name = thread.PopStringArg();
    if (argc == 1 || argc == 2) id = thread.PopIntArg();

    gCore& core = Core(thread);
    core.SetActor(id);
    const TActor& speaker = core.GetActorRecord(-1);
    gDoc* doc = GetDoc();
    if (doc == nullptr) return;
    // A window number outside the eight windows leaves the current one in place.
    const int32_t current = doc->GetFrameNo();
    const bool switched = speaker.FrameNo >= 0 && doc->SetFrameNo(speaker.FrameNo);

    ApplySpeakerColour(speaker, doc->CurrentFrame());
    if (gDocFrame* window = doc->CurrentFrame()) window->ClearText();
    if (TextOutDwarf* output = core.GetTextOutDwarf()) {
        output->Start(&thread, name.empty() ? speaker.Name : name);
        output->Finish();
    }
    if (switched) {
        core.ShowWindows(1, true, nullptr);
        doc->SetFrameNo(current);
        ApplySpeakerColour(speaker, doc->CurrentFrame());
    }
    core.ShowWindows(1, true, nullptr);
}

// 0x2101 id, colour, name, [frame=-1]: defines the speaker. With another argument count speaker 0
// is defined with colour 0 as it stands, no name and no window of its own.
void DefineSpeakerCommand(Thread& thread) {
    const int32_t argc = thread.ArgCount();
    int32_t id = 0;
    uint32_t colour = 0;
    std::u16string name;
    int32_t frame = -1;
    if (argc == 3 || argc == 4) {
        if (argc == 4) frame = thread.PopIntArg();
        name = thread.PopStringArg();
        colour = OpaqueColour(thread.PopIntArg());
        id = thread.PopIntArg();
    }
    TActor& speaker = Core(thread).GetActorRecord(id);
    speaker.Flag = true;
    speaker.Color = colour;
    speaker.Name = name;
    speaker.FrameNo = frame;
}

// 0x2102 id, colour.
void SpeakerColourCommand(Thread& thread) {
    const uint32_t colour = OpaqueColour(thread.PopIntArg());
    TActor& speaker = Core(thread).GetActorRecord(thread.PopIntArg());
    speaker.Color = colour;
    speaker.Flag = true;
}

// 0x2103 id, name.
void SpeakerNameCommand(Thread& thread) {
    std::u16string name = thread.PopStringArg();
    Core(thread).GetActorRecord(thread.PopIntArg()).Name = std::move(name);
}

// 0x2104 id, name, [flags=0] ("#act.voice"): the voice for the speaker; one that cannot be opened
// is a warning naming it, and the script goes on.
void SpeakerVoiceCommand(Thread& thread) {
    const int32_t flags = thread.ArgCount() >= 3 ? thread.PopIntArg() : 0;
    const std::u16string name = thread.PopStringArg();
    const int32_t id = thread.PopIntArg();
    if (!PlaySpeakerVoice(thread, id, name, flags)) Core(thread).Warning(kWarningActorVoice, name);
}

// 0x2105 id, frame: the speaker's name window (-1: the current window).
void SpeakerFrameCommand(Thread& thread) {
    const int32_t frame = thread.PopIntArg();
    Core(thread).GetActorRecord(thread.PopIntArg()).FrameNo = frame;
}

}  // namespace

void InstallThreadCommands(TCommandTable& table) {
    table.Set(0x1701, CreateThreadCommand);
    table.Set(0x1702, KillThreadCommand);
    table.Set(0x1703, SelectThreadCommand);

    table.Set(0x1801, SetStringCommand);
    table.Set(0x1802, CompareStringsCommand);
    table.Set(0x1803, StringBytesCommand);
    table.Set(0x1804, ClearStringCommand);
    table.Set(0x1805, AppendStringCommand);
    table.Set(0x1806, FormatNumberCommand<true>);
    table.Set(0x1807, FormatValuesCommand<true>);
    table.Set(0x1808, FormatNumberCommand<false>);
    table.Set(0x1809, FormatValuesCommand<false>);

    table.Set(0x2100, SpeakCommand);
    table.Set(0x2101, DefineSpeakerCommand);
    table.Set(0x2102, SpeakerColourCommand);
    table.Set(0x2103, SpeakerNameCommand);
    table.Set(0x2104, SpeakerVoiceCommand);
    table.Set(0x2105, SpeakerFrameCommand);
}

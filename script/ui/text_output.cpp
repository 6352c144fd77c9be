/*
 * Writes message text piece by piece, waits for the reader, and can turn a click into a script
 * jump. TextOutDwarf blocks its thread while units go to the current window at the chosen speed;
 * ClickDwarf then blocks it until a click, a timeout or skipping ends the wait; ClickGotoDwarf
 * waits without blocking and moves the thread when clicked. All three compare against the gCore
 * clock and read the same released-button word, so whichever acts on a click resets the input for
 * the others. Start arms a wait, OnUpdate returns false once it is over, and Finish completes what
 * was left.
 */
#include "script/ui/text_output.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_thread.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"

namespace {

// The layer of the user-interface Dwarfs, the topmost.
constexpr int32_t kInterfaceLayer = 255;
// Bit 31 of the stored "VoiceTimeout": set when the click leaves the voice playing.
constexpr uint32_t kKeepVoiceBit = 0x80000000u;

gCore* Core() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetCore() : nullptr;
}

gDocFrame* CurrentFrame() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetCurrentDocFrame() : nullptr;
}

// The audio manager's voice channel, or null.
gSe* VoiceChannel() {
    gMusic* music = GetMusic();
    return music ? music->GetVoiceChannel() : nullptr;
}

// A voice that loops, or none playing, counts as silent: a looping voice is not waited for.
bool VoiceSilent() {
    const gSe* voice = VoiceChannel();
    return voice == nullptr || voice->IsLoop() || !voice->IsPlaying();
}

TInputManager* Input() {
    TEngineCore* engine = GetEngineCore();
    return engine ? engine->GetInputManager() : nullptr;
}

bool IsSuspended() {
    const gCore* core = Core();
    return core != nullptr && core->IsSuspended();
}

bool IsSkipping() {
    const gCore* core = Core();
    return core != nullptr && core->IsSkipping();
}

void SetHold(bool hold) {
    if (gCore* core = Core()) core->SetHold(hold);
}

void RequestPresent() {
    if (gCore* core = Core()) core->RequestPresent();
}

uint32_t GetClock() {
    const gCore* core = Core();
    return core ? core->GetClock() : 0;
}

// Text pacing uses this call where it measures time, while the click wait reads GetClock. Both
// answer 0 without a gCore.
uint32_t UpdateClock() {
    gCore* core = Core();
    return core ? core->UpdateClock() : 0;
}

// A decide button (the settings' decide mask) in the input manager's released word.
bool DecideReleased() {
    const TInputManager* input = Input();
    const TEngineSettings* settings = GetEngineSettings();
    return input != nullptr && settings != nullptr &&
           (input->GetCombined().ReleasedBits() & settings->decideMask) != 0;
}

// Forgets this frame's input, so the click that acted does not act again.
void ResetInput() {
    if (TInputManager* input = Input()) input->Reset();
}

// An interval of 0 means no pacing; OnUpdate then writes the whole text at once.
int32_t TextInterval() {
    const TEngineSettings* settings = GetEngineSettings();
    return settings ? settings->status.textInterval : 0;
}

}  // namespace

// ---- TextOutDwarf ----

TextOutDwarf::TextOutDwarf() {
    Reset();
}

void TextOutDwarf::Reset() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    // An idle Dwarf counts as finished until Start arms it.
    finished_ = true;
    intervalEnable_ = true;
    interval_ = 1;
    text_.clear();
    lastTime_ = 0;
}

int64_t TextOutDwarf::UnitDelay() const {
    // The interval is a percentage of the text speed setting: 50 at 40 gives 20, while 50 at 1
    // rounds down to 0. The product is taken in 64 bits so large values cannot overflow.
    return int64_t{TextInterval()} * interval_ / 100;
}

void TextOutDwarf::Start(Thread* thread, std::u16string_view text) {
    thread_ = thread;
    // The text is copied, so the caller's buffer need not outlive this call. Any text not yet
    // written from an earlier Start is dropped.
    text_ = text;
    blocksThread_ = true;
    finished_ = false;
    startPending_ = true;
    // The start is set back by one delay so the first unit is due at the first update and not one
    // delay later. Unsigned arithmetic lets the clock wrap below zero.
    lastTime_ = UpdateClock() - static_cast<uint32_t>(UnitDelay());
}

// Writes the next unit and returns how far it advanced the window's character count. The text must
// not be empty, since its first character is read unchecked.
int32_t TextOutDwarf::OutputUnit() {
    size_t unit = 1;
    if (text_[0] == u'\\') {
        // A markup escape goes out whole: its letter, and a parenthesised argument up to its ")"
        // (the rest of the text when none closes it).
        unit = 2;
        if (text_.size() >= 3 && text_[2] == u'(') {
            const size_t close = text_.find(u')', 3);
            // For "\x(12)ab" the bracket closes at index 5, so six characters go out together and
            // "ab" remains.
            unit = close == std::u16string::npos ? text_.size() : close + 1;
        }
    }
    // A lone backslash at the end asks for two characters but only one is left.
    unit = std::min(unit, text_.size());
    int32_t weight = 0;
    if (gDocFrame* frame = CurrentFrame()) {
        const int32_t before = frame->DocNum;
        frame->AppendRaw(text_.data(), static_cast<int32_t>(unit));
        // Markup that leaves DocNum unchanged weighs 0 and so costs no time. Without a window the
        // weight is also 0, but the text is still removed, so the loops below come to an end.
        weight = frame->DocNum - before;
    }
    text_.erase(0, unit);
    return weight;
}

bool TextOutDwarf::OnUpdate() {
    if (IsSuspended()) return true;
    if (text_.empty()) {
        Finish();
        return false;
    }
    if (TextInterval() == 0 || IsSkipping()) {
        // Finish writes all the remaining text in one go, so nothing is lost when pacing is cut
        // short.
        Finish();
        SetHold(true);
        return false;
    }
    if (DecideReleased()) {
        Finish();
        // The click that completed the text is consumed; otherwise a click wait could take it as
        // its own.
        ResetInput();
        SetHold(true);
        return false;
    }
    SetHold(false);

    // Unpaced output, also when markup written by a unit switches pacing on again.
    while (interval_ == 0 || !intervalEnable_) {
        OutputUnit();
        if (text_.empty()) {
            Finish();
            return false;
        }
    }

    // The delay is read only after the unpaced loop, because markup written there may have changed
    // the interval.
    const int64_t delay = UnitDelay();
    int64_t elapsed = TTimedDwarf::Elapsed(lastTime_, UpdateClock());
    if (elapsed < delay) {
        RequestPresent();
        return true;
    }
    // Time left over at the end of an update is not carried on. With delay 20 and 50 elapsed, two
    // one-character units go out (50, 30, then 10 is too little) and the last 10 is dropped.
    lastTime_ = GetClock();
    int32_t weight = OutputUnit();
    while (!text_.empty()) {
        // A unit is charged by its weight, so one that added two characters uses up two delays.
        elapsed -= weight * delay;
        // From a text speed of 100 up, at most one unit per frame however late the frame is.
        if (TextInterval() > 99) return true;
        if (elapsed < delay) return true;
        weight = OutputUnit();
    }
    Finish();
    return false;
}

void TextOutDwarf::Finish() {
    if (!text_.empty()) {
        // The rest goes through AppendText, not the unit-wise AppendRaw. A second call finds the
        // text empty and writes nothing.
        if (gDocFrame* frame = CurrentFrame()) frame->AppendText(text_);
    }
    text_.clear();
    blocksThread_ = false;
    finished_ = true;
}

void TextOutDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"TextOutDwarf");
    // Only the pacing settings are archived; text still waiting to be written is not.
    archive.SerializeBits(u"IntervalEnable", &intervalEnable_);
    int interval = interval_;
    archive.SerializeInt(u"Interval", interval);
    interval_ = interval;
}

// ---- ClickDwarf ----

ClickDwarf::ClickDwarf() {
    Reset();
}

void ClickDwarf::LoadIcons() {
    const TEngineSettings* settings = GetEngineSettings();
    const std::u16string folder = (settings ? settings->systemFolder : std::u16string(u"data")) + u"\\";
    for (int32_t frame = 0; frame < kIconCount / 2; ++frame) {
        // Windows 0-7 take the files numbered 1-8.
        const std::u16string number(1, static_cast<char16_t>(u'1' + frame));
        for (int32_t kind = 0; kind < 2; ++kind) {
            const std::u16string stem = kind == 0 ? u"line" : u"page";
            AnisObjEx& icon = Icon(2 * frame + kind);
            // Window 3's page icon is index 7 and tries "page4.as" first, then the common
            // "page.as". The single digit in the name holds only while there are at most nine
            // windows.
            if (!icon.Load(folder + stem + number + u".as")) icon.Load(folder + stem + u".as");
        }
    }
    // Reset also returns every icon to its default placement, so placements must be set after
    // loading.
    Reset();
}

void ClickDwarf::ReleaseIcons() {
    for (AnisObjEx& icon : icons_) {
        // The pictures go first and then the command list, leaving each icon empty for a later
        // load.
        icon.Dismiss();
        icon.ClearCommands();
    }
}

void ClickDwarf::Reset() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    startPending_ = false;
    finished_ = true;
    action_ = kActionNone;
    iconType_ = 0;
    frameCount_ = 0;
    type_ = kTypeAutoText;
    timeout_ = -1;
    voiceTimeout_ = 0;
    stopVoice_ = true;
    startTime_ = 0;
    voiceEndTime_ = 0;
    autoTimeoutMs_ = 0;
    timeoutMs_ = 0;
    align_.fill(kDefaultAlign);
    offset_.fill(TPoint(0, 0));
    shownIcon_ = -1;
    for (AnisObjEx& icon : icons_) {
        icon.SetVisible(false);
        icon.Stop();
    }
}

// The timeout is turned into a delay by Start, so a change during a wait affects the next one,
// while the type and voice timeout are read at every update.
void ClickDwarf::SetMode(int32_t type, int32_t timeout, int32_t voiceTimeout) {
    type_ = type;
    timeout_ = timeout;
    voiceTimeout_ = voiceTimeout;
}

void ClickDwarf::SetIconPlacement(int32_t which, int32_t align, int32_t x, int32_t y) {
    if (which != 0 && which != 1) return;
    const int32_t icon = IconOfCurrentFrame(which);
    if (icon < 0) return;
    // The placement belongs to the window that is current now and is used when an icon next
    // starts; an icon already on screen does not move.
    align_[static_cast<size_t>(icon)] = align;
    offset_[static_cast<size_t>(icon)] = TPoint(x, y);
}

int64_t ClickDwarf::DelayFor(int32_t setting) {
    if (setting >= 0) return setting;
    const gDocFrame* frame = CurrentFrame();
    const int64_t rendered = frame ? frame->DocNum : 0;
    // A negative setting scales with the text shown: -2 with 10 characters gives 2 * (10 * 80 +
    // 300) = 2200, and -1 with an empty window gives 300.
    return -int64_t{setting} * (rendered * 80 + 300);
}

void ClickDwarf::Start(Thread* thread, int32_t action, int32_t iconType) {
    thread_ = thread;
    action_ = action;
    // Types above 2 are treated as 2, and 0 or less means no icon.
    iconType_ = std::min(iconType, 2);
    finished_ = false;
    blocksThread_ = true;
    startPending_ = true;
    startTime_ = GetClock();
    const TEngineSettings* settings = GetEngineSettings();
    // Both delays are fixed here from the current character count, so the text must already be in
    // the window. Without settings the automatic delay falls back to the scaled form.
    autoTimeoutMs_ = DelayFor(settings ? settings->status.autoTextTimeout : -1);
    timeoutMs_ = DelayFor(timeout_);
    // Zero stands for a voice whose end has not been seen yet.
    voiceEndTime_ = 0;
}

int32_t ClickDwarf::IconOfCurrentFrame(int32_t kind) {
    TEngineCore* engine = GetEngineCore();
    const gDoc* doc = engine ? engine->GetDoc() : nullptr;
    const int32_t frame = doc ? doc->GetFrameNo() : 0;
    // Windows without an icon pair answer -1, which callers test before indexing. Window 2 with
    // kind 1 gives index 5.
    if (frame < 0 || frame >= kIconCount / 2) return -1;
    return 2 * frame + kind;
}

int32_t ClickDwarf::CurrentIcon() const {
    return iconType_ > 0 ? IconOfCurrentFrame(iconType_ - 1) : -1;
}

void ClickDwarf::OnStart() {
    // The index is remembered so that Finish stops this very icon even if another window has
    // become current.
    shownIcon_ = CurrentIcon();
    TEngineCore* engine = GetEngineCore();
    const gDocFrame* frame = CurrentFrame();
    const gGraphic* stage = engine ? engine->GetGraphic() : nullptr;
    if (shownIcon_ >= 0 && frame != nullptr && stage != nullptr) {
        AnisObjEx& icon = Icon(shownIcon_);
        const int32_t align = align_[static_cast<size_t>(shownIcon_)];
        // The animation restarts first and takes its first picture, so that its size is known
        // when it is placed.
        icon.SetVisible(align != kHiddenAlign);
        icon.Start();
        icon.Update(GetClock());
        const TPoint size = icon.GetSize();
        TPoint at = AlignPlacement(*stage, align, size.x, size.y, frame->Area());
        // Placement 3 follows the window's pen (the hang position while a character may still
        // hang at the end of the closed line).
        const bool hanging = frame->WrapState().mayHangWide;
        // The low four bits govern x and the next four govern y, independently: 0x03 follows the
        // pen only across, 0x30 only down, and 0x33 both ways.
        if ((align & 0xF) == 3) at.x = frame->AreaLeft() + (hanging ? frame->WrapState().hangX : frame->X);
        if ((align & 0xF0) == 0x30) at.y = frame->AreaTop() + (hanging ? frame->WrapState().hangY : frame->Y);
        const TPoint offset = offset_[static_cast<size_t>(shownIcon_)];
        icon.SetPosition(at.x + offset.x, at.y + offset.y);
        // Its first picture was marked for redrawing where it stood before being placed.
        if (icon.IsVisible()) icon.Invalidate();
    }
    SetHold(false);
    frameCount_ = 0;
}

bool ClickDwarf::OnUpdate() {
    if (IsSuspended()) return true;
    const uint32_t now = GetClock();
    // The silence after the voice counts from the first update that finds it silent.
    if (voiceEndTime_ == 0 && VoiceSilent()) voiceEndTime_ = now;

    ++frameCount_;
    // The first update cannot end the wait, so the icon gets at least one frame and input left
    // over from before is not taken at once.
    if (frameCount_ >= 2) {
        const TEngineSettings* settings = GetEngineSettings();
        const int64_t sinceStart = TTimedDwarf::Elapsed(startTime_, now);
        // While the voice has not ended this is -1, which holds back both timed endings below but
        // not a click.
        const int64_t sinceVoice =
            voiceEndTime_ != 0 ? int64_t{TTimedDwarf::Elapsed(voiceEndTime_, now)} : -1;
        // Both delays must have passed. With 2000 for the text and 500 for the voice, a voice
        // ending at 1800 lets the wait end at 2300.
        if (type_ != kTypeClickOnly && settings != nullptr && settings->status.autoText &&
            sinceStart >= autoTimeoutMs_ && sinceVoice >= 0 &&
            sinceVoice >= settings->status.autoTextTimeoutVoice) {
            Finish();
            return false;
        }
        // This timeout works whether automatic text is on or off.
        if (type_ == kTypeTimed && sinceStart >= timeoutMs_ && sinceVoice >= 0 &&
            sinceVoice >= voiceTimeout_) {
            Finish();
            return false;
        }
        // A click or skipping ends the wait of any type, even in the middle of a voice.
        if (DecideReleased() || IsSkipping()) {
            Finish();
            return false;
        }
    }

    const int32_t icon = CurrentIcon();
    TEngineCore* engine = GetEngineCore();
    if (icon >= 0 && engine != nullptr && engine->GetGraphic() != nullptr)
        engine->GetGraphic()->AddBackTo(kInterfaceLayer, &Icon(icon));
    RequestPresent();
    return true;
}

void ClickDwarf::Finish() {
    // A wait ends once: finishing it again (gCore finishing every running Dwarf) would break the
    // line or clear the page a second time.
    if (finished_) return;
    blocksThread_ = false;
    finished_ = true;
    if (gDocFrame* frame = CurrentFrame()) {
        // The line break or page clear waits until now so the reader keeps the text in view for
        // the whole wait.
        if (action_ == kActionLineBreak) frame->NewLine();
        if (action_ == kActionNewPage) frame->ClearText();
    }
    if (stopVoice_) {
        if (gSe* voice = VoiceChannel()) voice->Stop();
    }
    if (shownIcon_ >= 0) Icon(shownIcon_).Stop();
    shownIcon_ = -1;
    if (IsSkipping()) {
        SetHold(true);
    } else {
        // This also runs after a timeout, so a press in that same frame is dropped and cannot act
        // on what follows. While skipping, the input is left alone.
        ResetInput();
    }
    RequestPresent();
}

void ClickDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"ClickDwarf");
    int type = type_;
    int timeout = timeout_;
    archive.SerializeInt(u"Type", type);
    archive.SerializeInt(u"Timeout", timeout);
    type_ = type;
    timeout_ = timeout;
    // VoiceTimeout has 31 bits; the top bit of the stored word says the click leaves the voice.
    uint32_t word =
        (static_cast<uint32_t>(voiceTimeout_) & ~kKeepVoiceBit) | (stopVoice_ ? 0u : kKeepVoiceBit);
    // A timeout of 500 that leaves the voice playing is stored as 0x800001F4. The cast only passes
    // the bits through the archive's signed integer call.
    int stored = static_cast<int>(word);
    archive.SerializeInt(u"VoiceTimeout", stored);
    word = static_cast<uint32_t>(stored);
    voiceTimeout_ = static_cast<int32_t>(word & ~kKeepVoiceBit);
    if (archive.IsLoading()) stopVoice_ = (word & kKeepVoiceBit) == 0;
    // The icons follow in index order, line then page for each window, so the order must stay the
    // same for saved states to match.
    for (int32_t i = 0; i < kIconCount; ++i) {
        int align = align_[static_cast<size_t>(i)];
        int x = offset_[static_cast<size_t>(i)].x;
        int y = offset_[static_cast<size_t>(i)].y;
        archive.SerializeInt(u"Align", align);
        archive.SerializeS16AsInt(u"Offset X", x);
        archive.SerializeS16AsInt(u"Offset Y", y);
        align_[static_cast<size_t>(i)] = align;
        offset_[static_cast<size_t>(i)] = TPoint(x, y);
    }
}

// ---- ClickGotoDwarf ----

ClickGotoDwarf::ClickGotoDwarf() {
    Reset();
}

void ClickGotoDwarf::Reset() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    startPending_ = false;
    finished_ = true;
    // No target is set until Start supplies one.
    pos_ = -1;
}

void ClickGotoDwarf::Start(Thread* thread, int32_t pos) {
    pos_ = pos;
    if (pos < 0) return;
    thread_ = thread;
    // Unlike the other two Start methods this leaves blocksThread_ alone, so the script runs on
    // while the click is awaited.
    finished_ = false;
}

bool ClickGotoDwarf::OnUpdate() {
    if (IsSuspended() || !DecideReleased()) return true;
    // The release was tested before this call because finishing a click wait can reset the input.
    // The others are finished before the jump so that pending text and waits are settled at the
    // old script position.
    if (gCore* core = Core()) core->FinishOthers(this);
    finished_ = true;
    ResetInput();
    // A jump restored from a save has no thread to move (the save keeps only its position).
    if (thread_ != nullptr) thread_->Seek(pos_);
    Finish();
    return false;
}

void ClickGotoDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"ClickGotoDwarf");
    int pos = pos_;
    archive.SerializeInt(u"Pos", pos);
    pos_ = pos;
    // The flag is saved with the position, so a jump that was still waiting is restored as
    // unfinished.
    archive.SerializeBits(u"Complete", &finished_);
}

/*
 * Turns a script's reads of system variables, and its writes of the two that can be set, into
 * calls on the engine's subsystems. A getter fetches a pointer from the engine, tests it for null
 * and asks the object behind it. Nothing is kept between calls, so a subsystem that was replaced
 * meanwhile is picked up by the next read. Reading the random number or the clock acts on the
 * core, so the number and order of those reads matter.
 */
#include "script/engine/system_variables.h"

#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/ui/menu_dwarf.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"

// ---- game-state core ----

int32_t TEngineSystemVariables::Result() {
    const gCore* core = engine_.GetCore();
    return core ? core->GetResult() : 0;
}

// Without a core the value is dropped silently, and a later Result() answers 0 instead of the
// value written.
void TEngineSystemVariables::SetResult(int32_t value) {
    if (gCore* core = engine_.GetCore()) core->SetResult(value);
}

int32_t TEngineSystemVariables::Select() {
    const gCore* core = engine_.GetCore();
    return core ? core->GetSelect() : 0;
}

void TEngineSystemVariables::SetSelect(int32_t value) {
    if (gCore* core = engine_.GetCore()) core->SetSelect(value);
}

// Reading has a side effect: it advances the generator, so two uses of the variable in one
// expression are two draws.
uint32_t TEngineSystemVariables::NextRandom() {
    gCore* core = engine_.GetCore();
    return core ? core->GetRandom().Next() : 0;
}

// The live clock: a script polling the timer inside one host frame sees it move.
uint32_t TEngineSystemVariables::ClockMs() {
    gCore* core = engine_.GetCore();
    return core ? core->UpdateClock() : 0;
}

int32_t TEngineSystemVariables::ThreadCount() {
    const gCore* core = engine_.GetCore();
    return core ? core->GetThreadCount() : 0;
}

bool TEngineSystemVariables::ThreadExists(int32_t slot) {
    const gCore* core = engine_.GetCore();
    return core && core->HasThread(slot);
}

std::u16string TEngineSystemVariables::ScriptName() {
    const gCore* core = engine_.GetCore();
    return core ? core->GetCurrentScriptName() : std::u16string();
}

// False covers three cases: no core, no menu, and a menu that has not finished. A script waiting
// for true keeps waiting as long as no menu exists.
bool TEngineSystemVariables::MenuComplete() {
    const gCore* core = engine_.GetCore();
    const MenuDwarf* menu = core ? core->GetMenuDwarf() : nullptr;
    return menu != nullptr && menu->Finished();
}

// Element k of $IMGDISP is image id k of the image-shown list.
bool TEngineSystemVariables::ImageShown(int32_t id) {
    const TImgDispTable* table = engine_.GetImgDispTable();
    return table != nullptr && table->IsShown(id);
}

// ---- input ----

uint32_t TEngineSystemVariables::PadState() {
    const TInputManager* input = engine_.GetInputManager();
    return input ? input->GetCombined().HeldBits() : 0;
}

// X and Y are fetched by separate calls, so they form a matching pair only if the position did not
// change between the two reads.
int32_t TEngineSystemVariables::MouseX() {
    const TInputManager* input = engine_.GetInputManager();
    return input ? input->GetMousePos().x : 0;
}

int32_t TEngineSystemVariables::MouseY() {
    const TInputManager* input = engine_.GetInputManager();
    return input ? input->GetMousePos().y : 0;
}

// ---- document manager ----

// The pen and the text size of the current message window; 0 without one.
int32_t TEngineSystemVariables::PenX() {
    const gDocFrame* frame = engine_.GetCurrentDocFrame();
    return frame ? frame->X : 0;
}

int32_t TEngineSystemVariables::PenY() {
    const gDocFrame* frame = engine_.GetCurrentDocFrame();
    return frame ? frame->Y : 0;
}

int32_t TEngineSystemVariables::FontSize() {
    const gDocFrame* frame = engine_.GetCurrentDocFrame();
    return frame ? frame->FontSize : 0;
}

// Asks the document manager itself, so the number is available even when the current window is
// missing and the pen reads answer 0.
int32_t TEngineSystemVariables::FrameNo() {
    const gDoc* doc = engine_.GetDoc();
    return doc ? doc->GetFrameNo() : 0;
}

// ---- audio manager ----
// Element k of the effect arrays is the audio manager's channel k (255: the voice channel); a
// channel that does not exist plays nothing and has no name.

bool TEngineSystemVariables::SePlaying(int32_t channel) {
    const gMusic* music = engine_.GetMusic();
    // Either lookup can come back empty: no manager, or no channel under this number. Both end as
    // a null se.
    const gSe* se = music ? music->GetSeChannel(channel) : nullptr;
    return se != nullptr && se->IsPlaying();
}

bool TEngineSystemVariables::VoicePlaying() {
    const gMusic* music = engine_.GetMusic();
    const gSe* voice = music ? music->GetVoiceChannel() : nullptr;
    return voice != nullptr && voice->IsPlaying();
}

bool TEngineSystemVariables::BgmPlaying() {
    const gMusic* music = engine_.GetMusic();
    // The music channel is returned by reference, so the manager is the one pointer to test here.
    return music != nullptr && music->GetBgm().IsPlaying();
}

std::u16string TEngineSystemVariables::SeName(int32_t channel) {
    const gMusic* music = engine_.GetMusic();
    const gSe* se = music ? music->GetSeChannel(channel) : nullptr;
    return se ? se->GetName() : std::u16string();
}

std::u16string TEngineSystemVariables::VoiceName() {
    const gMusic* music = engine_.GetMusic();
    const gSe* voice = music ? music->GetVoiceChannel() : nullptr;
    return voice ? voice->GetName() : std::u16string();
}

std::u16string TEngineSystemVariables::BgmName() {
    const gMusic* music = engine_.GetMusic();
    return music ? music->GetBgm().GetName() : std::u16string();
}

// The bank and miscellaneous commands: transition styles (0x1581), pictures and SPD definitions kept
// in the graphic banks (0x15A0-0x15A2, 0x15C0, 0x15C1), the image-shown marks (0x15B0, 0x15B1), the
// screen quake and the fades through a colour (0x1900-0x1911) and the commands that do nothing
// (0x2001-0x2003, 0xF000, 0xF001).
//
// A bank command holds or gives back one counted reference, so that a picture loaded before a scene
// stays cached until the script lets it go. The quake and the fades hand gCore's single Dwarf of
// their kind to its list; both hold the thread until they end. No command writes $RESULT.
// Arguments come off the stack last first; a command given more arguments than it takes, or fewer
// than it needs, does nothing.

#include <cstdint>
#include <string>

#include "foundation/core/utilities.h"
#include "graphics/sprites/data_names.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/graphic_loader.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "script/commands/script_commands.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/state/image_shown_table.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_thread.h"

namespace {

// The picture of a bank load could not be had.
constexpr int32_t kWarningPicture = 0x1002;

// The quake's defaults: two shakes of 100 ms, 40 pixels, straight up and down.
constexpr int32_t kQuakeCount = 2;
constexpr int32_t kQuakePeriod = 100;
constexpr int32_t kQuakeAmplitude = 40;
constexpr int32_t kQuakeAngle = 90;

// A style's time when the script gives none: the effect's own default.
constexpr int32_t kStyleOwnTime = -1;

// Scripts pass colours as 0xRRGGBB; the fader is given them opaque.
constexpr uint32_t kOpaque = 0xFF000000u;

gCore& Core(Thread& thread) {
    return *static_cast<gCore*>(thread.Host());
}

// Whether the script passed between min and max arguments; compiled scripts always do.
bool ArgsWithin(Thread& thread, int32_t min, int32_t max) {
    const int32_t argc = thread.ArgCount();
    return argc >= min && argc <= max;
}

// A name from the script that a bank may open: it must stay inside the game's folders.
bool IsOpenableName(std::u16string_view name) {
    return IsContainedDataName(name);
}

// ---- banks ----

// 0x1581 id, type, [time=-1], [alpha image=none]: the transition style id becomes the effect of
// JobCode 0xC000 + type over time ms, with the alpha-channel picture when one is named. The style's
// picture before is given back to its bank.
void DefineStyle(Thread& thread) {
    if (!ArgsWithin(thread, 2, 4)) return;
    const int32_t argc = thread.ArgCount();
    const std::u16string image = argc == 4 ? thread.PopStringArg() : std::u16string();
    const int32_t time = argc >= 3 ? thread.PopIntArg() : kStyleOwnTime;
    const int32_t type = thread.PopIntArg();
    const int32_t id = thread.PopIntArg();
    TEngineCore* engine = GetEngineCore();
    gGraphic* stage = engine ? engine->GetGraphic() : nullptr;
    if (stage == nullptr) return;
    MaskPicture* alpha = nullptr;
    if (!image.empty() && IsOpenableName(image)) alpha = engine->GetAlphaChBank()->Load(image);
    stage->SetStyle(id, type, time, alpha);
}

// The one argument of 0x15A0 and 0x15A1: an image specifier, read as the graphic loader reads it.
struct TBankPictureArg {
    std::u16string spec;
    std::u16string name;
    TTransparency transparency;
    SurfaceBank* bank = nullptr;
};

// False when the script passed another count or there is no engine core.
bool TakeBankPictureArg(Thread& thread, TBankPictureArg& arg) {
    if (!ArgsWithin(thread, 1, 1)) return false;
    arg.spec = thread.PopStringArg();
    TEngineCore* engine = GetEngineCore();
    if (engine == nullptr) return false;
    TGraphicLoader loader;
    loader.Parse(arg.spec);
    arg.name = loader.GetName();
    arg.transparency = loader.GetTransparency();
    arg.bank = engine->GetSurfaceBank();
    return true;
}

// 0x15A0 image: the specifier's picture is loaded into the surface bank with one reference more,
// which keeps it cached until 0x15A1. A picture that cannot be had is a warning with its file name.
void LoadBankPicture(Thread& thread) {
    TBankPictureArg arg;
    if (!TakeBankPictureArg(thread, arg)) return;
    const bool loaded =
        IsContainedImageSpec(arg.spec) && arg.bank->Load(arg.name, arg.transparency) != nullptr;
    if (!loaded) Core(thread).Warning(kWarningPicture, arg.name);
}

// 0x15A1 image: one reference of the specifier's picture is given back to the surface bank.
void ReleaseBankPicture(Thread& thread) {
    TBankPictureArg arg;
    if (TakeBankPictureArg(thread, arg)) arg.bank->ReleaseByName(arg.name, arg.transparency);
}

// 0x15A2 on, 0x2001-0x2003: accepted; nothing changes. The dispatcher removes the arguments.
void Accept(Thread& /*thread*/) {}

// 0x15C0 id, name: the SPD definition under that id, loaded or one reference more.
void LoadBankSpd(Thread& thread) {
    if (!ArgsWithin(thread, 2, 2)) return;
    const std::u16string name = thread.PopStringArg();
    const int32_t id = thread.PopIntArg();
    TEngineCore* engine = GetEngineCore();
    if (engine == nullptr || !IsOpenableName(name)) return;
    engine->GetSpdBank()->LoadWithId(id, name);
}

// 0x15C1 id: one reference of the SPD bank's entry with that id given back.
void ReleaseBankSpd(Thread& thread) {
    if (!ArgsWithin(thread, 1, 1)) return;
    const int32_t id = thread.PopIntArg();
    if (TEngineCore* engine = GetEngineCore()) engine->GetSpdBank()->ReleaseById(id);
}

// ---- image-shown marks ----

// 0x15B0 id: the image with that id counts as shown.
void MarkShownById(Thread& thread) {
    if (!ArgsWithin(thread, 1, 1)) return;
    Core(thread).GetImgDispTable().SetShown(thread.PopIntArg());
}

// 0x15B1 name: the first image listing the name counts as shown.
void MarkShownByName(Thread& thread) {
    if (!ArgsWithin(thread, 1, 1)) return;
    Core(thread).GetImgDispTable().SetShownByName(thread.PopStringArg());
}

// ---- quake and fades ----

// 0x1900 / 0x1901 [count=2], [period=100], [amplitude=40], [angle=90]: the screen shakes with a
// steady amplitude, or one that dies away, and the thread waits until it is still again.
template <bool Steady>
void Quake(Thread& thread) {
    if (!ArgsWithin(thread, 0, 4)) return;
    gCore& core = Core(thread);
    QuakeDwarf* quake = core.GetQuakeDwarf();
    if (quake == nullptr) return;
    const int32_t argc = thread.ArgCount();
    const int32_t angle = argc >= 4 ? thread.PopIntArg() : kQuakeAngle;
    const int32_t amplitude = argc >= 3 ? thread.PopIntArg() : kQuakeAmplitude;
    const int32_t period = argc >= 2 ? thread.PopIntArg() : kQuakePeriod;
    const int32_t count = argc >= 1 ? thread.PopIntArg() : kQuakeCount;
    // A quake another thread started is over before this one takes the single Dwarf, so that the
    // thread it held goes on.
    if (!quake->Finished()) quake->Finish();
    quake->Start(&thread, count, period, amplitude, angle, Steady);
    core.AddDwarf(quake);
}

// 0x1910 / 0x1911 colour, time, [dropped]: the screen fades in from the colour (kind 0) or out to it
// (kind 1) over time ms, and the thread waits for the fade.
template <int32_t Kind>
void FadeThroughColour(Thread& thread) {
    if (!ArgsWithin(thread, 2, 3)) return;
    gCore& core = Core(thread);
    TransitionWaitDwarf* wait = core.GetTransitionWaitDwarf();
    if (wait == nullptr) return;
    if (thread.ArgCount() == 3) thread.PopIntArg();
    const int32_t time = thread.PopIntArg();
    const uint32_t colour = static_cast<uint32_t>(thread.PopIntArg()) | kOpaque;
    if (!wait->Finished()) wait->Finish();
    wait->Start(&thread, Kind, time, colour);
    core.AddDwarf(wait);
}

// ---- no operation ----

// 0xF000 (one or two arguments) and 0xF001 (one): the arguments are taken off the stack.
template <int32_t Max>
void DropArguments(Thread& thread) {
    for (int32_t n = thread.ArgCount() < Max ? thread.ArgCount() : Max; n > 0; --n) thread.PopIntArg();
}

}  // namespace

void InstallMiscCommands(TCommandTable& table) {
    table.Set(0x1581, DefineStyle);
    table.Set(0x15A0, LoadBankPicture);
    table.Set(0x15A1, ReleaseBankPicture);
    table.Set(0x15A2, Accept);
    table.Set(0x15B0, MarkShownById);
    table.Set(0x15B1, MarkShownByName);
    table.Set(0x15C0, LoadBankSpd);
    table.Set(0x15C1, ReleaseBankSpd);

    table.Set(0x1900, Quake<true>);
    table.Set(0x1901, Quake<false>);
    table.Set(0x1910, FadeThroughColour<TransitionWaitDwarf::kKindFromColour>);
    table.Set(0x1911, FadeThroughColour<TransitionWaitDwarf::kKindToColour>);

    table.Set(0x2001, Accept);
    table.Set(0x2002, Accept);
    table.Set(0x2003, Accept);
    table.Set(0xF000, DropArguments<2>);
    table.Set(0xF001, DropArguments<1>);
}

#include "game/app/root_game_task.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "game/app/game_commands.h"
#include "graphics/display/screen_canvas.h"
#include "platform/text/text.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_application.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/ui/menu_dwarf.h"
#include "script/vm/variable_memory.h"

namespace {

// The script's menus draw at this depth while the game runs them (a negative depth sits under the
// game's windows).
constexpr int32_t kMenuDwarfDepth = -255;

// $SELECT: system variable -2 of area 0.
constexpr int32_t kSelectArea = 0;
constexpr int32_t kSelectIndex = -2;

// A script that cannot start is reported the way the engine reports its errors: in a box of the
// application's window, or on the error output without one.
void ReportStartError(TError& error) {
    const std::u16string& text = error.GetMessage();
    if (auto* application = dynamic_cast<TEngineApplication*>(TTimedTaskList::GetApplication())) {
        TWindow* window = application->GetEngineCore() ? application->GetEngineCore()->GetWindow() : nullptr;
        application->ShowMessageBox(text, window ? window->GetCaption() : std::u16string(), platform::MB_OK);
        return;
    }
    std::fprintf(stderr, "%s\n", platform::Utf16ToUtf8(text).c_str());
}

}  // namespace

RootGameTask::RootGameTask(TEngineCore* engine) : engine_(engine) {}

RootGameTask::~RootGameTask() = default;

TEngineCore* RootGameTask::Engine() const {
    return engine_ != nullptr ? engine_ : GetEngineCore();
}

TTaskList* RootGameTask::Tasks() const {
    if (TTaskList* owner = GetOwner()) return owner;
    return TTimedTaskList::GetApplication();
}

bool RootGameTask::Start() {
    command_ = -1;
    return true;
}

void RootGameTask::End() {
    if (TEngineCore* engine = Engine()) engine->ResetAll();
    TTask::End();
}

int RootGameTask::OnScriptHook(int32_t code, int32_t /*count*/, const int32_t* record) {
    if (code != kGameCommandHook) return 0;
    command_ = record != nullptr ? record[0] : 0;
    argument_ = record != nullptr ? record[1] : 0;
    argument2_ = record != nullptr ? record[2] : 0;
    missingWindowFrames_ = 0;
    missingWindowReported_ = false;
    // The script's turn ends after this step, so the command runs before the script goes on.
    if (TEngineCore* engine = Engine(); engine != nullptr && engine->GetCore() != nullptr)
        engine->GetCore()->RequestPresent();
    return 0;
}

void RootGameTask::SetWindowFactory(int32_t windowId, WindowFactory factory) {
    if (factory)
        factories_[windowId] = std::move(factory);
    else
        factories_.erase(windowId);
}

TGameWindow* RootGameTask::FindWindow(int32_t windowId) const {
    TTaskList* tasks = Tasks();
    return tasks != nullptr ? dynamic_cast<TGameWindow*>(tasks->Find(windowId)) : nullptr;
}

void RootGameTask::Update() {
    // While a command is pending neither the script nor the engine's per-frame objects run.
    if (!DispatchGameCommand()) return;
    TEngineCore* engine = Engine();
    gMemory* memory = engine != nullptr ? engine->GetMemory() : nullptr;
    // Reading @RAND draws the script's next random number: its sequence advances once a frame.
    if (memory != nullptr) (void)memory->GetInt(u"@RAND", 0);
    UpdateStep();
}

bool RootGameTask::WindowIdleAfterDelay(int32_t windowId) {
    const TGameWindow* window = FindWindow(windowId);
    if (window == nullptr) return false;
    // The window's input was started this frame or the last; it gets one frame before it is tested.
    if (GetSubstep() == 0) {
        SetSubstep(1, 0);
        return false;
    }
    return window->IsIdle();
}

void RootGameTask::UpdateStep() {
    TEngineCore* engine = Engine();
    gMemory* memory = engine != nullptr ? engine->GetMemory() : nullptr;
    switch (GetStep()) {
        case kStepStartScript:
            if (engine != nullptr) {
                engine->ResetAll();
                try {
                    startFailed_ = !engine->StartScript();
                } catch (TError& error) {
                    ReportStartError(error);
                    startFailed_ = true;
                }
                if (gCore* core = engine->GetCore(); core != nullptr && core->GetMenuDwarf() != nullptr)
                    core->GetMenuDwarf()->SetDepth(kMenuDwarfDepth);
            }
            SetStep(kStepRunScript, 0);
            break;
        case kStepRunScript:
            if (GetSubstep() == 0) {
                auto* clock = dynamic_cast<TTimedTaskList*>(Tasks());
                const uint32_t now = clock != nullptr ? clock->GetFrameTime() : 0;
                // Once the script is over (its main thread ended or it asked to exit) it is not run again.
                if (engine == nullptr || !engine->RunFrame(now)) SetSubstep(1, 0);
            }
            // A command the script issued in this frame is carried out in this frame.
            DispatchGameCommand();
            break;
        case kStepWaitCommandMenu:
            if (const TGameWindow* menu = FindWindow(game_window_id::kCommandMenu)) {
                const int32_t choice = menu->GetChoice();
                if (choice >= 0) {
                    if (memory != nullptr) memory->SetInt(u"$RoomMenuResult", choice);
                    SetStep(kStepRunScript, 0);
                }
            }
            break;
        case kStepWaitSchedule:
        case kStepWaitMap:
        case kStepWaitShop:
        case kStepWaitEntry:
        case kStepWaitOptions:
        case kStepWaitAlbum:
        case kStepWaitSaveLoad: {
            static constexpr std::pair<int, int32_t> kWatched[] = {
                {kStepWaitSchedule, game_window_id::kSchedule}, {kStepWaitMap, game_window_id::kMap},
                {kStepWaitShop, game_window_id::kShop},         {kStepWaitEntry, game_window_id::kEntry},
                {kStepWaitOptions, game_window_id::kOptions},   {kStepWaitAlbum, game_window_id::kAlbum},
                {kStepWaitSaveLoad, game_window_id::kSaveLoad},
            };
            for (const auto& [step, windowId] : kWatched) {
                if (step == GetStep() && WindowIdleAfterDelay(windowId)) {
                    SetStep(kStepRunScript, 0);
                    break;
                }
            }
            break;
        }
        case kStepWaitScheduleEnd:
            if (Tasks() == nullptr || Tasks()->Find(game_window_id::kSchedule) == nullptr)
                SetStep(kStepRunScript, 0);
            break;
        case kStepWaitTitleMenu:
            if (WindowIdleAfterDelay(game_window_id::kTitleMenu)) {
                // The menu is idle, so its choice is final: that is what the script reads.
                if (memory != nullptr)
                    memory->SetInt(kSelectArea, kSelectIndex,
                                   FindWindow(game_window_id::kTitleMenu)->GetChoice());
                SetStep(kStepRunScript, 0);
            }
            break;
        default:
            break;
    }
}

void RootGameTask::Draw() {
    if (GetStep() == kStepStartScript) return;
    TEngineCore* engine = Engine();
    if (engine == nullptr || engine->GetScreen() == nullptr) return;
    TLayerContainer& layers = engine->GetScreen()->Layers();
    // The engine's frame joins the core once when the script ran; the core must not be drawn twice.
    const TLayerContainer::Layer* bottom = layers.GetLayer(0);
    if (bottom != nullptr && std::find(bottom->begin(), bottom->end(), engine) != bottom->end()) return;
    engine->JoinLayer(layers);
}

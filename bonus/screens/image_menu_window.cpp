#include "bonus/screens/image_menu_window.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "foundation/core/utilities.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/file_manager.h"
#include "game/screens/script_variable_reader.h"
#include "game/ui/game_input.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"

namespace {

// $SELECT: system variable -2 of area 0.
constexpr int32_t kSelectArea = 0;
constexpr int32_t kSelectIndex = -2;

// Substeps of the selection: waiting for a decision, then a frame for a decided cancel mark or item,
// then the result.
constexpr int kSubstepStart = 0;
constexpr int kSubstepInput = 10;
constexpr int kSubstepCancelled = 20;
constexpr int kSubstepDecided = 30;
constexpr int kSubstepWrite = 40;

}  // namespace

ImageMenuWindow::ImageMenuWindow() = default;

ImageMenuWindow::~ImageMenuWindow() = default;

bool ImageMenuWindow::Start() {
    mode_ = 0;
    LoadPicture();
    SetStep(kStepIdle, 0);
    return true;
}

void ImageMenuWindow::End() {
    picture_.reset();
    TGameWindow::End();
}

void ImageMenuWindow::LoadPicture() {
    item_ = -1;
    picture_.reset();
    gMemory* memory = ScriptMemoryOr(nullptr);
    TFileManager* files = GetFileManager();
    if (!memory || !files) return;
    const std::u16string name = memory->GetString(kPictureVariable, 0);
    // The name comes from the script: it may name a picture of the game's folders, never a file
    // elsewhere on the machine.
    if (!IsContainedDataName(name)) return;
    std::unique_ptr<TDib> picture = files->PictureToDib(name);
    if (picture && !picture->IsEmpty()) picture_ = std::move(picture);
}

int32_t ImageMenuWindow::ItemAt(int32_t x, int32_t y) const {
    if (!picture_) return -1;
    if (x < 0 || y < 0 || x >= picture_->GetWidth() || y >= std::abs(picture_->GetHeight())) return -1;
    return static_cast<int32_t>(picture_->GetPixel(x, y) & 0xFF);
}

bool ImageMenuWindow::BeginSelect() {
    if (!IsIdle()) return false;
    SetStep(kStepSelect, kSubstepStart);
    return true;
}

bool ImageMenuWindow::Request(int32_t mode) {
    if (!IsIdle()) return false;
    mode_ = mode;
    SetStep(kStepClose, 0);
    return true;
}

void ImageMenuWindow::Update() {
    switch (GetStep()) {
        case kStepClose:
            SetStep(mode_ == 1 ? kStepEnd : kStepIdle, 0);
            break;
        case kStepEnd:
            KillSelf();
            break;
        case kStepSelect:
            Select();
            break;
        default:
            break;
    }
}

void ImageMenuWindow::Select() {
    switch (GetSubstep()) {
        case kSubstepStart:
            SetSubstep(kSubstepInput, 0);
            // The first frame reads the item under the pointer even if the mouse does not move.
            if (TInputManager* input = GetInputManager()) input->ForceMouseActive();
            [[fallthrough]];
        case kSubstepInput:
            if (SelectFrame()) SetSubstep(item_ == kCancelMark ? kSubstepCancelled : kSubstepDecided, 0);
            break;
        case kSubstepCancelled:
        case kSubstepDecided:
            SetSubstep(kSubstepWrite, 0);
            break;
        case kSubstepWrite:
            if (gMemory* memory = ScriptMemoryOr(nullptr))
                memory->SetInt(kSelectArea, kSelectIndex, item_ == kCancelMark ? -1 : item_);
            SetStep(kStepIdle, 0);
            break;
        default:
            break;
    }
}

bool ImageMenuWindow::SelectFrame() {
    const TInputManager* input = GetInputManager();
    if (picture_ && input && input->IsMouseActive()) {
        const platform::Point pointer = input->GetMousePos();
        item_ = ItemAt(pointer.x, pointer.y);
    }
    const PadRef& pad = *GetPad(0);
    // A cancel press marks the cancel; a decide press then ends the selection with it.
    if (pad.IsCancelPressed()) item_ = kCancelMark;
    return item_ >= 0 && pad.IsDecidePressed();
}

/*
 * Draws a sliding panel with two names, an age and an amount of gold. Start loads the art, builds
 * the sprites and reads the names; Feed and Show turn the two figures into one animation frame per
 * digit. Draw places everything relative to position_, so the sprites and texts move together
 * during a slide.
 */
#include "game/screens/name_window.h"

#include <algorithm>
#include <span>

#include "game/screens/script_variable_reader.h"
#include "script/vm/variable_memory.h"

namespace {

constexpr const char16_t* kPanelFile = u"gd/sys/w_name.spd";
constexpr const char16_t* kDigitFile = u"gd/sys/num1.spd";
constexpr int32_t kPanelLayer = 20;
constexpr int32_t kDigitLayer = 21;
// The age's two places then the gold's six, relative to the panel.
constexpr int32_t kDigitPlaces[][2] = {{49, 53},  {64, 53},  {89, 56},  {102, 56},
                                       {115, 56}, {128, 56}, {141, 56}, {154, 56}};
constexpr int32_t kAgeBase = 0;
constexpr int32_t kGoldBase = 10;
constexpr float kNameX = 36;
constexpr float kFirstNameY = 32;
constexpr float kSecondNameY = 55;

}  // namespace

NameWindow::NameWindow(gMemory* memory) : SlidingPanel(kShownX, kHiddenX), memory_(memory) {
    // Zero is a valid frame, so the zero-initialised array is set to -1, which Draw and FormDigits
    // skip.
    frames_.fill(-1);
}

NameWindow::~NameWindow() = default;

bool NameWindow::Start() {
    position_ = kHiddenX;
    y_ = 19;
    label_.SetFontSize(20);
    label_.SetColour(0.9f, 1.0f, 0.88f);
    label_.SetLayer(kDigitLayer);
    panelData_ = bank_.Load(kPanelFile, -1);
    digitData_ = bank_.Load(kDigitFile, -1);
    panel_ = std::make_unique<UiPart>();
    panel_->AttachData(panelData_);
    panel_->PlayAnimation(0);
    panel_->SetLayer(kPanelLayer);
    for (std::unique_ptr<UiPart>& digit : digits_) {
        digit = std::make_unique<UiPart>();
        digit->AttachData(digitData_);
        digit->SetLayer(kDigitLayer);
    }
    gMemory* memory = ScriptMemoryOr(memory_);
    firstName_ = ReadName(memory, u"$Name1");
    secondName_ = ReadName(memory, u"$Name2");
    gold_ = 0;
    age_ = 0;
    visible_ = false;
    SetStep(0, 0);
    return true;
}

std::u16string NameWindow::ReadName(gMemory* memory, std::u16string_view variable) const {
    if (memory == nullptr) return {};
    std::u16string name = memory->GetString(variable, 0);
    if (name.size() <= kNameLength) return name;
    // The panel has room for twelve characters; a longer name is cut there, before a whole
    // surrogate pair rather than through it.
    size_t length = kNameLength;
    // The name is longer than twelve here, so name[12] exists. With a pair at indices 11 and 12,
    // the cut moves to 11 and drops both halves.
    if (name[length] >= 0xDC00 && name[length] <= 0xDFFF && name[length - 1] >= 0xD800 &&
        name[length - 1] <= 0xDBFF)
        --length;
    name.resize(length);
    return name;
}

void NameWindow::End() {
    panel_.reset();
    for (std::unique_ptr<UiPart>& digit : digits_) digit.reset();
    bank_.Clear();
    panelData_ = digitData_ = nullptr;
    SlidingPanel::End();
}

void NameWindow::Feed(int32_t age, int32_t gold) {
    age_ = age;
    gold_ = gold;
    FormDigits();
}

bool NameWindow::Show() {
    // Formed here too, because Start makes new digit parts without giving them a frame, and Feed
    // may not have been called since.
    FormDigits();
    SetStep(1, 0);
    return true;
}

bool NameWindow::RequestFeed(const std::vector<int32_t>& figures) {
    const std::array values = TakeFigures(figures, std::array{age_, gold_});
    Feed(values[0], values[1]);
    return true;
}

void NameWindow::FormDigits() {
    const std::span<int32_t> frames(frames_);
    // The array is split as kDigitPlaces is: entries 0-1 for the age, 2-7 for the gold.
    FormPrintedDigits(age_, kAgeBase, frames.first(kAgeDigits));
    FormPrintedDigits(gold_, kGoldBase, frames.subspan(kAgeDigits));
    for (size_t i = 0; i < digits_.size(); ++i) {
        if (digits_[i] && frames_[i] >= 0) digits_[i]->PlayAnimation(frames_[i]);
    }
}

void NameWindow::Draw() {
    // The digits are made and released together with the panel, so this test covers them as well.
    if (!visible_ || !panel_) return;
    panel_->SetPos(position_, y_);
    panel_->Draw();
    for (size_t i = 0; i < digits_.size(); ++i) {
        if (frames_[i] < 0) continue;
        // With the panel in place at (419, 19), the first gold digit, at (89, 56), lands at (508,
        // 75).
        digits_[i]->SetPos(position_ + static_cast<float>(kDigitPlaces[i][0]),
                           y_ + static_cast<float>(kDigitPlaces[i][1]));
        digits_[i]->Draw();
    }
    // One label draws both names, so it is moved before each text.
    label_.SetPos(position_ + kNameX, y_ + kFirstNameY);
    label_.DrawText(firstName_);
    label_.SetPos(position_ + kNameX, y_ + kSecondNameY);
    label_.DrawText(secondName_);
}

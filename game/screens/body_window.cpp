/*
 * Draws a sliding panel with one policy sprite and fifteen digit sprites, all placed relative to
 * the panel's moving origin. Feed stores the policy and measures, and FormDigits turns the
 * measures into frame numbers in frames_, which Draw uses to decide which digits appear. The
 * sprites use art held by the bank, so Start loads it before making them and End drops them before
 * clearing it.
 */
#include "game/screens/body_window.h"

#include <algorithm>
#include <span>

namespace {

constexpr const char16_t* kPanelFile = u"gd/sys/w_name.spd";
constexpr const char16_t* kDigitFile = u"gd/sys/num1.spd";
constexpr int32_t kLayer = 20;
// The animations of the panel file: the body panel, then one per policy from the third on.
constexpr int32_t kPanelAnimation = 1;
constexpr int32_t kFirstPolicyAnimation = 2;
constexpr int32_t kPolicyPlace[2] = {15, 11};
// Three places per measure, left to right, in the order height, weight, bust, waist, hip.
constexpr int32_t kDigitPlaces[][2] = {{37, 35},  {50, 35},  {63, 35},  {100, 35}, {113, 35},
                                       {126, 35}, {30, 56},  {40, 56},  {53, 56},  {89, 56},
                                       {99, 56},  {112, 56}, {148, 56}, {158, 56}, {171, 56}};
constexpr int32_t kFrameBases[] = {20, 20, 30, 30, 30};

}  // namespace

BodyWindow::~BodyWindow() = default;

bool BodyWindow::Start() {
    position_ = kHiddenX;
    y_ = 104;
    panelData_ = bank_.Load(kPanelFile, -1);
    digitData_ = bank_.Load(kDigitFile, -1);
    const auto make = [](TSpdData* data) {
        auto part = std::make_unique<UiPart>();
        part->AttachData(data);
        part->SetLayer(kLayer);
        return part;
    };
    panel_ = make(panelData_);
    panel_->PlayAnimation(kPanelAnimation);
    for (std::unique_ptr<UiPart>& digit : digits_) digit = make(digitData_);
    // The new digit sprites play nothing yet. Hiding all frames makes the next FormDigits see each
    // visible digit as changed and start its animation.
    frames_ = MakeHidden();
    policySprite_ = make(panelData_);
    policySprite_->PlayAnimation(GetPolicyAnimation());
    visible_ = false;
    SetStep(0, 0);
    return true;
}

void BodyWindow::End() {
    panel_.reset();
    for (std::unique_ptr<UiPart>& digit : digits_) digit.reset();
    policySprite_.reset();
    bank_.Clear();
    // With the pointer null, GetPolicyAnimation falls back to a count of 0 instead of reading data
    // that was given back.
    panelData_ = digitData_ = nullptr;
    SlidingPanel::End();
}

int32_t BodyWindow::GetPolicyAnimation() const {
    // The policy picks an animation of the panel file: it is held to the policies the file has.
    const int32_t count = panelData_ != nullptr ? static_cast<int32_t>(panelData_->GetAnimationCount()) : 0;
    // A file with 6 animations has policies 0 to 3, since 6 - 1 - 2 = 3, so policy 9 plays
    // animation 5. The lower limit of 0 keeps the clamp's range valid when there are too few
    // animations or no data.
    const int32_t last = std::max(count - 1 - kFirstPolicyAnimation, 0);
    return kFirstPolicyAnimation + std::clamp(policy_, 0, last);
}

void BodyWindow::Feed(int32_t policy, int32_t height, int32_t weight, int32_t bust, int32_t waist,
                      int32_t hip) {
    policy_ = policy;
    measures_ = {height, weight, bust, waist, hip};
    // The animation restarts only when it differs. Before Start there is no sprite, and the stored
    // policy is picked up when Start makes one.
    if (policySprite_ && policySprite_->GetAnimation() != GetPolicyAnimation())
        policySprite_->PlayAnimation(GetPolicyAnimation());
    FormDigits();
}

bool BodyWindow::Show() {
    SetStep(1, 0);
    return true;
}

bool BodyWindow::RequestFeed(const std::vector<int32_t>& figures) {
    // The current values go in as the fallback, in the order of Feed's parameters.
    const std::array values = TakeFigures(
        figures, std::array{policy_, measures_[0], measures_[1], measures_[2], measures_[3], measures_[4]});
    Feed(values[0], values[1], values[2], values[3], values[4], values[5]);
    return true;
}

void BodyWindow::Update() {
    if (RunSlideStep()) return;
    FormDigits();
}

void BodyWindow::FormDigits() {
    const std::array<int32_t, kDigits> before = frames_;
    // Measure m owns digits 3m to 3m + 2: waist, m = 3, fills frames 9 to 11, drawn at x 89, 99
    // and 112.
    for (size_t m = 0; m < kMeasures; ++m)
        FormPrintedDigits(measures_[m], kFrameBases[m],
                          std::span(frames_).subspan(m * kDigitsEach, kDigitsEach));
    // A digit whose frame stays keeps its animation running.
    for (size_t i = 0; i < kDigits; ++i) {
        if (digits_[i] && frames_[i] >= 0 && frames_[i] != before[i]) digits_[i]->PlayAnimation(frames_[i]);
    }
}

void BodyWindow::Draw() {
    // Start and End make and free all sprites together, so checking the panel covers the others
    // too.
    if (!visible_ || !panel_) return;
    const auto draw = [&](UiPart& part, const int32_t* place) {
        // Places are worked out from position_ at each draw, so a slide only has to change that
        // value.
        part.SetPos(position_ + static_cast<float>(place[0]), y_ + static_cast<float>(place[1]));
        part.Draw();
    };
    static constexpr int32_t kOrigin[2] = {0, 0};
    draw(*panel_, kOrigin);
    draw(*policySprite_, kPolicyPlace);
    for (size_t i = 0; i < kDigits; ++i) {
        if (frames_[i] >= 0) draw(*digits_[i], kDigitPlaces[i]);
    }
}

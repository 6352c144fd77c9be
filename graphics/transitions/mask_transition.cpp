#include "graphics/transitions/mask_transition.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "graphics/stage/stage_services.h"

namespace {

constexpr int32_t kRampSlope = 256;
constexpr int32_t kBandWidth = 16;
constexpr int32_t kDefaultStageWidth = 640;

// A mask byte; values past 255 (a stage over 4000 pixels wide) stay at the last step.
uint8_t MaskValue(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

int32_t StageWidth() {
    TStageServices* services = GetStageServices();
    gGraphic* stage = services ? services->GetStage() : nullptr;
    const int32_t width = stage ? stage->GetWidth() : 0;
    return width > 0 ? width : kDefaultStageWidth;
}

void AppendWithAlpha(TLayerContainer::Layer& list, TSpriteObject* object, int32_t alpha) {
    if (object == nullptr) return;
    object->SetBlend(static_cast<uint32_t>(alpha));
    list.push_back(object);
}

// The table mapped through the mask as a ramp (the new picture) or an inverted ramp (the old one).
void SetUpTable(TMaskTable& table, MaskPicture* mask, int32_t mode, int32_t slope, int32_t range) {
    table.mask = mask;
    table.SetMode(mode);
    table.SetSlope(slope);
    table.SetRange(range);
}

void MoveTable(TMaskTable& table, int32_t position) {
    table.SetPosition(position);
    table.Rebuild(position);
}

}  // namespace

// ---- GdeMask --------------------------------------------------------------------------------------

GdeMask::~GdeMask() {
    DetachMasks();
}

void GdeMask::SetUpTables(int32_t range) {
    SetUpTable(tableBefore_, &picture_, TMaskTable::kInvertedRamp, kRampSlope, range);
    SetUpTable(tableAfter_, &picture_, TMaskTable::kRamp, kRampSlope, range);
}

int32_t GdeMask::StepCount() const {
    return (tableAfter_.Slope() + 1) * tableAfter_.Range() / 256 + 1;
}

int32_t GdeMask::StepOf(int32_t p) const {
    return ScaleBy(StepCount(), p, kFullProgress);
}

void GdeMask::InvalidateObjects() {
    if (before_ != nullptr) before_->Invalidate();
    if (after_ != nullptr) after_->Invalidate();
}

void GdeMask::AttachMasks() {
    if (before_ != nullptr) before_->SetMask(&tableBefore_);
    if (after_ != nullptr) after_->SetMask(&tableAfter_);
}

void GdeMask::DetachMasks() {
    if (after_ != nullptr) after_->SetMask(nullptr);
    if (before_ != nullptr && layer_ != nullptr && layer_->GetObject() == before_) before_->SetMask(nullptr);
}

void GdeMask::SetProgress(int32_t p, bool force) {
    const int32_t step = StepOf(p);
    if (!force && step == StepOf(progress_)) return;
    // Slope 256: mask values below the step are wholly new, the rest wholly old.
    MoveTable(tableBefore_, step * 256);
    MoveTable(tableAfter_, step * 256);
    InvalidateObjects();
}

bool GdeMask::Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) {
    GrDwarfEffect::Start(state, std::move(after));
    progress_ = 0;
    SetProgress(0, true);
    AttachMasks();
    return true;
}

bool GdeMask::UpdateEffect(uint32_t now) {
    const int32_t p = Progress(now);
    if (p == kFullProgress) Abort = true;
    SetProgress(p, false);
    progress_ = p;
    return true;
}

void GdeMask::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    AppendWithAlpha(list, before_, alpha);
    AppendWithAlpha(list, after_.get(), alpha);
}

void GdeMask::Finish() {
    SetProgress(kFullProgress, true);
    DetachMasks();
    GrDwarfEffect::Finish();
}

void GdeMask::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GdeMask");
    // The objects may change while loading; none may keep a table of this transition.
    if (archive.IsLoading()) DetachMasks();
    GrDwarfEffect::Serialize(archive);
    int progress = progress_;
    archive.SerializeS16AsInt(u"Progress", progress);
    if (archive.IsStoring()) return;
    progress_ = std::clamp(progress, 0, kFullProgress);
    AttachMasks();
    SetProgress(progress_, true);
}

GdeMaskUp::GdeMaskUp() {
    BuildRamp(32, 32, [](int32_t i) { return MaskValue(i); });
}

GdeMaskDown::GdeMaskDown() {
    BuildRamp(32, 32, [](int32_t i) { return MaskValue(31 - i); });
}

GdeMaskMirror::GdeMaskMirror() {
    BuildRamp(32, 16, [](int32_t i) { return MaskValue(i < 16 ? i : 31 - i); });
}

// Band b (16 pixels from 16b) runs from value b at its left edge to b + 15, so each band starts one
// step after its neighbour. Pixels past the last whole band (a width that is not a multiple of 16)
// change with the last step.
GdeMaskBands::GdeMaskBands() {
    const int32_t width = StageWidth();
    const int32_t bands = width / kBandWidth;
    BuildRamp(width, bands + 16, [bands](int32_t i) {
        if (i >= bands * kBandWidth) return MaskValue(bands + 15);
        return MaskValue(i / kBandWidth + i % kBandWidth);
    });
}

// Band b is written at the b-th whole band from the right; each band still runs from its left edge.
GdeMaskBandsReverse::GdeMaskBandsReverse() {
    const int32_t width = StageWidth();
    const int32_t bands = width / kBandWidth;
    BuildRamp(width, bands + 16, [bands](int32_t i) {
        if (i >= bands * kBandWidth) return MaskValue(bands + 15);
        const int32_t b = bands - 1 - i / kBandWidth;
        return MaskValue(b + i % kBandWidth);
    });
}

// ---- GdeAMask -------------------------------------------------------------------------------------

GdeAMask::GdeAMask() = default;

GdeAMask::~GdeAMask() {
    DetachMasks();
    DropImage();
}

void GdeAMask::SetImage(MaskPicture* image) {
    if (image == image_) return;
    DropImage();
    image_ = image;
    // The wipe keeps a reference of its own to a bank picture, so a style changed while it runs
    // cannot let the bank free the picture its masks read.
    TEngineServices* services = GetEngineServices();
    AlphaChBank* bank = services ? services->GetAlphaChBank() : nullptr;
    ownsReference_ = bank != nullptr && bank->AddReference(image) != nullptr;
}

void GdeAMask::DropImage() {
    if (ownsReference_ && image_ != nullptr) {
        if (TEngineServices* services = GetEngineServices()) {
            if (AlphaChBank* bank = services->GetAlphaChBank()) bank->Release(image_);
        }
    }
    ownsReference_ = false;
    image_ = nullptr;
}

void GdeAMask::InvalidateObjects() {
    if (before_ != nullptr) before_->Invalidate();
    if (after_ != nullptr) after_->Invalidate();
}

void GdeAMask::MoveRamp(int32_t position) {
    MoveTable(tableBefore_, position);
    MoveTable(tableAfter_, position);
}

void GdeAMask::AttachMasks() {
    SetUpTable(tableBefore_, image_, TMaskTable::kInvertedRamp, kSlope, kRange);
    SetUpTable(tableAfter_, image_, TMaskTable::kRamp, kSlope, kRange);
    MoveRamp(process_);
    for (TSpriteObject* object : {before_, after_.get()}) {
        if (object != nullptr) object->SetMask(nullptr);
    }
    if (image_ == nullptr) return;
    if (before_ != nullptr) before_->SetMask(&tableBefore_);
    if (after_ != nullptr) after_->SetMask(&tableAfter_);
}

void GdeAMask::DetachMasks() {
    if (after_ != nullptr) after_->SetMask(nullptr);
    if (before_ != nullptr && layer_ != nullptr && layer_->GetObject() == before_) before_->SetMask(nullptr);
}

bool GdeAMask::Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) {
    GrDwarfEffect::Start(state, std::move(after));
    process_ = 0;
    AttachMasks();
    return true;
}

void GdeAMask::OnStart() {
    GrDwarfEffect::OnStart();
    InvalidateObjects();
}

bool GdeAMask::UpdateEffect(uint32_t now) {
    int32_t s = kTotal;
    if (Time > 0) {
        const int64_t scaled = static_cast<int64_t>(Elapsed(now)) * kTotal / Time;
        s = static_cast<int32_t>(std::min<int64_t>(scaled, kTotal));
    }
    if (s == kTotal) Abort = true;
    if (s != process_) {
        MoveRamp(s);
        InvalidateObjects();
        process_ = s;
    }
    return true;
}

void GdeAMask::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    AppendWithAlpha(list, before_, alpha);
    AppendWithAlpha(list, after_.get(), alpha);
}

void GdeAMask::Finish() {
    DetachMasks();
    InvalidateObjects();
    DropImage();
    GrDwarfEffect::Finish();
}

void GdeAMask::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GdeAMask");
    if (archive.IsLoading()) DetachMasks();
    GrDwarfEffect::Serialize(archive);
    int process = process_;
    archive.SerializeInt(u"Process", process);
    TEngineServices* services = GetEngineServices();
    AlphaChBank* bank = services ? services->GetAlphaChBank() : nullptr;
    if (archive.IsStoring()) {
        MaskPicture* image = image_;
        if (bank != nullptr) {
            bank->SerializeRef(archive, image);
        } else {
            // Without a bank the picture cannot be named: stored as none, in the bank's own form.
            TSectionScope bankScope(archive, u"AlphaChBank");
            archive.WriteU8(0);
        }
        return;
    }
    DropImage();
    MaskPicture* image = nullptr;
    if (bank != nullptr) {
        bank->SerializeRef(archive, image);
    } else {
        TSectionScope bankScope(archive, u"AlphaChBank");
        if (archive.ReadU8() != 0) archive.ReadString();
    }
    image_ = image;
    ownsReference_ = image != nullptr;
    process_ = std::clamp(process, 0, kTotal);
    AttachMasks();
}

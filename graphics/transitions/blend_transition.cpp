#include "graphics/transitions/blend_transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/stage/sprite_state.h"

namespace {

uint32_t Scaled(int32_t value, int32_t alpha) {
    return Div255(static_cast<uint32_t>(value) * static_cast<uint32_t>(alpha));
}

}  // namespace

const std::array<int16_t, 256>& GdeBlend::SineTable() {
    static const std::array<int16_t, 256> table = [] {
        std::array<int16_t, 256> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            t[i] = static_cast<int16_t>(std::lround(256.0 * std::sin(2.0 * std::numbers::pi * i / 256.0)));
        }
        return t;
    }();
    return table;
}

void GdeBlend::SetUpPair() {
    SprObj* before = PicturePart(before_);
    SprObj* after = PicturePart(after_.get());
    if (before == nullptr || after == nullptr) {
        blend_.SetPair(nullptr, nullptr, 0);
        return;
    }
    blend_.SetPair(before, after, SubBlendMode());
}

void GdeBlend::InvalidateObjects() {
    if (HasPicturePair()) {
        blend_.Invalidate();
        return;
    }
    if (before_ != nullptr) before_->Invalidate();
    if (after_ != nullptr) after_->Invalidate();
}

bool GdeBlend::Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) {
    GrDwarfEffect::Start(state, std::move(after));
    blendMix_ = 0;
    SetUpPair();
    blend_.SetWeight(0);
    return true;
}

void GdeBlend::OnStart() {
    GrDwarfEffect::OnStart();
    InvalidateObjects();
}

bool GdeBlend::UpdateEffect(uint32_t now) {
    int32_t mix = kFullMix;
    if (Time > 0) {
        // 64 bits: the elapsed time may be anything up to 2^32 - 1 ms.
        const int64_t scaled = static_cast<int64_t>(Elapsed(now)) * kFullMix / Time;
        mix = static_cast<int32_t>(std::min<int64_t>(scaled, kFullMix));
    }
    if (mix == kFullMix) Abort = true;
    if (mix != blendMix_) {
        blend_.SetWeight(mix);
        InvalidateObjects();
        blendMix_ = mix;
    }
    return true;
}

void GdeBlend::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    if (HasPicturePair()) {
        blend_.SetBlend(alpha);
        list.push_back(&blend_);
        return;
    }
    if (before_ != nullptr && after_ != nullptr) {
        // Two objects that cannot be mixed as one are faded each on its own; the sine bump keeps
        // the sum of the two above full in the middle of the fade, so the picture does not dim.
        const int32_t t = SineTable()[static_cast<size_t>(blendMix_ * 128 / kFullMix)] / 3;
        before_->SetBlend(Scaled(std::min(kFullMix - blendMix_ + t, kFullMix), alpha));
        after_->SetBlend(Scaled(std::min(blendMix_ + t, kFullMix), alpha));
        list.push_back(before_);
        list.push_back(after_.get());
        return;
    }
    if (before_ != nullptr) {
        before_->SetBlend(Scaled(kFullMix - blendMix_, alpha));
        list.push_back(before_);
    }
    if (after_ != nullptr) {
        after_->SetBlend(Scaled(blendMix_, alpha));
        list.push_back(after_.get());
    }
}

void GdeBlend::Finish() {
    if (HasPicturePair()) {
        blend_.SetWeight(kFullMix);
        blend_.Invalidate();
        // The pair gave the new picture the mix's sub-blend; once shown alone it draws again with
        // the one its state asks for, or an additive or multiplicative fade would leave it so.
        if (after_ != nullptr && layer_ != nullptr) after_->SetSubBlend(layer_->BlendType);
    } else {
        if (before_ != nullptr) {
            before_->SetBlend(0);
            before_->Invalidate();
        }
        if (after_ != nullptr) {
            after_->SetBlend(kFullMix);
            after_->Invalidate();
        }
    }
    GrDwarfEffect::Finish();
    // The old picture is gone; the blend object must not point at it.
    blend_.SetPair(nullptr, nullptr, 0);
}

void GdeBlend::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"GdeBlend");
    GrDwarfEffect::Serialize(archive);
    int mix = blendMix_;
    archive.SerializeS16AsInt(u"BlendMix", mix);
    if (archive.IsStoring()) return;
    // A damaged save must not index past the sine table.
    blendMix_ = std::clamp(mix, 0, kFullMix);
    SetUpPair();
    blend_.SetWeight(blendMix_);
}

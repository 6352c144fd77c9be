/*
 * Passes the message windows' questions on to whichever part of the engine core can answer them.
 * The graphics, settings and game core are looked up afresh on each call and may be missing, in
 * which case a default is returned or the request is dropped. Symbol pictures are loaded, released
 * and serialized through one bank, so a picture goes back to where it came from.
 */
#include "script/engine/engine_document.h"

#include <algorithm>

#include "graphics/sprites/graphic_banks.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/ui/text_output.h"

TEngineDocument::TEngineDocument(TEngineCore& core) : core_(core) {}

TEngineDocument::~TEngineDocument() {
    Clear();
}

std::unique_ptr<gDocFrame> TEngineDocument::NewDocFrame(int32_t index) {
    return core_.NewDocFrame(index);
}

std::unique_ptr<gDocLog> TEngineDocument::NewLogFrame() {
    return core_.NewLogFrame();
}

TPoint TEngineDocument::ScreenSize() const {
    if (const gGraphic* graphic = core_.GetGraphic()) {
        const TPoint size = graphic->GetSize();
        // A size with a zero or negative side counts as not ready: 0 by 480 falls through to the
        // settings.
        if (size.x > 0 && size.y > 0) return size;
    }
    if (const TEngineSettings* settings = core_.GetSettings())
        return {settings->screenWidth, settings->screenHeight};
    return gDoc::ScreenSize();
}

void TEngineDocument::SuspendForLogView() {
    // Reasons are flags, not counters, so one resume undoes any number of suspensions for the log
    // view.
    if (gCore* game = core_.GetCore()) game->Suspend(gCore::kReasonBacklog);
}

void TEngineDocument::ResumeFromLogView() {
    // The clock moves on only once no other suspension reason is set; the suspended stretch is
    // then taken off it.
    if (gCore* game = core_.GetCore()) game->Resume(gCore::kReasonBacklog);
}

MaskPicture* TEngineDocument::LoadSymbolImage(std::u16string_view name) {
    // No name means no picture, and ReleaseSymbolImage accepts the null returned here.
    if (name.empty()) return nullptr;
    return core_.GetAlphaChBank()->Load(name);
}

void TEngineDocument::ReleaseSymbolImage(MaskPicture* image) {
    if (image != nullptr) core_.GetAlphaChBank()->Release(image);
}

void TEngineDocument::SerializeSymbolImage(TStateArchive& archive, MaskPicture*& image) {
    core_.GetAlphaChBank()->SerializeRef(archive, image);
}

bool TEngineDocument::IsTextBold() const {
    const TEngineSettings* settings = core_.GetSettings();
    return settings != nullptr && settings->status.textBold;
}

std::u16string TEngineDocument::DefaultFace() const {
    const TEngineSettings* settings = core_.GetSettings();
    if (settings == nullptr || settings->status.font.empty()) return gDoc::DefaultFace();
    return settings->status.font;
}

void TEngineDocument::SetTextInterval(int32_t interval) {
    const gCore* game = core_.GetCore();
    // Without a game core or its text output the interval is dropped, not kept for later.
    if (TextOutDwarf* output = game ? game->GetTextOutDwarf() : nullptr) output->SetInterval(interval);
}

void TEngineDocument::SetIntervalEnable(bool on) {
    const gCore* game = core_.GetCore();
    if (TextOutDwarf* output = game ? game->GetTextOutDwarf() : nullptr) output->SetIntervalEnable(on);
}

int32_t TEngineDocument::WindowBlend(int32_t i) {
    const gDocFrame* frame = GetFrame(i);
    return frame ? std::max(frame->GetShownBlend(), 0) : 0;
}

bool TEngineDocument::WindowNeedsRedraw(int32_t i) {
    const gDocFrame* frame = GetFrame(i);
    return frame && frame->NeedsRedraw();
}

bool TEngineDocument::LogNeedsRedraw() {
    const gDocLog* log = GetLog();
    return log && log->NeedsRedraw();
}

#include "script/ui/log_viewer.h"

#include "foundation/core/state_archive.h"
#include "script/engine/engine_core.h"
#include "script/messages/backlog.h"
#include "script/messages/document_manager.h"

namespace {

struct DefaultPlacement {
    int32_t align, x, y;
};

constexpr DefaultPlacement kDefaults[LogViewDwarf::kPlacements] = {
    {0xFFFF, 0, 0}, {0x12, 24, -24}, {0x12, 24, 0}, {0x21, 24, 0}, {0x22, 24, 0}, {0x31, -24, 0},
};

gDocLog* Backlog() {
    gDoc* doc = GetDoc();
    return doc ? doc->GetLog() : nullptr;
}

}  // namespace

LogViewDwarf::LogViewDwarf() {
    Reset();
}

void LogViewDwarf::Finish() {
    gDoc* doc = GetDoc();
    if (doc != nullptr && doc->IsLogViewOpen()) doc->LeaveLogView();
}

void LogViewDwarf::Reset() {
    ClearDwarf();
    autoScroll_ = 0;
    for (size_t i = 0; i < placements_.size(); ++i)
        placements_[i] = TButtonPlacement{kDefaults[i].align, kDefaults[i].x, kDefaults[i].y, TPoint()};
    HideButtons();
}

bool LogViewDwarf::CanOpen() const {
    const gDocLog* log = Backlog();
    return log != nullptr && log->Blend != 0 && log->DocNum > 0;
}

void LogViewDwarf::SetButton(int32_t index, int32_t align, int32_t x, int32_t y) {
    if (index < 0 || index >= kPlacements) return;
    TButtonPlacement& placement = placements_[static_cast<size_t>(index)];
    placement.align = align;
    placement.x = x;
    placement.y = y;
    Place(index);
}

void LogViewDwarf::Place(int32_t index) {
    if (index < 0 || index >= kButtons) return;
    placements_[static_cast<size_t>(index)].Place(Backlog());
}

void LogViewDwarf::PlaceAll() {
    for (int32_t i = 0; i < kButtons; ++i) Place(i);
}

void LogViewDwarf::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"LogViewDwarf");
    for (int32_t i = 0; i < kPlacements; ++i) {
        placements_[static_cast<size_t>(i)].Serialize(archive, u"Offset X", u"Offset Y");
        if (archive.IsLoading()) Place(i);
    }
}

/*
 * Keeps one shared pointer, null until set, that callers register themselves.
 */
#include "graphics/stage/stage_services.h"

namespace {
TStageServices* gStageServices = nullptr;
}

TStageServices* GetStageServices() {
    return gStageServices;
}

void SetStageServices(TStageServices* services) {
    gStageServices = services;
}

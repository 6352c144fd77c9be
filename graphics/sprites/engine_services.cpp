#include "graphics/sprites/engine_services.h"

namespace {
TEngineServices* gServices = nullptr;
}

TEngineServices* GetEngineServices() {
    return gServices;
}

void SetEngineServices(TEngineServices* services) {
    gServices = services;
}

#include "script/engine/bank_set.h"

TBankSet::~TBankSet() = default;

void TBankSet::ClearAll() {
    scriptBank_.Clear();
    // The SPD definitions go before the surface bank: they give their textures back to it as they
    // are deleted, and those canvases must still be the bank's then.
    spdBank_.Clear();
    surfaceBank_.Clear();
    alphaChBank_.Clear();
}

void TBankSet::Purge(uint32_t limit) {
    surfaceBank_.Purge(limit);
    alphaChBank_.Purge(limit);
}

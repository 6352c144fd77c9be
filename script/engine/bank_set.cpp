#include "script/engine/bank_set.h"

TBankSet::~TBankSet() = default;

void TBankSet::ClearAll() {
    // A script file leaves its bank with the last cursor on it, so a file still there is being
    // read: by the thread whose own command reset the engine, which finishes its step on that file
    // and gives it back when it is deleted. Clearing it then would free the code under the thread
    // and leave its cursor to be given back against whatever file is loaded next at that address.
    if (scriptBank_.GetCount() == 0) scriptBank_.Clear();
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

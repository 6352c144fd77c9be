#pragma once
// The engine's four caches in one object: the script bank and the three graphic banks. They are
// built in the order ScriptBank, SurfaceBank, SpdBank, AlphaChBank and destroyed in the reverse
// order, so SPD definitions give their textures back while the surface bank still exists.

#include <cstdint>

#include "graphics/sprites/graphic_banks.h"
#include "script/vm/script_bank.h"

class TBankSet {
  public:
    TBankSet() = default;
    TBankSet(const TBankSet&) = delete;
    TBankSet& operator=(const TBankSet&) = delete;
    virtual ~TBankSet();

    // Empties every bank (the engine's full reset, after its other subsystems); script files that a
    // cursor still reads stay until it is given back.
    virtual void ClearAll();
    // Purges the surface bank and the alpha-channel bank to the byte limit (the SPD bank is left).
    virtual void Purge(uint32_t limit);

    ScriptBank& GetScriptBank() { return scriptBank_; }
    SurfaceBank& GetSurfaceBank() { return surfaceBank_; }
    SpdBank& GetSpdBank() { return spdBank_; }
    AlphaChBank& GetAlphaChBank() { return alphaChBank_; }

  private:
    ScriptBank scriptBank_;
    SurfaceBank surfaceBank_;
    SpdBank spdBank_;
    AlphaChBank alphaChBank_;
};

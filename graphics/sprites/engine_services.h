#pragma once
// What the sprite caches and sprite kinds need of the engine core that owns them: its banks and its
// script warning box. The engine core registers itself when it is constructed and unregisters when it
// goes; tests install a small implementation of their own.

#include <cstdint>
#include <string_view>

class SurfaceBank;
class SpdBank;
class AlphaChBank;

class TEngineServices {
  public:
    virtual ~TEngineServices() = default;

    virtual SurfaceBank* GetSurfaceBank() = 0;
    virtual SpdBank* GetSpdBank() = 0;
    virtual AlphaChBank* GetAlphaChBank() = 0;
    // Shows a script warning (code and text); the caller goes on.
    virtual void Warning(int32_t code, std::u16string_view text) = 0;
};

// The registered engine services, or null.
TEngineServices* GetEngineServices();
void SetEngineServices(TEngineServices* services);

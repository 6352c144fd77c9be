#pragma once
// What the sprite caches and sprite kinds need of the engine core that owns them: its banks, its
// graphic loader, its script warning box, the game clock and the image-shown table. The engine core
// registers itself when it is constructed and unregisters when it goes; tests install a small
// implementation of their own.
//
// The free functions below are the forwarders the sprite kinds, the sprite states and the
// transitions call; each does nothing (or answers null, false or 0) without registered services.

#include <cstdint>
#include <memory>
#include <string_view>

class AlphaChBank;
class SpdBank;
class SurfaceBank;
class TGraphicLoader;
class TGraphicObject;
class TSpriteObject;
class TSurfaceSprite;

class TEngineServices {
  public:
    virtual ~TEngineServices() = default;

    virtual SurfaceBank* GetSurfaceBank() = 0;
    virtual SpdBank* GetSpdBank() = 0;
    virtual AlphaChBank* GetAlphaChBank() = 0;
    // Shows a script warning (code and text); the caller goes on.
    virtual void Warning(int32_t code, std::u16string_view text) = 0;
    // The loader that makes sprite objects from image specifiers; null lets the forwarders use one
    // process-wide loader over these services' banks.
    virtual TGraphicLoader* GetGraphicLoader() { return nullptr; }
    // The game clock in milliseconds.
    virtual uint32_t GetGameTime() { return 0; }
    // Marks the image-shown table's entry that lists the text (compared without regard to case).
    virtual void MarkImageShown(std::u16string_view /*text*/) {}
};

// The registered engine services, or null.
TEngineServices* GetEngineServices();
void SetEngineServices(TEngineServices* services);

// The graphic loader's object for the specifier (a picture, animation or SPD sprite), or null.
std::unique_ptr<TSpriteObject> CreateGraphicObject(std::u16string_view spec);
// The specifier's picture from the surface bank (one reference) into the sprite; false leaves the
// sprite unchanged.
bool LoadPictureInto(TSurfaceSprite& sprite, std::u16string_view spec);
// Caches the specifier's picture in the surface bank without a reference.
bool PreloadPicture(std::u16string_view spec);
// Gives back the bank reference an object holds (kinds 1 and 10: its picture to the surface bank;
// kind 20: its SPD definition to the SPD bank); the object itself stays the caller's.
void ReleaseGraphicObject(TGraphicObject* object);
// Invalidates the object, gives its bank references back and deletes it; null does nothing.
void DeleteGraphicObject(TGraphicObject* object);
uint32_t GetGameTime();
void MarkImageShown(std::u16string_view text);

#pragma once
// What the stage (the sprite states, the graphic layer manager and the screen transitions) needs of
// the script engine that owns it: the stage itself, the game-state core's hold flag, skipping test,
// Dwarf list and transition factory, the ScreenEffect setting and the input manager. The engine
// core registers itself while it exists; tests install a small implementation of their own. The
// banks, the graphic loader and the warning box come through the engine services
// (graphics/sprites/engine_services.h), and so does the game clock.

#include <cstdint>

class Dwarf;
class Thread;
class gGraphic;

class TStageServices {
  public:
    virtual ~TStageServices() = default;

    // The graphic layer manager of the engine, or null.
    virtual gGraphic* GetStage() = 0;
    // True while message skipping is on: a running transition then finishes at once.
    virtual bool IsSkipping() = 0;
    // The setting "ScreenEffect": when off, every transition finishes on its first update.
    virtual bool IsScreenEffectOn() = 0;
    // Clears the game-state core's hold flag.
    virtual void ClearHold() = 0;
    // Forgets the key and pad states, so a press made during a transition does not act after it.
    virtual void FlushInput() = 0;
    // Clears Held on every listed graphic Dwarf, so parked transitions start together.
    virtual void ReleaseHeldGraphics() = 0;
    // The transition factory: a new Dwarf for the style code bound to the thread (the caller owns
    // it), or null for a code that names none.
    virtual Dwarf* CreateGraphicDwarf(int32_t code, Thread* thread) = 0;
};

// The registered stage services, or null.
TStageServices* GetStageServices();
void SetStageServices(TStageServices* services);

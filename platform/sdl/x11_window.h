#pragma once
// What the SDL back end does to its windows directly through Xlib, where SDL has no call for it:
// the window class (WM_CLASS) of each window, and noticing a window that another client of the
// display destroyed. Everything here does nothing when SDL's video driver is not X11. Xlib's types
// stay inside x11_window.cpp: its macros (None, Bool, Status, ...) would clash with ours.
//
// A window destroyed from outside (`xdotool windowclose`, a misbehaving window manager) turns every
// later request about it into an X error, and Xlib's default handler ends the process with its raw
// error text. Watched windows therefore get an error handler of their own: BadWindow or BadDrawable
// about a watched window marks it lost; from then until the lost window is forgotten every error on
// its display is swallowed (what SDL still does for the window fails too, and those errors name
// the graphics context or image it made for the window, not the window). Every other error goes on
// to the handler that was there before. The window's DestroyNotify, seen among SDL's window-system
// events, marks it lost too, whichever comes first.
//
// Main thread only, like the rest of the back end.

#include <SDL.h>

#include <string>

namespace platform::sdl::x11 {

// Sets the X window's class hint (instance and class name both `className`); false when the window
// is not an X11 window or the hint cannot be set. Called before the window is first shown, since a
// window manager reads the class when it maps the window.
bool SetWindowClass(SDL_Window* window, const std::string& className);

// Around SDL_CreateWindow: another client may destroy the window before SDL returns it, and the
// errors about it that SDL's own requests then bring are held for EndCreate (the error handler is
// installed here).
void BeginCreate();
// Ends what BeginCreate began and starts watching the window SDL made, null when it made none (asks
// SDL for its window-system events too, which carry DestroyNotify).
void EndCreate(SDL_Window* window);
// Stops watching, after SDL destroyed the window: the errors its destruction may still bring in
// are taken first, so that none of them reaches the previous handler.
void Forget(SDL_Window* window);
// Takes note of one SDL event (only SDL_SYSWMEVENT matters).
void Note(const SDL_Event& event);
// Whether the window's X window was destroyed by another client, as far as is known.
bool Lost(SDL_Window* window);
// Asks the X server whether the window still exists (one round trip); false once it is lost. SDL
// waits without end for the map notification of a window it shows, which a destroyed window never
// sends: a window is asked first.
bool Alive(SDL_Window* window);
// Before SDL destroys a lost window: SDL hides a window first and waits without end for the unmap
// notification, which a destroyed window never sends, so a made-up one is queued for it to find.
void BeforeDestroy(SDL_Window* window);

}  // namespace platform::sdl::x11

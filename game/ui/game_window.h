#pragma once
// A game window: one screen of the game (title menu, date panel, schedule...), a task of the
// application's task list under the window's fixed id. Step 0 is idle: the window waits, shown or
// hidden, and takes requests; every other step is one of its animations or its input. The game
// commands talk to every window through the requests below; each answers true when the window took
// the request and false when it refused (it was busy), in which case the command stays pending and
// asks again next frame.

#include <cstdint>
#include <vector>

#include "foundation/app/task_list.h"

class TGameWindow : public TTask {
  public:
    // Idle: step 0, ready for requests.
    virtual bool IsIdle() const { return GetStep() == 0; }
    // Reads what it displays and becomes visible (sliding or fading in where it does); taken at any time.
    virtual bool RequestShow(int32_t argument);
    // Starts the window's input step; refused unless idle. The window writes its result before it is
    // idle again.
    virtual bool RequestRun();
    // Hides the window; then it stays registered, idle and hidden (end false), or ends itself so its id
    // is free next frame (end true). Refused while busy.
    virtual bool RequestHide(bool end);
    // Takes its figures, read from the script's variables by the game (the date panel's year, month and
    // day, say), and redraws them at once.
    virtual bool RequestFeed(const std::vector<int32_t>& figures);
    // Starts the window's counting animation; refused while busy.
    virtual bool RequestAnimate();
    // The choice a menu window made, or -1 while it has none.
    virtual int32_t GetChoice() const { return -1; }
    // Clears the positions in a window's list (the shop's); nothing for other windows.
    virtual void ResetList() {}
    // Puts a menu's cursor on an item; nothing for other windows.
    virtual void SetCursor(int32_t /*item*/) {}
};

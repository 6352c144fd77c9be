#pragma once
// The two programs' settings files in the folder's root, "game.ini" and "kirra.ini". A missing
// file is written whole: the window title (the engine sets the caption from "Title" whenever it
// resets) and "Windowed=1" in section "Status" (the engine starts full screen without it). A file
// that exists is the player's and is left as it is, but for "Windowed", which is added when it is
// missing, so that a build folder made before keeps opening a window.

namespace mkdemo {

class TDemoFolder;

bool WriteSettingsFiles(TDemoFolder& folder);

}  // namespace mkdemo

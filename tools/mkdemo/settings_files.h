#pragma once
// The two programs' settings files in the folder's root, "game.ini" and "kirra.ini": "Windowed=1"
// in section "Status" (the engine starts full screen without it), and in "Q8Setting" the window
// title (the engine sets the caption from "Title" whenever it resets), the product name of the
// boxes and "ImgDisp", the image-shown list; the bonus program's also names its own script
// ("Name" data\kirra.q8, "MemName" data\kirra.q8m) and saves ("Save", "SaveThumbnail" and
// "SaveCommon" save\kirra*), so the two programs share no save. A missing file is written whole; a file
// that exists is the player's and only gets the keys it lacks, so that a build folder made before
// keeps opening a window and gets what the demo needs, and the player's values stay.

namespace mkdemo {

class TDemoFolder;

bool WriteSettingsFiles(TDemoFolder& folder);

}  // namespace mkdemo

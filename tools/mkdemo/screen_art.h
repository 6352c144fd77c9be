#pragma once
// The game screens' sprite definitions: one SPD file per row of a table, each with one texture
// (a PNG of the same name beside it) of coloured cells laid out in rows, one character per cell
// and one animation per character (animation n shows character n and holds). A cell carries its
// file's short name and its number, or, in the digit files, the digit n mod 10, so a player can
// tell the buttons and digits apart. Adding a screen's art is adding a row. Also the album's
// pictures and thumbnails ("cg\<key>.png", "cg\<key>_s.png") and the bonus program's picture menu
// ("cg\imgmenu.png" and its index picture "cg\imgmenu_idx.bmp", for `$ImgMenuBmpName`).

#include <string_view>

namespace mkdemo {

class TDemoFolder;

struct SpdArt {
    std::string_view path;  // below the folder's root, '/'-separated, as the screens name it
    int cells;              // characters and animations
    int width, height;      // of one cell
    bool digits;            // the cells show n mod 10 alone
};

extern const SpdArt kScreenArt[];
extern const int kScreenArtCount;

bool WriteScreenArt(TDemoFolder& folder);

}  // namespace mkdemo

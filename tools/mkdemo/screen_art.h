#pragma once
// The game screens' sprite definitions: one SPD file per row of a table, each with one texture
// (a PNG of the same name beside it, its magenta pixels transparent) of labelled cells, one
// character per cell and one animation per character (animation n shows character n and holds, or
// ends after its run's ticks).
// A row lists its cells in runs: so many cells of one size and look, labelled so a player can tell
// the buttons, the states and the digits apart. Adding a screen's art is adding a row. Also the
// album's pictures and thumbnails ("cg\<key>.png", "cg\<key>_s.png") and the bonus program's
// picture menu ("cg\imgmenu.png" and its index picture "cg\imgmenu_idx.bmp", for `$ImgMenuBmpName`),
// and the pictures the demo script shows behind the map and the battle ("cg\town.png", "cg\arena.png").

#include <cstdint>
#include <string_view>

namespace mkdemo {

class TDemoFolder;

// Cells of one size and look. A cell's look is the letter looks[i % looks.size()]:
//   N a panel with its label centred, L the same lit (under the cursor), D the same dimmed
//   (disabled or empty), B a board with its label small in the bottom left corner (the screen draws
//   over its middle), H a lit board, E a dimmed board, G the label alone on a transparent ground
//   (digits, signs, names), O a frame of the colour around a transparent middle (cursors),
//   F a bar of the colour without a label, A a spinner (an arrow up at the top, one down at the
//   bottom, transparent between them), R a row of choices (the label's words side by side, the
//   run's i-th word lit in its i-th cell), P and Q a bar on a transparent ground whose length grows
//   from nothing in the run's last cell to the whole cell in its first, from the left (P) or from
//   the right (Q).
// Labels are '|'-separated fields; cell i takes field i / looks.size() (the last one repeats), with
// '#' standing for first + i / looks.size(). Without labels a cell shows its file's short name and
// its animation number, or in a G run the animation number mod 10.
struct CellRun {
    int count = 0;
    int width = 0, height = 0;  // of one cell
    std::string_view labels = {};
    std::string_view looks = "N";
    int first = 0;
    uint32_t colour = 0;    // ink of G, O and F cells, fill of the others; 0 takes the look's own
    int left = 0, top = 0;  // where the cell's top left corner stands from the sprite's place
    // 0: the animation shows its cell and holds; else it shows it for so many frames and ends.
    int ticks = 0;
    // Further labels on the cell, '|'-separated "x,y,TEXT" from its top left corner, twice the
    // font's size, in its label's ink.
    std::string_view notes = {};
};

constexpr int kMaxRuns = 16;

struct SpdArt {
    std::string_view path;  // below the folder's root, '/'-separated, as the screens name it
    CellRun runs[kMaxRuns];

    // Characters and animations: the cells of all runs.
    int Cells() const;
};

extern const SpdArt kScreenArt[];
extern const int kScreenArtCount;

bool WriteScreenArt(TDemoFolder& folder);

}  // namespace mkdemo

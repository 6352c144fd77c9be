#include "tools/mkdemo/screen_art.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tools/mkdemo/demo_files.h"
#include "tools/mkdemo/pictures.h"
#include "tools/mkdemo/text_tables.h"
#include "tools/sprite_data/spd_writer.h"

namespace mkdemo {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kGold = 0xFFE080, kBody = 0xA0D0FF, kCurve = 0xFFC0E0;
constexpr uint32_t kRising = 0x60FF60, kFalling = 0xFF6060;
constexpr uint32_t kDialog = 0x3A3048;
constexpr std::string_view kMonths = "JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC";
constexpr std::string_view kTitleItems = "NEW GAME|LOAD|OPTIONS|ALBUM";
constexpr std::string_view kTabs = "STUDY|JOB|REST";
constexpr std::string_view kAlbumTabs = "EVENT|VACANCES|ENDING";
// The map's places by the result each writes: the town (page 0) and the hills (page 1).
constexpr std::string_view kPlacesOfTown =
    "MARKET|ARENA|CHURCH|SCHOOL|PALACE|INN|FOREST|HARBOUR|LIBRARY|FARM|GATE";
constexpr std::string_view kPlacesOfHills = "NORTH HILL|LAKE|RUINS|CAVE|TOWER|SHRINE";
// The shop's item kinds 0-5: food, books, gifts, clothes, tools, others.
constexpr std::string_view kItemKinds = "FD|BK|GF|WR|TL|MS";
// The album's thumbnails, in cells 140 x 89 apart.
constexpr int kThumbnailWidth = 120, kThumbnailHeight = 84;
constexpr std::string_view kFaces = "E0 A|E0 B|E0 C|E1 A|E1 B|E1 C|E2 A|E2 B|E2 C|E3 A|E3 B|E3 C";
// The schedule's pictures of the study entries: entry e at level l is picture 4 e + l.
constexpr std::string_view kStudyPictures =
    "STUDY 0 LV 0|STUDY 0 LV 1|STUDY 0 LV 2|STUDY 0 LV 3|"
    "STUDY 1 LV 0|STUDY 1 LV 1|STUDY 1 LV 2|STUDY 1 LV 3|"
    "STUDY 2 LV 0|STUDY 2 LV 1|STUDY 2 LV 2|STUDY 2 LV 3|"
    "STUDY 3 LV 0|STUDY 3 LV 1|STUDY 3 LV 2|STUDY 3 LV 3|"
    "STUDY 4 LV 0|STUDY 4 LV 1|STUDY 4 LV 2|STUDY 4 LV 3|"
    "STUDY 5 LV 0|STUDY 5 LV 1|STUDY 5 LV 2|STUDY 5 LV 3";

}  // namespace

// One row per file the screens open, with at least the animations they play (the highest one
// each screen plays is noted), in cells of the size their places on the screen leave.
const SpdArt kScreenArt[] = {
    // Save and load screen: 0 the information box, 1 and 2 the titles, slot i 3 + i, under the
    // cursor 13 + i, empty 23 + i, 33 and 34 the back button (34 under the cursor). Slots stand 51
    // apart in columns at x 25 and 323; the subject is drawn from (101, 33) of a slot.
    {"gd/sys/w_save.spd",
     {{1, 470, 110, "INFO", "B"},
      {2, 240, 48, "SAVE|LOAD"},
      {10, 290, 48, "SLOT #", "B", 1},
      {10, 290, 48, "SLOT #", "H", 1},
      {10, 290, 48, "SLOT # EMPTY", "E", 1},
      {2, 100, 40, "BACK", "NL"}}},
    // The confirmation, centred on its place: 0 top, 1 body, 2 bottom, Yes 3 (4 under the
    // cursor), No 5 (6); the question is drawn across the first body.
    {"gd/sys/w_dialg.spd",
     {{1, 240, 46, "CONFIRM", "B", 0, kDialog, -120},
      {2, 240, 26, " ", "N", 0, kDialog, -120},
      {2, 72, 24, "YES", "NL"},
      {2, 72, 24, "NO", "NL"}}},
    // New-game entry screen: 0 the names page, 3 the daughter's and the father's pages, 4 the
    // summary with its row names left of the values the screen writes at x 260 (entries 1 and 2 are
    // loaded and never shown).
    {"gd/sys/entry1.spd",
     {{.count = 1,
       .width = 640,
       .height = 480,
       .labels = " ",
       .looks = "B",
       .notes = "40,40,NEW GAME|40,80,THE NAMES ARE ASKED IN A DIALOG"}}},
    {"gd/sys/entry2a.spd", {{1, 32, 32, " ", "G"}}},
    {"gd/sys/entry2b.spd", {{1, 32, 32, " ", "G"}}},
    {"gd/sys/entry3.spd",
     {{.count = 1, .width = 640, .height = 480, .labels = " ", .looks = "B", .notes = "40,40,NEW GAME"}}},
    {"gd/sys/entry4.spd",
     {{.count = 1,
       .width = 640,
       .height = 480,
       .labels = " ",
       .looks = "B",
       .notes = "40,30,IS THIS RIGHT?|80,77,NAMES|80,113,BIRTHDAY|80,149,BLOOD TYPE|80,185,FATHER|"
                "80,221,BIRTHDAY|80,257,AGE"}}},
    // The pages' titles 2, 4, 6 and 8 at (114, 81) and (114, 228) (the odd ones unused), 12 the
    // spinner of a number field (up in its upper half, down in its lower), 13 the age's box, 14 the
    // date's box behind the year, month and day digits.
    {"gd/sys/entry5.spd",
     {{9, 412, 40, " | |HER BIRTHDAY| |BLOOD TYPE| |YOUR AGE| |YOUR BIRTHDAY"},
      {3, 8, 8, " ", "G"},
      {1, 24, 86, {}, "A", 0, 0xFFE040},
      {1, 72, 48, " ", "B"},
      {.count = 1,
       .width = 352,
       .height = 48,
       .labels = " ",
       .looks = "B",
       .notes = "118,18,Y|228,18,M|339,18,D"}}},
    // 2 the blood type's choice mark (in turn at x 206, 282, 358, 434 over the lower half of the
    // row's four places), Yes 3 (4 under the cursor), No 5 (6), back 7 (8), next 9 (10), the blood
    // type row 11 + type.
    {"gd/sys/entry6.spd",
     {{2, 8, 8, " ", "G"},
      {1, 44, 26, {}, "O", 0, 0xFFE040},
      {2, 110, 36, "YES", "NL"},
      {2, 110, 36, "NO", "NL"},
      {2, 80, 32, "BACK", "NL"},
      {2, 80, 32, "NEXT", "NL"},
      {4, 302, 52, "A B O AB", "R"}}},
    // Digits 28 apart: plain 0-9, the field being edited 10-19, fields confirmed 20-29.
    {"gd/sys/num3.spd",
     {{10, 24, 34, {}, "G", 0, kWhite}, {10, 24, 34, {}, "G", 0, kGold}, {10, 24, 34, {}, "G", 0, kRising}}},
    // Title menu, items 27 apart centred on x 320: item i highlighted i, normal 4 + i; 8-10 unused;
    // the album item 7, or 11 while the album is closed.
    {"gd/sys/tmenu2.spd",
     {{4, 200, 24, kTitleItems, "L", 0, 0, -100, -12},
      {4, 200, 24, kTitleItems, "N", 0, 0x2E4A7A, -100, -12},
      {4, 200, 24, kTitleItems, "D", 0, 0, -100, -12}}},
    // Options window: row labels 0-7 (row r 2 r, 2 r + 1 under the cursor) and 33-34 (display), 60
    // apart from (101, 87) with their choices inside them; close 8 (9); the window 11 at (21, 15);
    // choices as base (the row's value), base + 1 (another), base + 2 (under the cursor): the
    // volumes' off 15 and 1-3 at 35, 38, 41 (48 apart), the text speeds 18, 21, 24 (70 apart), the
    // display modes 27, 30 (115 apart).
    {"gd/sys/w_opt.spd",
     {{8, 440, 52, "MUSIC|EFFECTS|VOICE|TEXT SPEED", "BH"},
      {2, 100, 36, "CLOSE", "NL"},
      {1, 8, 8, " ", "G"},
      {.count = 1, .width = 598, .height = 450, .labels = " ", .looks = "B", .notes = "24,16,OPTIONS"},
      {3, 8, 8, " ", "G"},
      {3, 64, 28, "OFF", "NDL"},
      {9, 64, 28, "AT ONCE|NORMAL|SLOW", "NDL"},
      {6, 108, 28, "WINDOW|FULL", "NDL"},
      {2, 440, 52, "DISPLAY", "BH"},
      {9, 44, 28, "1|2|3", "NDL"}}},
    // Date panel: 0 the panel, weekday + 1 (1-7), month + 7 (8-19).
    {"gd/sys/w_date.spd",
     {{1, 192, 64, "DATE", "B"},
      {7, 44, 16, "SUN|MON|TUE|WED|THU|FRI|SAT", "G"},
      {12, 40, 16, kMonths, "G"}}},
    // Digits 12 x 16 in decades: 0 the date's year and the age, 10 the gold on the name panel,
    // 20 height and weight, 30 bust, waist and hip, 40 the years of the schedule and the birthday,
    // 50 the money panel and the shop's prices, 60 money rising and amounts gained, 70 money falling
    // and amounts spent, 80 the status figures, 90 rising, 100 falling (highest 109).
    {"gd/sys/num1.spd",
     {{10, 12, 16, {}, "G", 0, kWhite},
      {10, 12, 16, {}, "G", 0, kGold},
      {10, 12, 16, {}, "G", 0, kBody},
      {10, 12, 16, {}, "G", 0, kCurve},
      {10, 12, 16, {}, "G", 0, kWhite},
      {10, 12, 16, {}, "G", 0, kWhite},
      {10, 12, 16, {}, "G", 0, kRising},
      {10, 12, 16, {}, "G", 0, kFalling},
      {10, 12, 16, {}, "G", 0, kWhite},
      {10, 12, 16, {}, "G", 0, kRising},
      {10, 12, 16, {}, "G", 0, kFalling}}},
    // The date panel's day, 24 apart.
    {"gd/sys/num2.spd", {{10, 24, 30, {}, "G"}}},
    // Name panel 0, body panel 1, the education policy p as 2 + p.
    {"gd/sys/w_name.spd", {{1, 216, 80, "NAME", "B"}, {1, 200, 80, "BODY", "B"}, {8, 64, 18, "POLICY #"}}},
    {"gd/sys/w_money.spd", {{1, 180, 48, "GOLD", "B"}}},
    // Status window: the label of row r is r (parameters 0-12, then the five body values), to the
    // left of its place where the row's digits start; 18 the bar, 16 wide, scaled to its length.
    {"gd/sys/w_stat1.spd",
     {{13, 100, 16, "PARAM #", "N", 0, 0, -120, -9},
      {5, 100, 16, "HEIGHT|WEIGHT|BUST|WAIST|HIP", "N", 0, 0, -120, -9},
      {1, 16, 8, {}, "F", 0, 0x60C0FF}}},
    // The birthday panel 0; the blood type b as b + 1.
    {"gd/sys/w_stat2.spd", {{1, 200, 64, "BIRTHDAY", "B"}, {4, 64, 18, "TYPE A|TYPE B|TYPE O|TYPE AB"}}},
    // Schedule calendar: 0 the calendar, months 1-12, day numbers 13-43 (days 1-31) in the corner of
    // their 41-pixel cells, 44 the frame of a grid cell, entry e's icon 45 + e (study 0-5, jobs
    // 6-19, rest 20-23), 69 unused, 70 the cursor, 71 the cursor while a period is placed.
    {"gd/sys/w_schd1.spd",
     {{1, 316, 316, "CALENDAR", "B"},
      {12, 48, 24, kMonths, "G"},
      {31, 16, 12, "#", "G", 1},
      {1, 40, 40, " ", "E"},
      {6, 36, 36, "S#", "N", 0, 0, 2, 2},
      {14, 36, 36, "J#", "N", 0, 0, 2, 2},
      {4, 36, 36, "R#", "N", 0, 0, 2, 2},
      {1, 40, 40, " ", "D"},
      {1, 40, 40, {}, "O", 0, 0xFFE040},
      {1, 40, 40, {}, "O", 0, 0xFF4040}}},
    // Schedule list: backgrounds 0-2 by category; tab i as i + 3 current, i + 6 current under the
    // cursor, i + 9 other, i + 15 not offered (12-14 unused); back 18, 19 under the cursor, 20
    // pressed; the amount's signs 21 plus and 22 minus, 23 its mark.
    {"gd/sys/w_schd2.spd",
     {{3, 290, 244, "STUDY LIST|JOB LIST|REST LIST", "B"},
      {3, 64, 22, kTabs, "N", 0, 0x2E7A4A},
      {3, 64, 22, kTabs, "L"},
      {3, 64, 22, kTabs, "N", 0, 0x303848},
      {3, 64, 22, " ", "D"},
      {3, 64, 22, kTabs, "D"},
      {2, 80, 24, "BACK", "NL"},
      {1, 80, 24, "BACK", "L", 0, 0xFF8040},
      {2, 12, 16, "+|-", "G"},
      {1, 24, 16, "G", "G", 0, kGold}}},
    // The selected entry's picture between the tabs and the grid: jobs 0-13, study 14-37, rest
    // 38-41, and the same 42 further on while a period is placed (highest 83).
    {"gd/sys/w_schd3.spd",
     {{14, 150, 32, "JOB #"},
      {24, 150, 32, kStudyPictures},
      {4, 150, 32, "REST #"},
      {14, 150, 32, "JOB #", "L"},
      {24, 150, 32, kStudyPictures, "L"},
      {4, 150, 32, "REST #", "L"}}},
    // Map window: the name plates, centred 46 pixels above their buttons: page 0's destination with
    // result r shows plate r, page 1's results 0-4 plates 11-15 and its result 5 plate 16.
    {"gd/sys/w_map1.spd",
     {{11, 96, 22, kPlacesOfTown, "N", 0, 0, -48, -11}, {6, 96, 22, kPlacesOfHills, "N", 0, 0, -48, -11}}},
    // The buttons, centred on their places: back 0 (1 under the cursor, 2 pressed), destination 3
    // (4, 5); the pressed ones play a while and end, which the map waits for.
    {"gd/sys/w_map2.spd",
     {{2, 72, 28, "BACK", "NL", 0, 0, -36, -14},
      {.count = 1,
       .width = 72,
       .height = 28,
       .labels = "BACK",
       .looks = "D",
       .left = -36,
       .top = -14,
       .ticks = 12},
      {2, 32, 24, "GO", "NL", 0, 0, -16, -12},
      {.count = 1,
       .width = 32,
       .height = 24,
       .labels = "GO",
       .looks = "D",
       .left = -16,
       .top = -12,
       .ticks = 12}}},
    // Shop window, in its group moved by (28, 43): 0 the list, up 1 and down 2 arrows, cancel 3 (4
    // under the cursor, 5 pressed), 6 the price mark, an item kind k's icon 7 + k, 13 the cursor
    // frame about a row, the mode labels 14 and 15.
    {"gd/sys/w_shop.spd",
     {{.count = 1, .width = 420, .height = 262, .labels = " ", .looks = "B", .notes = "8,8,SHOP"},
      {2, 40, 16, "UP|DOWN"},
      {2, 96, 24, "CANCEL", "NL"},
      {1, 96, 24, "CANCEL", "D"},
      {1, 20, 16, "G", "G", 0, kGold},
      {6, 32, 32, kItemKinds},
      {1, 292, 42, {}, "O", 0, 0xFFE040},
      {2, 100, 22, "SHOP|SPECIAL"}}},
    // Command menu: icon i 4 i, highlighted 4 i + 1 (4 i + 2 and 4 i + 3 unused), in cells 101 and 33
    // apart from x 470, so the right column ends at the screen's edge; labelled with what the demo
    // script does with them.
    {"gd/sys/w_cmd.spd", {{26, 64, 30, "PLAN|STATUS|SAVE|TITLE|TOWN|ARENA|REST", "NLDD"}}},
    // Album window: 0 the album (ALBUM1 is loaded and never shown); the tabs centred on (141, 89),
    // (311, 89), (481, 89): current 0-2 (3-5 under the cursor), others 6-8 (9-11); 12 the cursor
    // frame about a thumbnail cell, the page arrows 13 and 14, back 19 (20 under the cursor, 21
    // pressed), the current tab's overlays 22-24; the locked thumbnail; the page digits.
    {"gd/al/ALBUM1.SPD", {{1, 32, 32, " ", "G"}}},
    {"gd/al/ALBUM2.SPD",
     {{.count = 1,
       .width = 640,
       .height = 480,
       .labels = " ",
       .looks = "B",
       .notes = "24,24,ALBUM|306,399,OF"}}},
    {"gd/al/ALBUM3.SPD",
     {{3, 150, 28, kAlbumTabs, "N", 0, 0x2E7A4A, -75, -14},
      {3, 150, 28, kAlbumTabs, "L", 0, 0, -75, -14},
      {3, 150, 28, kAlbumTabs, "D", 0, 0, -75, -14},
      {3, 150, 28, kAlbumTabs, "L", 0, 0xB08850, -75, -14},
      {1, kThumbnailWidth + 4, kThumbnailHeight + 4, {}, "O", 0, 0xFFE040, -2, -2},
      {2, 36, 48, "PREV|NEXT"},
      {4, 8, 8, " ", "G"},
      {2, 100, 32, "BACK", "NL"},
      {1, 100, 32, "BACK", "D"},
      {3, 166, 44, {}, "O", 0, 0xFFE040}}},
    {"gd/al/S_00.SPD", {{1, kThumbnailWidth, kThumbnailHeight, "LOCKED", "D"}}},
    {"gd/sys/NUM4.SPD", {{10, 16, 24, {}, "G"}}},
    // Battle status: 0 a fighter's panel with the names of its figures, 1 the hit-point bar, 8 wide,
    // scaled to its length.
    {"gd/har/hb3.spd",
     {{.count = 1,
       .width = 240,
       .height = 104,
       .labels = " ",
       .looks = "B",
       .notes = "22,43,HP|40,86,AT|92,86,DF|138,86,MAT|190,86,MDF"},
      {1, 8, 10, {}, "F", 0, 0xE04040}}},
    // Tournament chart: the bracket's ground centred on (320, 173), the entrants' faces (entrants
    // 0-3 in three ages, 4-7 in one; 16-31 dimmed), and each place's line from its face toward the
    // middle, anchored on (320, 173): place p's counter / 10 shows its line, the lowest counter the
    // whole line.
    {"gd/har/hb1.spd",
     {{.count = 1,
       .width = 600,
       .height = 340,
       .labels = " ",
       .looks = "B",
       .left = -300,
       .top = -170,
       .notes = "241,8,TOURNAMENT"}}},
    {"gd/har/hb2.spd",
     {{25, 100, 6, {}, "P", 0, kGold, -112, -121},
      {26, 100, 6, {}, "P", 0, kGold, -112, -48},
      {25, 100, 6, {}, "P", 0, kGold, -112, 25},
      {26, 100, 6, {}, "P", 0, kGold, -112, 98},
      {25, 100, 6, {}, "Q", 0, kBody, -7, -121},
      {26, 100, 6, {}, "Q", 0, kBody, -7, -48},
      {25, 100, 6, {}, "Q", 0, kBody, -7, 25},
      {26, 100, 6, {}, "Q", 0, kBody, -7, 98}}},
    {"gd/har/h_face.spd",
     {{12, 64, 64, kFaces},
      {4, 64, 64, "E4|E5|E6|E7"},
      {12, 64, 64, kFaces, "D"},
      {4, 64, 64, "E4|E5|E6|E7", "D"}}},
};
const int kScreenArtCount = static_cast<int>(std::size(kScreenArt));

int SpdArt::Cells() const {
    int cells = 0;
    for (const CellRun& run : runs) cells += run.count;
    return cells;
}

namespace {

// Cell colours, taken in turn; dark enough for white labels.
constexpr uint32_t kPalette[] = {0x2E4A7A, 0x7A2E4A, 0x2E7A4A, 0x6A5A20,
                                 0x4A2E7A, 0x207070, 0x703820, 0x505050};
constexpr int kCellsPerRow = 8;
// Texture pixels of this colour are transparent: the images name it as their key.
constexpr uint32_t kKey = 0xFF00FF;

std::u16string Wide(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The file's short name: its stem in capitals.
std::string ShortName(std::string_view path) {
    std::string stem(path.substr(path.rfind('/') + 1));
    stem = stem.substr(0, stem.rfind('.'));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return stem;
}

// Field `index` of the '|'-separated labels, the last one when there are fewer.
std::string_view Field(std::string_view labels, int index) {
    for (; index > 0; --index) {
        const size_t bar = labels.find('|');
        if (bar == std::string_view::npos) break;
        labels.remove_prefix(bar + 1);
    }
    return labels.substr(0, labels.find('|'));
}

// The label of cell i of the run, which is animation n of its file.
std::string CellLabel(std::string_view file, const CellRun& run, int i, int n) {
    if (run.labels.empty())
        return run.looks == "G" ? std::to_string(n % 10) : std::string(file) + " " + std::to_string(n);
    const int group = i / static_cast<int>(run.looks.size());
    std::string label;
    for (const char c : Field(run.labels, group))
        label += c == '#' ? std::to_string(run.first + group) : std::string(1, c);
    return label;
}

// The words of the label, split at spaces.
std::vector<std::string_view> Words(std::string_view label) {
    std::vector<std::string_view> words;
    while (!label.empty()) {
        const size_t space = label.find(' ');
        if (space != 0) words.push_back(label.substr(0, space));
        if (space == std::string_view::npos) break;
        label.remove_prefix(space + 1);
    }
    return words;
}

// A triangle `size` pixels high whose tip points up (or down) from the row `tip`, centred on x.
void Triangle(TPicture& texture, int x, int tip, int size, bool up, uint32_t colour) {
    for (int row = 0; row < size; ++row)
        texture.Fill(x - row, up ? tip + row : tip - row, 2 * row + 1, 1, colour);
}

// The run's further labels, '|'-separated "x,y,TEXT", twice the font's size.
void PaintNotes(TPicture& texture, int x, int y, std::string_view notes, uint32_t ink) {
    while (!notes.empty()) {
        const std::string_view note = notes.substr(0, notes.find('|'));
        notes.remove_prefix(std::min(notes.size(), note.size() + 1));
        const size_t first = note.find(','), second = note.find(',', first + 1);
        if (second == std::string_view::npos) continue;
        const int left = std::stoi(std::string(note.substr(0, first)));
        const int top = std::stoi(std::string(note.substr(first + 1, second - first - 1)));
        texture.Label(x + left, y + top, note.substr(second + 1), ink, 2);
    }
}

// Paints cell i of the run in its look; `tint` is the palette colour of its group.
void PaintCell(TPicture& texture, int x, int y, const CellRun& run, int i, uint32_t tint,
               const std::string& label) {
    const int w = run.width, h = run.height;
    const char look = run.looks[static_cast<size_t>(i) % run.looks.size()];
    const auto fill = [&run](uint32_t own) { return run.colour != 0 ? run.colour : own; };
    switch (look) {
        case 'G':
            texture.CentredLabel(x, y, w, h, label, fill(0xFFFFFF));
            return;
        case 'O':
            texture.Fill(x, y, w, h, fill(0xFFFFFF));
            texture.Fill(x + 3, y + 3, w - 6, h - 6, kKey);
            return;
        case 'F':
            texture.Fill(x, y, w, h, fill(0xFFFFFF));
            return;
        case 'A':
            Triangle(texture, x + w / 2, y + 1, w / 2 - 1, true, fill(0xFFFFFF));
            Triangle(texture, x + w / 2, y + h - 2, w / 2 - 1, false, fill(0xFFFFFF));
            return;
        case 'P':
        case 'Q': {
            const int length = run.count > 1 ? w * (run.count - 1 - i) / (run.count - 1) : w;
            texture.Fill(look == 'P' ? x : x + w - length, y, length, h, fill(0xFFFFFF));
            return;
        }
        case 'R': {
            texture.Cell(x, y, w, h, fill(tint), 0xC0C0C0);
            const std::vector<std::string_view> words = Words(label);
            const int n = static_cast<int>(words.size());
            for (int k = 0; k < n; ++k) {
                const int left = x + w * k / n, right = x + w * (k + 1) / n;
                if (k == i) texture.Cell(left + 2, y + 2, right - left - 4, h / 2 - 2, 0xE0B030, 0xFFFFFF);
                texture.CentredLabel(left, y, right - left, h / 2, words[static_cast<size_t>(k)],
                                     k == i ? 0x202020 : 0xFFFFFF);
            }
            return;
        }
        case 'L':
        case 'H':
            texture.Cell(x, y, w, h, fill(0xE0B030), 0xFFFFFF);
            break;
        case 'D':
        case 'E':
            texture.Cell(x, y, w, h, fill(0x404040), 0x707070);
            break;
        default:
            texture.Cell(x, y, w, h, fill(tint), 0xC0C0C0);
    }
    const uint32_t ink = look == 'L' || look == 'H'   ? 0x202020
                         : look == 'D' || look == 'E' ? 0x909090
                                                      : 0xFFFFFF;
    if (look == 'B' || look == 'H' || look == 'E')
        texture.CornerLabel(x, y, w, h, label, ink);
    else
        texture.CentredLabel(x, y, w, h, label, ink);
    PaintNotes(texture, x, y, run.notes, ink);
}

// The steps of animation n: its character, held, or shown for the run's ticks and ended.
std::vector<std::u16string> Steps(const CellRun& run, int n) {
    if (run.ticks == 0) return {u"time,1," + Wide(std::to_string(n)), u"pause"};
    return {u"time," + Wide(std::to_string(run.ticks)) + u"," + Wide(std::to_string(n)), u"end"};
}

bool WriteSpdArt(TDemoFolder& folder, const SpdArt& art) {
    // Cells go left to right in rows as wide as eight of the widest run's cells (at most 1024 pixels
    // unless one cell is wider), a cell that does not fit starting the next row.
    int width = 0;
    for (const CellRun& run : art.runs)
        width = std::max({width, std::min(std::min(run.count, kCellsPerRow) * run.width, 1024), run.width});
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = 0, y = 0, rowHeight = 0;
    for (const CellRun& run : art.runs) {
        for (int i = 0; i < run.count; ++i) {
            if (x + run.width > width) x = 0, y += rowHeight, rowHeight = 0;
            places.push_back({x, y});
            x += run.width;
            rowHeight = std::max(rowHeight, run.height);
        }
    }
    TPicture texture(width, y + rowHeight, kKey);
    const std::string name = ShortName(art.path);
    SpdFixture spd;
    const std::string png = std::string(art.path.substr(0, art.path.rfind('.'))) + ".png";
    // Texture names are the game's names, from its base folder (not from the SPD file's folder).
    std::u16string textureName = Wide(png) + u";txFF00FF";
    std::replace(textureName.begin(), textureName.end(), u'/', u'\\');
    spd.textures = {textureName};
    int n = 0;
    for (const CellRun& run : art.runs) {
        const int cycle = static_cast<int>(run.looks.size());
        for (int i = 0; i < run.count; ++i, ++n) {
            const Place at = places[static_cast<size_t>(n)];
            const std::string label = CellLabel(name, run, i, n);
            const uint32_t tint = kPalette[static_cast<size_t>(n - i + i / cycle) % std::size(kPalette)];
            PaintCell(texture, at.x, at.y, run, i, tint, label);
            spd.characters.push_back(
                {{SpdChipValue(0, run.left, run.top, at.x, at.y, run.width, run.height)}, {}});
            spd.animations.push_back({Steps(run, n), Wide(label)});
        }
    }
    return WritePicture(folder, png, texture) && folder.Write(art.path, RenderSpdFile(spd));
}

// A sprite definition that shows a whole picture as its animation 0, as the album loads its
// thumbnails and pictures.
bool WritePictureSpd(TDemoFolder& folder, const std::string& path, const std::string& picture, int width,
                     int height) {
    SpdFixture spd;
    std::u16string texture = Wide(picture);
    std::replace(texture.begin(), texture.end(), u'/', u'\\');
    spd.textures = {texture};
    spd.characters.push_back({{SpdChipValue(0, 0, 0, 0, 0, width, height)}, {}});
    spd.animations.push_back({{u"time,1,0", u"pause"}, texture});
    return folder.Write(path, RenderSpdFile(spd));
}

// An album picture: the whole screen in one colour with its key, or the thumbnail of it.
TPicture AlbumPicture(int index, std::string_view key, int width, int height) {
    TPicture picture(width, height);
    picture.Cell(0, 0, width, height, kPalette[index % std::size(kPalette)], 0xFFFFFF);
    picture.CentredLabel(0, 0, width, height, key, 0xFFFFFF);
    return picture;
}

// The bonus program's picture menu: the picture the script shows, three labelled choices (the album,
// the title menu, a word about the program) and a back box, and its index picture of the same size,
// an 8-bit paletted BMP whose palette index names the item under each pixel: 0-2 the choices, 100
// the cancel mark, 255 (the rest) no item.
bool WriteImageMenu(TDemoFolder& folder) {
    TPicture shown(640, 480, 0x101828), index(640, 480, 0x0000FF);
    constexpr std::string_view kLabels[] = {"ALBUM", "TITLE", "ABOUT"};
    for (int item = 0; item < 3; ++item) {
        const int x = 80 + item * 170, y = 180;
        shown.Cell(x, y, 140, 100, kPalette[item], 0xFFFFFF);
        shown.CentredLabel(x, y, 140, 100, kLabels[item], 0xFFFFFF);
        index.Fill(x, y, 140, 100, static_cast<uint32_t>(item));
    }
    shown.Cell(500, 400, 100, 40, kPalette[7], 0xFFFFFF);
    shown.CentredLabel(500, 400, 100, 40, "BACK", 0xFFFFFF);
    index.Fill(500, 400, 100, 40, 100);
    return WritePicture(folder, "cg/imgmenu.png", shown) &&
           WriteIndexBmp(folder, "cg/imgmenu_idx.bmp", index);
}

// The pictures the demo script shows behind the map and the battle: the town with its roads
// meeting at the square, and the arena's floor.
bool WriteScenes(TDemoFolder& folder) {
    TPicture town(640, 480, 0x3E6B35), arena(640, 480, 0x4A2A22);
    town.Fill(0, 250, 640, 18, 0xB09A70);
    town.Fill(300, 0, 18, 480, 0xB09A70);
    town.Fill(500, 0, 40, 480, 0x3A6EA5);
    town.Label(24, 440, "THE TOWN", 0xFFFFFF, 3);
    arena.Fill(40, 300, 560, 150, 0x8A6A42);
    arena.Label(24, 440, "THE ARENA", 0xFFFFFF, 3);
    return WritePicture(folder, "cg/town.png", town) && WritePicture(folder, "cg/arena.png", arena);
}

}  // namespace

bool WriteScreenArt(TDemoFolder& folder) {
    bool ok = true;
    for (const SpdArt& art : kScreenArt) ok = ok && WriteSpdArt(folder, art);
    for (int i = 0; i < kAlbumEntryCount && ok; ++i) {
        const std::string key(kAlbumEntries[i].key);
        ok = WritePicture(folder, "cg/" + key + ".png", AlbumPicture(i, key, 640, 480)) &&
             WritePicture(folder, "cg/" + key + "_s.png",
                          AlbumPicture(i, key, kThumbnailWidth, kThumbnailHeight)) &&
             WritePictureSpd(folder, "gd/al/" + key + ".spd", "cg/" + key + ".png", 640, 480) &&
             WritePictureSpd(folder, "gd/al/" + key + "_s.spd", "cg/" + key + "_s.png", kThumbnailWidth,
                             kThumbnailHeight);
    }
    return ok && WriteImageMenu(folder) && WriteScenes(folder);
}

}  // namespace mkdemo

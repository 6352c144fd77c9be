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
// The demo's third title item ends the demo.
constexpr std::string_view kTitleItems = "NEW GAME|LOAD|QUIT|ALBUM";
constexpr std::string_view kTabs = "STUDY|JOB|REST";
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
    // New-game entry screen
    {"gd/sys/entry1.spd", {{16, 96, 32}}},
    {"gd/sys/entry2a.spd", {{16, 96, 32}}},
    {"gd/sys/entry2b.spd", {{16, 96, 32}}},
    {"gd/sys/entry3.spd", {{16, 96, 32}}},
    {"gd/sys/entry4.spd", {{16, 96, 32}}},
    {"gd/sys/entry5.spd", {{16, 96, 32}}},
    {"gd/sys/entry6.spd", {{16, 96, 32}}},
    {"gd/sys/num3.spd", {{20, 16, 20, {}, "G"}}},
    // Title menu, items 27 apart centred on x 320: item i highlighted i, normal 4 + i; 8-10 unused;
    // the album item 7, or 11 while the album is closed.
    {"gd/sys/tmenu2.spd",
     {{4, 200, 24, kTitleItems, "L", 0, 0, -100, -12},
      {4, 200, 24, kTitleItems, "N", 0, 0, -100, -12},
      {4, 200, 24, kTitleItems, "D", 0, 0, -100, -12}}},
    // Options window
    {"gd/sys/w_opt.spd", {{48, 80, 24}}},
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
    // Map window
    {"gd/sys/w_map1.spd", {{20, 96, 24}}},
    {"gd/sys/w_map2.spd", {{24, 64, 32}}},
    // Shop window
    {"gd/sys/w_shop.spd", {{20, 96, 28}}},
    // Command menu: icon i 4 i, highlighted 4 i + 1 (4 i + 2 and 4 i + 3 unused), in cells 101 and 33
    // apart from x 470, so the right column ends at the screen's edge.
    {"gd/sys/w_cmd.spd", {{26, 64, 30, "CMD #", "NLDD", 1}}},
    // Album window
    {"gd/al/ALBUM1.SPD", {{4, 96, 32}}},
    {"gd/al/ALBUM2.SPD", {{1, 640, 480}}},
    {"gd/al/ALBUM3.SPD", {{25, 96, 32}}},
    {"gd/al/S_00.SPD", {{1, 120, 90}}},
    {"gd/sys/NUM4.SPD", {{10, 16, 24, {}, "G"}}},
    // Battle status window, tournament chart
    {"gd/har/hb1.spd", {{1, 320, 240}}},
    {"gd/har/hb2.spd", {{20, 96, 24}}},
    {"gd/har/hb3.spd", {{2, 160, 48}}},
    {"gd/har/h_face.spd", {{32, 64, 64}}},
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

// Paints one cell in its look; `tint` is the palette colour of its group.
void PaintCell(TPicture& texture, int x, int y, const CellRun& run, char look, uint32_t tint,
               const std::string& label) {
    const int w = run.width, h = run.height;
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
            PaintCell(texture, at.x, at.y, run, run.looks[static_cast<size_t>(i % cycle)], tint, label);
            spd.characters.push_back(
                {{SpdChipValue(0, run.left, run.top, at.x, at.y, run.width, run.height)}, {}});
            spd.animations.push_back({{u"time,1," + Wide(std::to_string(n)), u"pause"}, Wide(label)});
        }
    }
    return WritePicture(folder, png, texture) && folder.Write(art.path, RenderSpdFile(spd));
}

// An album picture: the whole screen in one colour with its key, or the thumbnail of it.
TPicture AlbumPicture(int index, std::string_view key, int width, int height) {
    TPicture picture(width, height);
    picture.Cell(0, 0, width, height, kPalette[index % std::size(kPalette)], 0xFFFFFF);
    picture.CentredLabel(0, 0, width, height, key, 0xFFFFFF);
    return picture;
}

// The bonus program's picture menu: the picture the script shows, three labelled choices and a
// back box, and its index picture of the same size, an 8-bit paletted BMP whose palette index names
// the item under each pixel: 0-2 the choices, 100 the cancel mark, 255 (the rest) no item.
bool WriteImageMenu(TDemoFolder& folder) {
    TPicture shown(640, 480, 0x101828), index(640, 480, 0x0000FF);
    constexpr std::string_view kLabels[] = {"EVENTS", "VACANCES", "ENDINGS"};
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

}  // namespace

bool WriteScreenArt(TDemoFolder& folder) {
    bool ok = true;
    for (const SpdArt& art : kScreenArt) ok = ok && WriteSpdArt(folder, art);
    for (int i = 0; i < kAlbumEntryCount && ok; ++i) {
        const std::string stem = "cg/" + std::string(kAlbumEntries[i].key);
        ok = WritePicture(folder, stem + ".png", AlbumPicture(i, kAlbumEntries[i].key, 640, 480)) &&
             WritePicture(folder, stem + "_s.png", AlbumPicture(i, kAlbumEntries[i].key, 120, 90));
    }
    return ok && WriteImageMenu(folder);
}

}  // namespace mkdemo

#include "tools/mkdemo/screen_art.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tools/mkdemo/demo_files.h"
#include "tools/mkdemo/pictures.h"
#include "tools/mkdemo/text_tables.h"
#include "tools/sprite_data/spd_writer.h"

namespace mkdemo {

// Counts cover the highest animation or frame number each screen uses, with room to spare where
// the screen's count depends on the game's data (entries, destinations, policies).
const SpdArt kScreenArt[] = {
    // Save and load screen
    {"gd/sys/w_save.spd", 32, 96, 32, false},
    {"gd/sys/w_dialg.spd", 16, 96, 32, false},
    // New-game entry screen
    {"gd/sys/entry1.spd", 16, 96, 32, false},
    {"gd/sys/entry2a.spd", 16, 96, 32, false},
    {"gd/sys/entry2b.spd", 16, 96, 32, false},
    {"gd/sys/entry3.spd", 16, 96, 32, false},
    {"gd/sys/entry4.spd", 16, 96, 32, false},
    {"gd/sys/entry5.spd", 16, 96, 32, false},
    {"gd/sys/entry6.spd", 16, 96, 32, false},
    {"gd/sys/num3.spd", 20, 16, 20, true},
    // Title menu: items 0-3 highlighted, 4-7 normal, the album item 7 or 11
    {"gd/sys/tmenu2.spd", 12, 160, 32, false},
    // Options window
    {"gd/sys/w_opt.spd", 48, 80, 24, false},
    // Date, name, body, money panels: digits and panels
    {"gd/sys/w_date.spd", 20, 96, 24, false},  // months are animations 8-19
    {"gd/sys/num1.spd", 90, 12, 16, true},
    {"gd/sys/num2.spd", 10, 22, 28, true},
    {"gd/sys/w_name.spd", 10, 160, 32, false},
    {"gd/sys/w_money.spd", 1, 180, 48, false},
    // Status window
    {"gd/sys/w_stat1.spd", 24, 96, 24, false},
    {"gd/sys/w_stat2.spd", 8, 160, 48, false},
    // Schedule window
    {"gd/sys/w_schd1.spd", 72, 64, 32, false},
    {"gd/sys/w_schd2.spd", 24, 80, 24, false},
    {"gd/sys/w_schd3.spd", 26, 160, 96, false},
    // Map window
    {"gd/sys/w_map1.spd", 20, 96, 24, false},
    {"gd/sys/w_map2.spd", 24, 64, 32, false},
    // Shop window, command menu
    {"gd/sys/w_shop.spd", 20, 96, 28, false},
    {"gd/sys/w_cmd.spd", 24, 64, 40, false},
    // Album window
    {"gd/al/ALBUM1.SPD", 4, 96, 32, false},
    {"gd/al/ALBUM2.SPD", 1, 640, 480, false},
    {"gd/al/ALBUM3.SPD", 25, 96, 32, false},
    {"gd/al/S_00.SPD", 1, 120, 90, false},
    {"gd/sys/NUM4.SPD", 10, 16, 24, true},
    // Battle status window, tournament chart
    {"gd/har/hb1.spd", 1, 320, 240, false},
    {"gd/har/hb2.spd", 20, 96, 24, false},
    {"gd/har/hb3.spd", 2, 160, 48, false},
    {"gd/har/h_face.spd", 32, 64, 64, false},
};
const int kScreenArtCount = static_cast<int>(std::size(kScreenArt));

namespace {

// Cell colours, taken in turn; dark enough for white labels.
constexpr uint32_t kPalette[] = {0x2E4A7A, 0x7A2E4A, 0x2E7A4A, 0x6A5A20,
                                 0x4A2E7A, 0x207070, 0x703820, 0x505050};
constexpr int kCellsPerRow = 8;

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

bool WriteSpdArt(TDemoFolder& folder, const SpdArt& art) {
    const int columns = std::min(art.cells, kCellsPerRow);
    const int rows = (art.cells + kCellsPerRow - 1) / kCellsPerRow;
    TPicture texture(columns * art.width, rows * art.height);
    const std::string name = ShortName(art.path);
    SpdFixture spd;
    const std::string png = std::string(art.path.substr(0, art.path.rfind('.'))) + ".png";
    // Texture names are the game's names, from its base folder (not from the SPD file's folder).
    std::u16string textureName = Wide(png);
    std::replace(textureName.begin(), textureName.end(), u'/', u'\\');
    spd.textures = {textureName};
    for (int n = 0; n < art.cells; ++n) {
        const int x = (n % kCellsPerRow) * art.width, y = (n / kCellsPerRow) * art.height;
        const uint32_t colour = art.digits ? 0x202830 : kPalette[n % std::size(kPalette)];
        texture.Cell(x, y, art.width, art.height, colour, 0xC0C0C0);
        const std::string label = art.digits ? std::to_string(n % 10) : name + " " + std::to_string(n);
        texture.CentredLabel(x, y, art.width, art.height, label, 0xFFFFFF);
        spd.characters.push_back({{SpdChipValue(0, 0, 0, x, y, art.width, art.height)}, {}});
        spd.animations.push_back({{u"time,1," + Wide(std::to_string(n)), u"pause"}, Wide(label)});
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

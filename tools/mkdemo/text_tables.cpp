/*
 * Builds the item, album and image-shown texts in memory from two constant tables and writes them
 * into the demo folder as UTF-16LE. Names and descriptions are filled in one pass over the same
 * array, so line i of both files belongs to the same item. The album and the image-shown records
 * both come from kAlbumEntries, which keeps their picture names equal.
 */
#include "tools/mkdemo/text_tables.h"

#include <string>

#include "tools/mkdemo/demo_files.h"

namespace mkdemo {

// The header declares this array and its count extern; without that a const at namespace scope
// would be private to this source file.
const AlbumEntry kAlbumEntries[] = {
    {0, "ev_market"}, {0, "ev_study"}, {0, "ev_festival"}, {0, "ev_rain"},
    {1, "va_beach"},  {1, "va_hills"}, {2, "ed_scholar"},  {2, "ed_merchant"},
};
const int kAlbumEntryCount = static_cast<int>(std::size(kAlbumEntries));

namespace {

// UTF-16LE bytes of the text without a byte-order mark, "\n" written as CR LF.
std::string Utf16Bare(std::u16string_view text) {
    // The mark takes the first two bytes of what Utf16File returns.
    return Utf16File(text).substr(2);
}

std::u16string Wide(std::string_view ascii) {
    // Widens char by char without decoding UTF-8, so it is right for ASCII only.
    return std::u16string(ascii.begin(), ascii.end());
}

struct Item {
    std::u16string_view name, description;
};

constexpr Item kItems[] = {
    {u"Bread", u"A loaf from the bakery. Restores a little stamina."},
    {u"Tea leaves", u"Fragrant leaves for a calm afternoon."},
    {u"Notebook", u"Lessons go down easier with notes."},
    {u"Ribbon", u"A red ribbon. She likes the colour."},
    {u"Walking boots", u"Sturdy boots for long walks."},
    {u"Storybook", u"Tales of faraway lands."},
    {u"花の種", u"春に蒔くと夏に咲く。"},
    {u"Lantern", u"Lights the way home after dark."},
};

}  // namespace

bool WriteTextTables(TDemoFolder& folder) {
    std::u16string names, descriptions;
    for (const Item& item : kItems) {
        names += std::u16string(item.name) + u"\n";
        descriptions += std::u16string(item.description) + u"\n";
    }
    std::u16string album = u"; the demo's album, written by tessaly_mkdemo: key,thumbnail,picture\n";
    std::u16string imgDisp;
    static constexpr std::u16string_view kCategories[] = {u"EVENT", u"VACANCES", u"ENDING"};
    for (int category = 0; category < 3; ++category) {
        album += std::u16string(kCategories[category]) + u"\n";
        for (int i = 0; i < kAlbumEntryCount; ++i) {
            // Scanning the whole array per category groups the entries under their headings
            // whatever their order in the array.
            if (kAlbumEntries[i].category != category) continue;
            const std::u16string key = Wide(kAlbumEntries[i].key);
            album += u"cg\\" + key + u".png,gd\\al\\" + key + u"_s.spd,gd\\al\\" + key + u".spd\n";
        }
    }
    for (int i = 0; i < kAlbumEntryCount; ++i) {
        // The id is the array index: "ev_market" gets 0 and "ed_merchant" 7, so reordering the
        // array renumbers the records.
        const std::string id = std::to_string(i);
        imgDisp += Wide(id) + u",cg\\" + Wide(kAlbumEntries[i].key) + u".png\n";
    }
    return folder.Write("script/item_nam.txt", Utf16Bare(names)) &&
           folder.Write("script/item_msg.txt", Utf16Bare(descriptions)) &&
           folder.Write("script/album.txt", Utf16Bare(album)) &&
           folder.Write("script/imgdisp.txt", Utf16File(imgDisp));
}

}  // namespace mkdemo

#pragma once
// The game's text tables and the image-shown definition, below the folder's root:
// - "script/item_nam.txt" and "script/item_msg.txt": line i is the name (the description) of item
//   number i; the shop reads them line by line as UTF-16LE text, so they carry no byte-order mark
//   (it would become part of item 0's name);
// - "script/album.txt": the album's entries "key,thumbnail,picture" under the category lines
//   EVENT, VACANCES and ENDING, UTF-16LE without a byte-order mark like the item tables;
// - "script/imgdisp.txt", named by the setting "ImgDisp": records "id,picture name", UTF-16LE after
//   the byte-order mark its reader requires. Every album key is one of its picture names.

#include <string_view>

namespace mkdemo {

class TDemoFolder;

// The entries of the album and the image-shown table. An entry's picture is "cg\<key>.png" (640 x
// 480), its thumbnail "cg\<key>_s.png"; the album shows them through the sprite definitions
// "gd\al\<key>.spd" and "gd\al\<key>_s.spd" (animation 0 the whole picture); the album's key and
// the image-shown name are the picture's name, which the graphic loader marks as shown when a script
// shows the picture.
struct AlbumEntry {
    int category;  // 0 EVENT, 1 VACANCES, 2 ENDING
    std::string_view key;
};
extern const AlbumEntry kAlbumEntries[];
extern const int kAlbumEntryCount;

bool WriteTextTables(TDemoFolder& folder);

}  // namespace mkdemo

#pragma once
// A save slot file's header laid out by hand, byte by byte as the slot file gives it, and the
// fields it holds. Header-only, for the tests of the save files.

#include <string>

#include "script/state/save_files.h"

namespace slot_file_fixture {

// Texts "A", "日本" and "" (N = 24 + 2 x 3 = 30), save time 0x01020304, play time 600, save counter
// 7, record codes -1 and 2. `beforeEscape` stands between "1" and the 0x1B byte; `length` is N.
inline std::string HandHeader(const std::string& beforeEscape = "",
                              const std::string& length = {"\x1E\0\0\0", 4}) {
    std::string bytes = "Q8SV0461" + beforeEscape + "\x1B" + length;
    bytes += std::string("\x04\x03\x02\x01", 4);      // save time
    bytes += std::string("\x58\x02\0\0", 4);          // play time 600
    bytes += std::string("\x07\0", 2);                // save counter
    bytes += std::string("\xFF\xFF\xFF\xFF", 4);      // RecordCode1 -1
    bytes += std::string("\x02\0\0\0", 4);            // RecordCode2
    bytes += std::string("A\0\0\0", 4);               // "A"
    bytes += std::string("\xE5\x65\x2C\x67\0\0", 6);  // "日本"
    bytes += std::string("\0\0", 2);                  // ""
    return bytes;
}

// The fields of HandHeader, with the path given.
inline TSaveSlotInfo HandInfo(std::u16string path = {}) {
    TSaveSlotInfo info;
    info.path = std::move(path);
    info.saveTime = 0x01020304;
    info.playTime = 600;
    info.saveCounter = 7;
    info.recordCode1 = -1;
    info.recordCode2 = 2;
    info.text1 = u"A";
    info.text2 = u"日本";
    info.text3 = u"";
    return info;
}

}  // namespace slot_file_fixture

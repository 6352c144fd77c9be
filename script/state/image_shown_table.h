#pragma once
// TImgDispTable: which of the game's pictures the player has already seen. A definition file (the
// setting "ImgDisp") lists numbered image ids, each with one or more picture names; each id gets
// one bit, numbered in the order the ids first appear. Scripts and the game set and test the bits
// by id or by picture name; only the bits are saved (the map always comes from the file).
//
// Definition file: UTF-16LE text beginning with U+FEFF, comma-separated records: field 1 the image
// id in decimal, field 2 a picture name, further fields ignored. A record with fewer than two
// fields, a semicolon in field 1 or 2, or a negative id is skipped.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/state/check_table.h"

class TImgDispTable : public CheckTbl {
  public:
    struct Entry {
        std::vector<std::u16string> names;
        int32_t bit = 0;
    };

    // Empties the map (the bits stay).
    void Reset() override;
    // Fills the map from the definition file through the file manager and grows the table to the
    // number of ids. False when the file cannot be opened or does not begin with U+FEFF.
    virtual bool Load(std::u16string_view fileName);

    // The id's bit; false for an id not in the map or a bit beyond the table.
    virtual bool IsShown(int32_t id) const;
    // Sets the id's bit (growing the table first); nothing for an id not in the map.
    virtual void SetShown(int32_t id);
    // The bit of the first entry listing the name (ignoring case); false when none lists it.
    virtual bool IsShownByName(std::u16string_view name) const;
    virtual void SetShownByName(std::u16string_view name);
    // True when every entry's bit is set, entries that list the name (when given) not counted; an
    // empty map gives true.
    virtual bool AllSet(std::u16string_view name = {}) const;
    // Sets every entry's bit except those of entries listing the name (when given).
    virtual void SetAll(std::u16string_view name = {});
    // The entry's picture names, or null for an id not in the map.
    virtual const std::vector<std::u16string>* NamesOf(int32_t id) const;

    const std::map<int32_t, Entry>& Entries() const { return entries_; }

  private:
    // The first entry (in id order) listing the name, or null.
    const Entry* FindByName(std::u16string_view name) const;

    std::map<int32_t, Entry> entries_;
};

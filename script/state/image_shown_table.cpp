/*
 * Links image ids and picture names to bits of the inherited table. Load builds the map and sizes
 * the table; the other methods look up an entry and then test or set its bit. Saved bits match ids
 * by file order alone, so a new id inserted before others shifts which pictures the old marks
 * belong to.
 */
#include "script/state/image_shown_table.h"

#include <memory>

#include "foundation/core/csv_reader.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "platform/text/text.h"

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool ListsName(const TImgDispTable::Entry& entry, std::u16string_view name) {
    for (const std::u16string& listed : entry.names) {
        if (platform::WideICompare(listed, name) == 0) return true;
    }
    return false;
}

}  // namespace

void TImgDispTable::Reset() {
    entries_.clear();
}

bool TImgDispTable::Load(std::u16string_view fileName) {
    // The bit numbers count from 0 in the file's order, so a new list starts from an empty map.
    Reset();
    TFileManager* files = GetFileManager();
    std::unique_ptr<TStream> stream = files ? files->OpenStream(fileName) : nullptr;
    // Reading the mark also consumes it, so the CSV reader starts at the first record. On failure
    // the map stays empty, but the bits are kept.
    if (stream == nullptr || stream->ReadU16() != kByteOrderMark) return false;

    TCsvReader reader;
    reader.SetSource(stream.get());
    int32_t count = 0;
    while (!reader.IsEof()) {
        std::vector<std::u16string> fields;
        reader.ReadRecord(fields);
        if (fields.size() < 2) continue;
        const std::u16string& idField = fields[0];
        const std::u16string& name = fields[1];
        if (idField.find(u';') != std::u16string::npos || name.find(u';') != std::u16string::npos) continue;
        const int32_t id = platform::WideToLong(idField, 10);
        if (id < 0) continue;
        auto [it, added] = entries_.try_emplace(id);
        // Only a new id takes a number: ids 5, 2, 5 give 5 bit 0 and 2 bit 1, and the third record
        // just adds a name to 5.
        if (added) it->second.bit = count++;
        it->second.names.push_back(name);
    }
    // Grow never shrinks or clears, so marks already in the table survive a reload.
    Grow(count);
    return true;
}

bool TImgDispTable::IsShown(int32_t id) const {
    const auto it = entries_.find(id);
    return it != entries_.end() && Test(it->second.bit);
}

void TImgDispTable::SetShown(int32_t id) {
    const auto it = entries_.find(id);
    if (it == entries_.end()) return;
    // A table restored from a save made with a shorter list grows to hold the bit.
    Grow(it->second.bit + 1);
    Set(it->second.bit);
}

bool TImgDispTable::IsShownByName(std::u16string_view name) const {
    const Entry* entry = FindByName(name);
    return entry != nullptr && Test(entry->bit);
}

void TImgDispTable::SetShownByName(std::u16string_view name) {
    const Entry* entry = FindByName(name);
    if (entry == nullptr) return;
    Grow(entry->bit + 1);
    Set(entry->bit);
}

bool TImgDispTable::AllSet(std::u16string_view name) const {
    for (const auto& [id, entry] : entries_) {
        // One matching name excuses the whole entry, whatever else it lists; if every entry is
        // excused the result is true.
        if (!name.empty() && ListsName(entry, name)) continue;
        if (!Test(entry.bit)) return false;
    }
    return true;
}

void TImgDispTable::SetAll(std::u16string_view name) {
    // The bit numbers run 0 to count - 1, so the map's size is the table's length in bits.
    Grow(static_cast<int32_t>(entries_.size()));
    for (const auto& [id, entry] : entries_) {
        // A skipped entry keeps the bit it had; it is not cleared.
        if (!name.empty() && ListsName(entry, name)) continue;
        Set(entry.bit);
    }
}

// The pointer leads into the map and dies with the next Reset or Load.
const std::vector<std::u16string>* TImgDispTable::NamesOf(int32_t id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second.names;
}

const TImgDispTable::Entry* TImgDispTable::FindByName(std::u16string_view name) const {
    // The map runs in id order, not file order: a name listed under ids 7 and 3 resolves to 3, and
    // only that bit is tested or set.
    for (const auto& [id, entry] : entries_) {
        if (ListsName(entry, name)) return &entry;
    }
    return nullptr;
}

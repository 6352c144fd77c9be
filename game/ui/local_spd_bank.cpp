/*
 * Keeps sprite definitions in a vector that is searched from the front, so with equal names or ids
 * the oldest entry answers. Load asks the name lookup first and reads a file only on a miss; the
 * pointers handed out stay owned by the entries. Holds and releases share one counter per entry.
 * The folder has to be set before loading, since the path is joined at that moment.
 */
#include "game/ui/local_spd_bank.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/text.h"

LocalSpdBank::LocalSpdBank(int32_t preset) {
    // A negative preset would become a huge size_t, so it counts as 0.
    entries_.reserve(static_cast<size_t>(std::max(preset, 0)));
}

LocalSpdBank::~LocalSpdBank() {
    // Members are destroyed in reverse order of declaration, which would take textures_ before
    // entries_. Clearing here lets the definitions go while the texture set they were loaded with
    // still exists.
    Clear();
}

template <typename Match>
LocalSpdBank::Entries::const_iterator LocalSpdBank::FindEntry(Match match) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return match(*entry); });
}

// The count starts at 0 although the new entry is already in use once. After two HoldById calls it
// is 2: two releases bring it to 0 and the third erases the entry and its definition. Later
// entries then move down one position, so indexes kept for GetByIndex change meaning. No match
// does nothing.
template <typename Match>
void LocalSpdBank::ReleaseEntry(Match match) {
    const auto it = FindEntry(match);
    if (it == entries_.end()) return;
    LocalSpdEntry& entry = **it;
    if (entry.count > 0) {
        --entry.count;
        return;
    }
    entries_.erase(it);
}

void LocalSpdBank::SetFolder(std::u16string_view folder) {
    folder_ = std::u16string(folder);
}

TSpdData* LocalSpdBank::FindById(int32_t id) const {
    const auto it = FindEntry([id](const LocalSpdEntry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : (*it)->data.get();
}

TSpdData* LocalSpdBank::FindByName(std::u16string_view name) const {
    const auto it = FindEntry([name](const LocalSpdEntry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : (*it)->data.get();
}

TSpdData* LocalSpdBank::GetByIndex(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return entries_[static_cast<size_t>(index)]->data.get();
}

bool LocalSpdBank::Add(std::u16string_view name, std::unique_ptr<TSpdData> data, int32_t id) {
    // Duplicates are not looked for: the older entry of the same name or id keeps answering until
    // it is erased.
    entries_.push_back(std::make_unique<LocalSpdEntry>(std::u16string(name), std::move(data), id, false));
    return true;
}

bool LocalSpdBank::LoadList(const char16_t* const* names) {
    bool all = true;
    // A null table counts as an empty list and gives true. A failure does not end the loop, so the
    // names after it are still loaded.
    for (; names && *names; ++names) {
        const TSpdData* data = Load(*names, -1);
        if (!data || IsFailed(data)) all = false;
    }
    return all;
}

TSpdData* LocalSpdBank::Load(std::u16string_view name, int32_t id) {
    if (TSpdData* present = FindByName(name)) return present;
    const std::u16string path =
        folder_.empty() ? std::u16string(name) : folder_ + u"/" + std::u16string(name);
    auto data = std::make_unique<TSpdData>();
    const bool loaded = data->LoadWithTextureSet(path, &textures_);
    if (!loaded)
        std::fprintf(stderr, "sprite definition not loaded: %s\n", platform::Utf16ToUtf8(path).c_str());
    // Taken before the move empties data. It stays valid when the vector grows, because only the
    // owning pointers move.
    TSpdData* result = data.get();
    // The key is the bare name, not the path, so after a change of folder a name already held
    // still gives the definition from the earlier folder.
    entries_.push_back(std::make_unique<LocalSpdEntry>(std::u16string(name), std::move(data), id, !loaded));
    return result;
}

int32_t LocalSpdBank::HoldById(int32_t id) {
    const auto it = FindEntry([id](const LocalSpdEntry& e) { return e.id == id; });
    if (it == entries_.end()) return -1;
    return ++(*it)->count;
}

void LocalSpdBank::ReleaseById(int32_t id) {
    ReleaseEntry([id](const LocalSpdEntry& e) { return e.id == id; });
}

void LocalSpdBank::ReleaseByData(const TSpdData* data) {
    ReleaseEntry([data](const LocalSpdEntry& e) { return e.data.get() == data; });
}

void LocalSpdBank::ReleaseByName(std::u16string_view name) {
    ReleaseEntry([name](const LocalSpdEntry& e) { return e.name == name; });
}

void LocalSpdBank::Clear() {
    entries_.clear();
}

bool LocalSpdBank::IsFailed(const TSpdData* data) const {
    const auto it = FindEntry([data](const LocalSpdEntry& e) { return e.data.get() == data; });
    return it != entries_.end() && (*it)->failed;
}

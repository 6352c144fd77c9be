#pragma once
// LocalSpdBank: the SPD definitions one game screen uses, loaded by name from the data folder when
// the screen starts and released with it. The screen's items and sprite groups find them by name, by
// the number the screen gave them or by position. Nothing is shared with other screens or with the
// engine's SpdBank.
//
// A name that fails to load still gets its entry, holding an empty definition, so the screen's
// items find something to attach and the file is not tried again each time it is asked for. The
// failure is written to the error output once, when the load is tried, and the entry remembers it:
// LoadList answers false for it, and IsFailed tells it apart from a real definition.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/sprites/spd_data.h"
#include "graphics/sprites/texture_set.h"

class LocalSpdEntry {
  public:
    LocalSpdEntry(std::u16string name, std::unique_ptr<TSpdData> data, int32_t id, bool failed)
        : name(std::move(name)), data(std::move(data)), id(id), failed(failed) {}
    virtual ~LocalSpdEntry() = default;

    std::u16string name;
    std::unique_ptr<TSpdData> data;
    // The owner's number; -1 when loaded by name only.
    int32_t id = -1;
    // Holds beyond the first: a release with 0 or less deletes the entry.
    int32_t count = 0;
    // The file could not be read: data is an empty definition.
    bool failed = false;
};

class LocalSpdBank {
  public:
    // Reserves room for `preset` entries.
    explicit LocalSpdBank(int32_t preset = 0);
    virtual ~LocalSpdBank();
    LocalSpdBank(const LocalSpdBank&) = delete;
    LocalSpdBank& operator=(const LocalSpdBank&) = delete;

    // Names load from folder + "/" + name; an empty folder uses the names as they are.
    virtual void SetFolder(std::u16string_view folder);
    // The first entry with that id, name (exact) or position; null when none.
    virtual TSpdData* FindById(int32_t id) const;
    virtual TSpdData* FindByName(std::u16string_view name) const;
    virtual TSpdData* GetByIndex(int32_t index) const;
    // Registers a definition made elsewhere (the bank owns it from now on); true.
    virtual bool Add(std::u16string_view name, std::unique_ptr<TSpdData> data, int32_t id);
    // Load(name, -1) for every name up to the first null; true when every one of them holds a
    // definition read from its file.
    virtual bool LoadList(const char16_t* const* names);
    // The entry of that name as it is (not read again, id unchanged), else a new entry read from the
    // file. A file that cannot be read gives a failed entry with an empty definition, returned all
    // the same.
    virtual TSpdData* Load(std::u16string_view name, int32_t id);
    // One more hold on the first entry with that id: its new count, or -1 when none.
    virtual int32_t HoldById(int32_t id);
    // On the first matching entry: a hold is given back, or with none left the entry is deleted.
    virtual void ReleaseById(int32_t id);
    virtual void ReleaseByData(const TSpdData* data);
    virtual void ReleaseByName(std::u16string_view name);
    // Deletes every entry.
    virtual void Clear();

    // The entry holding `data` failed to load (false for data the bank does not hold).
    bool IsFailed(const TSpdData* data) const;
    const std::u16string& GetFolder() const { return folder_; }
    int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
    TTextureSet& GetTextures() { return textures_; }

  private:
    using Entries = std::vector<std::unique_ptr<LocalSpdEntry>>;
    template <typename Match>
    Entries::const_iterator FindEntry(Match match) const;
    template <typename Match>
    void ReleaseEntry(Match match);

    std::u16string folder_;
    Entries entries_;
    TTextureSet textures_;
};

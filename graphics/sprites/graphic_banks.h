#pragma once
// The graphic caches that sprites share.
//   SurfaceBank: pictures as canvases (by name and transparency), plain-colour fill surfaces (by
//                colour, size and alpha) and canvases registered from elsewhere.
//   SpdBank:     SPD sprite definitions (TBankedSpdData, whose textures come from the SurfaceBank),
//                by name or by id.
//   AlphaChBank: 8-bit alpha images (MaskPicture) by name.
// Each bank counts references per entry. An entry whose last reference is given back stays cached
// at the front of the list; after every new entry the bank deletes unreferenced entries from the
// back of the list until its byte total is within its budget. Referenced entries are never deleted,
// so a bank may stay over budget.
//
// Ownership: a bank owns every object it holds; the loads hand out raw, non-owning pointers that
// stay valid until the entry is purged or the bank is cleared. Release of a pointer that no entry
// holds deletes it only when it was handed over to the bank with HandOver; any other unknown pointer
// (a texture set's picture, another bank's canvas, a canvas the caller keeps) is left alone, so a
// wrong release can never free memory somebody else owns.
//
// Save states store a reference by what re-acquires it (name and transparency, or the fill key); a
// reference that cannot be re-acquired becomes null and shows script warning 0x1006 through the
// engine services.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/sprites/spd_data.h"

class TStateArchive;

// Script warning shown when a saved bank reference cannot be re-acquired.
constexpr int32_t kWarningBankReference = 0x1006;

class TBankEntry {
  public:
    TBankEntry() = default;
    TBankEntry(const TBankEntry&) = delete;
    TBankEntry& operator=(const TBankEntry&) = delete;
    virtual ~TBankEntry() = default;

    int32_t id = 0;
    int32_t references = 0;  // 0 = cached
    std::u16string name;     // as asked; empty for fill and registered surfaces
    uint32_t size = 0;       // bytes counted against the budget
};

// An entry that owns its object.
template <typename Object>
class TObjectBankEntry : public TBankEntry {
  public:
    std::unique_ptr<Object> object;
};

class TSurfaceBankEntry : public TObjectBankEntry<TBitmap32> {
  public:
    TTransparency transparency;  // defaults for fill and registered surfaces
    int32_t alpha = -1;          // fill key: the alpha argument (-1 none)
    uint32_t colour = 0;         // fill key: 0xAARRGGBB
    int32_t width = 0;           // fill key
    int32_t height = 0;          // fill key
    // Registered with Add: never found by a fill request even though its key fields read like the
    // empty 0 x 0 fill's.
    bool registered = false;
};

class TBankedSpdData;
using TSpdBankEntry = TObjectBankEntry<TBankedSpdData>;
using TAlphaChBankEntry = TObjectBankEntry<MaskPicture>;

// The list, counters, recency and purge shared by the three banks.
template <typename Entry, typename Object>
class TGraphicBankList {
  public:
    using EntryList = std::list<std::unique_ptr<Entry>>;

    TGraphicBankList(int32_t firstId, uint32_t budget) : nextId_(firstId), budget_(budget) {}
    TGraphicBankList(const TGraphicBankList&) = delete;
    TGraphicBankList& operator=(const TGraphicBankList&) = delete;
    virtual ~TGraphicBankList() = default;

    // Deletes unreferenced entries from the back while the total is above the limit.
    void Purge(uint32_t limit) {
        for (auto it = entries_.end(); total_ > limit && it != entries_.begin();) {
            --it;
            if ((*it)->references != 0) continue;
            total_ -= (*it)->size;
            it = entries_.erase(it);
        }
    }
    // Deletes every entry (whatever its references); the total and the id counter become 0.
    // Handed-over objects are no cache entries but objects still shown (the composed background's
    // canvas): they stay until they are released, or until the bank goes.
    void Clear() {
        // The objects go one by one from the back so that the list never holds a deleted entry
        // while an object's destructor runs (an SPD definition gives its textures back then).
        while (!entries_.empty()) {
            std::unique_ptr<Entry> entry = std::move(entries_.back());
            entries_.pop_back();
        }
        total_ = 0;
        nextId_ = 0;
    }
    // Gives ownership of an object made elsewhere to the bank, so that its Release deletes it at
    // once; answers the object.
    Object* HandOver(std::unique_ptr<Object> object) {
        Object* raw = object.get();
        if (raw) handedOver_.push_back(std::move(object));
        return raw;
    }

    // The entry holding the object, or null.
    const Entry* FindEntry(const Object* object) const { return FindByObject(object); }
    const EntryList& GetEntries() const { return entries_; }
    size_t GetCount() const { return entries_.size(); }
    uint32_t GetTotal() const { return total_; }
    uint32_t GetBudget() const { return budget_; }
    int32_t GetNextId() const { return nextId_; }

  protected:
    Entry* FindByObject(const Object* object) const {
        if (object == nullptr) return nullptr;
        for (const auto& entry : entries_) {
            if (entry->object.get() == object) return entry.get();
        }
        return nullptr;
    }
    template <typename Match>
    Entry* FindIf(Match match) const {
        for (const auto& entry : entries_) {
            if (match(*entry)) return entry.get();
        }
        return nullptr;
    }
    // The counter wraps instead of overflowing (ids come from script data).
    int32_t TakeId() {
        const int32_t id = nextId_;
        nextId_ = static_cast<int32_t>(static_cast<uint32_t>(nextId_) + 1u);
        return id;
    }
    void SetNextId(int32_t id) { nextId_ = id; }
    // Puts a new entry at the front, counts its size and purges to the budget. The entry may be the
    // one purged when it has no reference and nothing else can go.
    void Insert(std::unique_ptr<Entry> entry) {
        total_ += entry->size;
        entries_.push_front(std::move(entry));
        Purge(budget_);
    }
    void MoveToFront(Entry* entry) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->get() != entry) continue;
            entries_.splice(entries_.begin(), entries_, it);
            return;
        }
    }
    // One reference less; the last one moves the entry to the front, cached.
    void DropReference(Entry* entry) {
        if (entry->references <= 0) return;
        if (--entry->references == 0) MoveToFront(entry);
    }
    // Release of an object: its entry loses a reference; a handed-over object is deleted; any other
    // pointer stays with whoever owns it.
    void ReleaseObject(const Object* object) {
        if (object == nullptr) return;
        if (Entry* entry = FindByObject(object)) {
            DropReference(entry);
            return;
        }
        TakeHandedOver(object);
    }
    // Takes a handed-over object back out of the bank's keeping; null when it was not handed over.
    std::unique_ptr<Object> TakeHandedOver(const Object* object) {
        for (auto it = handedOver_.begin(); it != handedOver_.end(); ++it) {
            if (it->get() != object) continue;
            std::unique_ptr<Object> taken = std::move(*it);
            handedOver_.erase(it);
            return taken;
        }
        return nullptr;
    }

  private:
    EntryList entries_;
    std::vector<std::unique_ptr<Object>> handedOver_;
    int32_t nextId_;
    uint32_t budget_;
    uint32_t total_ = 0;
};

class SurfaceBank : public TGraphicBankList<TSurfaceBankEntry, TBitmap32> {
  public:
    static constexpr uint32_t kBudget = 0x2000000;

    SurfaceBank();
    virtual ~SurfaceBank();

    // The cached picture of that name (exact) and transparency with one more reference, else a new
    // entry loaded through the resource manager (no alpha companion); null when it cannot be loaded.
    TBitmap32* Load(std::u16string_view name, const TTransparency& transparency);
    // The fill surface of that colour, size and alpha with one more reference, else a new one.
    TBitmap32* GetFill(uint32_t colour, int32_t width, int32_t height, int32_t alpha);
    // Registers a canvas made elsewhere as a new nameless entry with one reference; the bank owns it
    // from then on.
    TBitmap32* Add(std::unique_ptr<TBitmap32> canvas);
    // A canvas an entry holds gets one more reference. A handed-over canvas becomes an entry of its
    // own with two references: the one its holder had (who gives it back with Release as before)
    // and the caller's. Null for any other pointer: the bank takes nothing it was not given.
    TBitmap32* Add(TBitmap32* canvas);
    // Caches a picture without a reference (an existing entry moves to the front); false when it
    // cannot be loaded.
    bool Preload(std::u16string_view name, const TTransparency& transparency);
    void Release(TBitmap32* canvas);
    void ReleaseByName(std::u16string_view name, const TTransparency& transparency);
    // Section "SurfaceBank".
    void SerializeRef(TStateArchive& archive, TBitmap32*& canvas);

    // The entry Load would find, or null.
    const TSurfaceBankEntry* FindNamed(std::u16string_view name, const TTransparency& transparency) const;

  private:
    TSurfaceBankEntry* FindNamedEntry(std::u16string_view name, const TTransparency& transparency) const;
};

// An SPD definition whose textures come from the SurfaceBank of the engine services.
class TBankedSpdData : public TSpdData {
  public:
    TBankedSpdData() = default;
    ~TBankedSpdData() override;

    // A definition loaded by name, or null.
    static std::unique_ptr<TBankedSpdData> Create(std::u16string_view name);

    TBitmap32* LoadTexture(std::u16string_view folder, std::u16string_view name) override;
    void ReleaseTexture(TBitmap32* texture) override;
};

class SpdBank : public TGraphicBankList<TSpdBankEntry, TBankedSpdData> {
  public:
    static constexpr uint32_t kBudget = 0x2000000;
    static constexpr int32_t kFirstId = 1000;

    SpdBank();
    virtual ~SpdBank();

    // By name, or by id for a "<SPD:n>" name; null when neither finds nor loads one.
    TBankedSpdData* Load(std::u16string_view name);
    // The definition under a chosen id: an entry with that id and the same name (ignoring case) gets
    // a reference; one with another name is renumbered and a new entry takes the id.
    TBankedSpdData* LoadWithId(int32_t id, std::u16string_view name);
    void Release(TBankedSpdData* data);
    void ReleaseById(int32_t id);
    // Section "SpdBank".
    void SerializeRef(TStateArchive& archive, TBankedSpdData*& data);

    const TSpdBankEntry* FindById(int32_t id) const;

  private:
    TSpdBankEntry* FindIdEntry(int32_t id) const;
    TBankedSpdData* MakeEntry(int32_t id, std::u16string_view name);
};

class AlphaChBank : public TGraphicBankList<TAlphaChBankEntry, MaskPicture> {
  public:
    static constexpr uint32_t kBudget = 0x400000;

    AlphaChBank();
    virtual ~AlphaChBank();

    // The cached image of that name (exact) with one more reference, else the picture's brightness
    // loaded through the resource manager; null when it cannot be loaded.
    MaskPicture* Load(std::u16string_view name);
    // One more reference to an image an entry holds; null (nothing counted) for any other pointer.
    MaskPicture* AddReference(MaskPicture* image);
    void Release(MaskPicture* image);
    // Section "AlphaChBank".
    void SerializeRef(TStateArchive& archive, MaskPicture*& image);
};

// A canvas of width x height filled with the 0xAARRGGBB colour, marked as carrying alpha when the
// colour is translucent or alpha >= 0; null when memory runs out. The caller owns it.
std::unique_ptr<TBitmap32> CreateFillSurface(uint32_t colour, int32_t width, int32_t height, int32_t alpha);
void DeleteSurface(std::unique_ptr<TBitmap32> canvas);

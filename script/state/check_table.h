#pragma once
// Growable bit tables that remember what the player has already seen, across games and runs.
//   CheckTbl:      a table of bits, one per item; a set bit marks its item as done (read, shown).
//   ReadCheck:     the already-read table of one compiled script: one bit per read mark, named
//                  after the script.
//   ReadCheckList: gCore's list of every script's ReadCheck, kept in the common save.
//
// Saved form (state archive): section "CheckTbl": Size (compact int, bytes), then Size raw bytes,
// bit n being bit n mod 8 of byte n / 8. Section "ReadCheck": Name (string), then its "CheckTbl".
// Section "ReadCheckList": the count (compact int), then each ReadCheck in list order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStateArchive;

class CheckTbl {
  public:
    // A table above this many bytes (2^27 bits) is refused: no real script or picture list comes
    // near it, and a saved Size must not make a loader reserve gigabytes.
    static constexpr int32_t kMaxBytes = 16 * 1024 * 1024;

    CheckTbl() = default;
    CheckTbl(const CheckTbl&) = delete;
    CheckTbl& operator=(const CheckTbl&) = delete;
    virtual ~CheckTbl();

    // A new table of ceil(bits / 8) zero bytes (none for a count below 1); what it held before is
    // gone. False (and an empty table) when the memory cannot be had or the size is above kMaxBytes.
    virtual bool Create(int32_t bits);
    // Nothing when the table already holds the bits; otherwise a zeroed table of ceil(bits / 8)
    // bytes takes over the old bytes. False when the memory cannot be had or the size is above
    // kMaxBytes (the old table stays).
    virtual bool Grow(int32_t bits);
    // Empties the table (Size 0).
    virtual void Free();
    // What a derived table resets besides its bits (nothing here).
    virtual void Reset() {}
    // Section "CheckTbl". Loading replaces the table once all its bytes were read: a Size below 0
    // or above kMaxBytes raises TError 0x100D (kErrorArchiveMismatch) before anything is allocated,
    // data that end early raise the archive's 0x100C, and either leaves the table as it was.
    virtual void Serialize(TStateArchive& archive);
    // Bits outside the table test false; set and clear do nothing there.
    virtual bool Test(int32_t bit) const;
    virtual void Set(int32_t bit);
    virtual void Clear(int32_t bit);

    int32_t Size() const { return static_cast<int32_t>(data_.size()); }
    const std::vector<uint8_t>& CheckData() const { return data_; }

  private:
    std::vector<uint8_t> data_;
};

class ReadCheck : public CheckTbl {
  public:
    // Create(bits) and the name.
    virtual bool Init(std::u16string_view name, int32_t bits);
    // Section "ReadCheck": Name, then the table.
    void Serialize(TStateArchive& archive) override;

    const std::u16string& Name() const { return name_; }

  private:
    std::u16string name_;
};

class ReadCheckList {
  public:
    ReadCheckList() = default;
    ReadCheckList(const ReadCheckList&) = delete;
    ReadCheckList& operator=(const ReadCheckList&) = delete;
    virtual ~ReadCheckList();

    // Deletes every ReadCheck.
    virtual void Clear();
    // Section "ReadCheckList". Loading appends the stored tables (the list is not emptied first),
    // all of them or, when the archive fails, none.
    virtual void Serialize(TStateArchive& archive);
    // The first table whose name equals the name ignoring case (ASCII letters), grown to the bits;
    // or a new one of that name and size appended. A table that cannot be had at that size (above
    // kMaxBytes) keeps its old bits, or stays empty when new: its script still runs, and the marks
    // beyond the table read as unread and are never kept.
    // The tables live until Clear or the list's end: loaded scripts and the skip gate point at them.
    virtual ReadCheck* FindOrAdd(std::u16string_view name, int32_t bits);

    size_t Count() const { return items_.size(); }
    ReadCheck* At(size_t index) const { return items_[index].get(); }

  private:
    std::vector<std::unique_ptr<ReadCheck>> items_;
};

#include "script/state/check_table.h"

#include <algorithm>
#include <new>
#include <utility>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "platform/text/text.h"

namespace {

// ceil(bits / 8) without overflow; no bytes for a count below 1.
int64_t BytesFor(int32_t bits) {
    return bits <= 0 ? 0 : (int64_t{bits} + 7) / 8;
}

// A zeroed buffer of the size, or false when it is above the ceiling or cannot be had.
bool NewBuffer(int64_t bytes, std::vector<uint8_t>& buffer) {
    if (bytes > CheckTbl::kMaxBytes) return false;
    try {
        buffer.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

// ---- CheckTbl ----

CheckTbl::~CheckTbl() = default;

bool CheckTbl::Create(int32_t bits) {
    Free();
    std::vector<uint8_t> buffer;
    if (!NewBuffer(BytesFor(bits), buffer)) return false;
    data_ = std::move(buffer);
    return true;
}

bool CheckTbl::Grow(int32_t bits) {
    const int64_t bytes = BytesFor(bits);
    if (bytes <= Size()) return true;
    std::vector<uint8_t> buffer;
    if (!NewBuffer(bytes, buffer)) return false;
    std::copy(data_.begin(), data_.end(), buffer.begin());
    data_ = std::move(buffer);
    return true;
}

void CheckTbl::Free() {
    data_.clear();
    data_.shrink_to_fit();
}

void CheckTbl::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"CheckTbl");
    if (archive.IsStoring()) {
        archive.WriteInt(Size());
        archive.WriteBytes(data_.data(), data_.size());
        return;
    }
    // The bits are read aside and replace the table only once all of them were read, so a damaged
    // archive leaves the table as it was. No table above the ceiling was ever written.
    const int32_t size = archive.ReadInt();
    if (size < 0 || size > kMaxBytes) ThrowError(kErrorArchiveMismatch);
    std::vector<uint8_t> buffer;
    if (!NewBuffer(size, buffer)) ThrowError(kErrorArchiveMismatch);
    archive.ReadBytes(buffer.data(), buffer.size());
    data_ = std::move(buffer);
}

bool CheckTbl::Test(int32_t bit) const {
    if (bit < 0 || bit / 8 >= Size()) return false;
    return (data_[static_cast<size_t>(bit / 8)] >> (bit % 8) & 1) != 0;
}

void CheckTbl::Set(int32_t bit) {
    if (bit < 0 || bit / 8 >= Size()) return;
    data_[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
}

void CheckTbl::Clear(int32_t bit) {
    if (bit < 0 || bit / 8 >= Size()) return;
    data_[static_cast<size_t>(bit / 8)] &= static_cast<uint8_t>(~(1u << (bit % 8)));
}

// ---- ReadCheck ----

bool ReadCheck::Init(std::u16string_view name, int32_t bits) {
    name_ = name;
    return Create(bits);
}

void ReadCheck::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"ReadCheck");
    archive.SerializeString(u"Name", name_);
    CheckTbl::Serialize(archive);
}

// ---- ReadCheckList ----

ReadCheckList::~ReadCheckList() = default;

void ReadCheckList::Clear() {
    items_.clear();
}

void ReadCheckList::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"ReadCheckList");
    if (archive.IsStoring()) {
        archive.WriteInt(static_cast<int>(items_.size()));
        for (const std::unique_ptr<ReadCheck>& item : items_) item->Serialize(archive);
        return;
    }
    const int32_t count = archive.ReadInt();
    if (count < 0) ThrowError(kErrorArchiveMismatch);
    // The stored tables join the list only when all of them were read. Each one takes bytes of the
    // archive, so a count larger than the data ends with the archive's error, not a huge list.
    std::vector<std::unique_ptr<ReadCheck>> loaded;
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<ReadCheck>();
        item->Serialize(archive);
        loaded.push_back(std::move(item));
    }
    for (std::unique_ptr<ReadCheck>& item : loaded) items_.push_back(std::move(item));
}

ReadCheck* ReadCheckList::FindOrAdd(std::u16string_view name, int32_t bits) {
    for (const std::unique_ptr<ReadCheck>& item : items_) {
        if (platform::WideICompare(item->Name(), name) != 0) continue;
        // A table that cannot grow keeps its bits; marks beyond it read as unread.
        item->Grow(bits);
        return item.get();
    }
    // A table that cannot be had at that size stays empty: the script runs, its marks do nothing.
    auto item = std::make_unique<ReadCheck>();
    item->Init(name, bits);
    items_.push_back(std::move(item));
    return items_.back().get();
}

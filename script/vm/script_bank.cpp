/*
 * Loads compiled scripts, checks them whole before use and shares one copy of each between its
 * readers. ScriptBank::Open finds the file by name or has TScriptFile::Load read it and Parse
 * split it into tables and code, then attaches a cursor to the file's own code buffer. Since
 * cursors only borrow that buffer, the file has to outlive them: Release counts them off and
 * erases the entry at zero. Serialize stores just a name and a position, and gets back to the file
 * through Open.
 */
#include "script/vm/script_bank.h"

#include <utility>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/utilities.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/compiled_data_reader.h"
#include "script/vm/fused_code.h"
#include "script/vm/instruction_scan.h"

namespace {

constexpr uint8_t kSignature[8] = {'Q', '8', 'C', 'D', '0', '4', '6', '1'};
constexpr uint8_t kTextEnd = 0x1B;

}  // namespace

// ---- TScriptFile ----

TScriptFile::TScriptFile() = default;
TScriptFile::~TScriptFile() = default;

bool TScriptFile::Load(std::u16string_view name, const TReadCheckSource& readChecks) {
    name_.assign(name);
    // The translation points into the code buffer without owning it, so it is dropped before the
    // code.
    fused_.reset();
    code_.reset();
    labels_.clear();
    returnPoints_.clear();
    readMarkCount_ = 0;
    readCheck_ = nullptr;

    // Script names come from the settings and from the scripts themselves (file jumps and calls);
    // none may reach outside the data folder.
    if (!IsContainedDataName(name)) return false;
    TFileManager* files = GetFileManager();
    std::unique_ptr<TStream> stream = files ? files->OpenStream(name) : nullptr;
    if (stream == nullptr) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeStream(*stream, bytes)) return false;
    stream.reset();
    if (Parse(bytes)) {
        // Asked only once the file is whole, so a broken file adds no table to the common save.
        if (readChecks) readCheck_ = readChecks(name_, readMarkCount_);
        return true;
    }
    // Parse may have filled some tables before it failed. The already-read table needs no reset,
    // being set only after success; the name stays, even for a failed load.
    code_.reset();
    labels_.clear();
    returnPoints_.clear();
    readMarkCount_ = 0;
    return false;
}

bool TScriptFile::Parse(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < sizeof kSignature) return false;
    for (size_t i = 0; i < sizeof kSignature; ++i) {
        if (bytes[i] != kSignature[i]) return false;
    }
    TCompiledDataReader reader(bytes);
    reader.Skip(sizeof kSignature);
    if (!reader.SkipPast(kTextEnd)) return false;

    if (!reader.ReadS32(readMarkCount_)) return false;

    // The claimed size is tested before any record is read: with 20 bytes left, a count of 3 needs
    // at least 24 and is refused. The product is 64-bit because 8 x 0x20000000 would wrap to 0 in
    // 32 bits.
    int32_t labelCount = 0;
    // Each label needs at least its position and its string count.
    if (!reader.ReadCount(labelCount) || uint64_t{8} * static_cast<uint32_t>(labelCount) > reader.Left()) {
        return false;
    }
    for (int32_t i = 0; i < labelCount; ++i) {
        int32_t position = 0;
        std::u16string label;
        if (!reader.ReadS32(position) || !reader.ReadScrambledString(label)) return false;
        labels_[std::move(label)] = position;  // a later record of the same name wins
    }

    int32_t returnPointCount = 0;
    if (!reader.ReadCount(returnPointCount) ||
        uint64_t{4} * static_cast<uint32_t>(returnPointCount) > reader.Left()) {
        return false;
    }
    returnPoints_.assign(static_cast<size_t>(returnPointCount), 0);
    // Results go unchecked because the test above made sure four bytes remain for each position.
    for (int32_t& position : returnPoints_) reader.ReadS32(position);

    if (!reader.SkipPast(kTextEnd)) return false;

    // Code cut short (a file truncated on its way to the disk) would run its last instruction half
    // read; it is refused like any other broken file.
    const size_t codeSize = reader.Left();
    // Points into the caller's bytes, which go away when Load returns; hence the copy into code_
    // below.
    const uint8_t* const codeBytes = bytes.data() + reader.Position();
    if (codeSize > UINT32_MAX || !CodeEndsOnInstructionBoundary(codeBytes, static_cast<uint32_t>(codeSize))) {
        return false;
    }
    code_ = std::make_unique<TMemoryStream>();
    // Empty code skips the write but still leaves a stream behind, so such a file counts as
    // loaded.
    if (codeSize > 0 && code_->Write(codeBytes, static_cast<uint32_t>(codeSize)) != codeSize) {
        return false;
    }
    code_->Seek(0, kSeekBegin);
    return true;
}

// Only the code and its translation go; labels, return points and the read-mark count stay usable.
void TScriptFile::ReleaseCode() {
    fused_.reset();
    code_.reset();
}

// The pointer is good until ReleaseCode or the next Load. When there is nothing to translate, no
// result is remembered and a later call tries again.
const TFusedCode* TScriptFile::GetFusedCode() const {
    if (fused_ == nullptr && code_ != nullptr && code_->GetBuffer() != nullptr) {
        fused_ = std::make_unique<TFusedCode>(code_->GetBuffer(), code_->Size());
    }
    return fused_.get();
}

int32_t TScriptFile::FindLabel(std::u16string_view name) const {
    // The map's transparent comparison lets a view be looked up without building a string.
    const auto it = labels_.find(name);
    return it == labels_.end() ? -1 : it->second;
}

int32_t TScriptFile::ReturnPoint(int32_t id) const {
    // The sign is tested before the cast, which would turn -1 into a huge index. With three return
    // points, ids 0 to 2 are valid and 3 gives -1.
    if (id < 0 || static_cast<size_t>(id) >= returnPoints_.size()) return -1;
    return returnPoints_[static_cast<size_t>(id)];
}

// ---- TScriptCursor ----

TScriptCursor::~TScriptCursor() = default;

void TScriptCursor::Attach(TScriptFile* file) {
    // Kept even when the file has no code, since Release and Serialize find the bank entry through
    // this pointer.
    file_ = file;
    TMemoryStream* code = file ? file->GetCode() : nullptr;
    if (code == nullptr) {
        stream_.Attach(nullptr, 0, false);
    } else {
        stream_.Attach(code->GetBuffer(), code->Size(), false);
    }
    stream_.Seek(0, kSeekBegin);
}

// ---- ScriptBank ----

ScriptBank::~ScriptBank() {
    Clear();
}

// Leaves the reference count and the list order alone, unlike Open.
const ScriptBankEntry* ScriptBank::Find(std::u16string_view name) const {
    for (const auto& entry : entries_) {
        if (entry->Name == name) return entry.get();
    }
    return nullptr;
}

ScriptBankEntry* ScriptBank::FindByFile(const TScriptFile* file) const {
    if (file == nullptr) return nullptr;
    for (const auto& entry : entries_) {
        if (entry->File.get() == file) return entry.get();
    }
    return nullptr;
}

std::unique_ptr<TScriptCursor> ScriptBank::Open(std::u16string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->Name != name) continue;
        ++(*it)->RefCount;
        // Relinks the entry at the front without copying it, so recently opened files are found
        // first; the cursor below relies on it being front.
        entries_.splice(entries_.begin(), entries_, it);
        auto cursor = std::make_unique<TScriptCursor>();
        cursor->Attach(entries_.front()->File.get());
        return cursor;
    }
    // The id is used up before the load is tried: if the load for id 3 fails, the next new file
    // gets 4.
    const int32_t id = nextId_;
    // Goes through unsigned because incrementing the largest int32_t directly would be undefined.
    nextId_ = static_cast<int32_t>(static_cast<uint32_t>(nextId_) + 1u);
    auto file = std::make_unique<TScriptFile>();
    if (!file->Load(name, readChecks_)) return nullptr;
    auto entry = std::make_unique<ScriptBankEntry>();
    entry->Id = id;
    entry->RefCount = 1;
    entry->Name.assign(name);
    entry->File = std::move(file);
    auto cursor = std::make_unique<TScriptCursor>();
    // The file is held by pointer, so its address stays the same when the entry moves into the
    // list.
    cursor->Attach(entry->File.get());
    entries_.push_front(std::move(entry));
    return cursor;
}

void ScriptBank::Release(std::unique_ptr<TScriptCursor> cursor) {
    if (cursor == nullptr) return;
    // Read out first, as the cursor is destroyed on the next line; it must go before the file
    // whose buffer it reads.
    const TScriptFile* file = cursor->GetFile();
    cursor.reset();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->File.get() != file) continue;
        if ((*it)->RefCount > 0) --(*it)->RefCount;
        // Erasing invalidates the iterator, so the loop has to be left right after.
        if ((*it)->RefCount == 0) entries_.erase(it);
        return;
    }
}

void ScriptBank::Clear() {
    // Reference counts are not consulted. The already-read source stays installed for later loads.
    entries_.clear();
    nextId_ = 0;
}

void ScriptBank::Serialize(TStateArchive& archive, std::unique_ptr<TScriptCursor>& cursor) {
    TSectionScope scope(archive, u"ScriptBank");
    if (archive.IsStoring()) {
        archive.WriteU8(cursor ? 1 : 0);
        if (cursor == nullptr) return;
        const ScriptBankEntry* entry = FindByFile(cursor->GetFile());
        if (entry == nullptr) ThrowError(kErrorBankSearch);
        archive.WriteString(entry->Name);
        archive.WriteInt(static_cast<int>(cursor->GetPosition()));
        return;
    }
    if (archive.ReadU8() == 0) return;
    const std::u16string name = archive.ReadString();
    const int position = archive.ReadInt();
    std::unique_ptr<TScriptCursor> opened = Open(name);
    // Raised before the caller's cursor is touched, so a failed load leaves it in place.
    if (opened == nullptr) ThrowErrorText(kErrorExchange, name);
    opened->GetStream().Seek(position, kSeekBegin);
    // A cursor the thread still held goes back properly instead of being dropped uncounted.
    Release(std::exchange(cursor, std::move(opened)));
}

/*
 * Answers list, find and extract calls on GCA and GCE archives by driving one archive-library
 * reader per holder. Each of these calls first goes through Current, which moves a named archive
 * to the front of the holder list, or takes whatever is in front when the name is null. Entries
 * are then addressed by index: MakeRecord stores it as the record's position, and the extraction
 * calls take it back. The holder list is shared by all calls, so naming an archive can reorder it
 * or close the one used longest ago.
 */
#include "foundation/pictures/archive_filter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/archive/orb_gca_archive.h"
#include "foundation/archive/orb_gce_archive.h"
#include "foundation/core/stream.h"
#include "foundation/core/utilities.h"
#include "platform/text/codepage.h"

namespace {

const char16_t* const kGcaInfo[4] = {u"00AM", u"GCA Extract Ver 0.1 by KORVEN/ZEB-U powerd by WUX", u"*.GCA",
                                     u"GCA files"};
const char16_t* const kGceInfo[4] = {u"00AM", u"GCE Extract Ver 0.1 by KORVEN/ZEB-U powerd by WUX", u"*.GCE",
                                     u"GCE files"};

// Reports that stop an open or extraction: no or wrong password, directory or entry CRC mismatch, a
// damaged header. Everything else (the solid-index report, the informational ones) lets work go on.
int StopOnDamage(uint32_t code, const std::string&, OrbArchive*) {
    // Codes not listed here count as harmless, so a new report that has to stop the work must be
    // added as a case.
    switch (code) {
        case 0x04240400:
        case 0x04240800:
        case 0x0C1C0400:
        case 0x0C1C0800:
        case 0x0C200400:
        case 0x0C200800:
        case 0x0C240400:
        case 0x0C240800:
        case 0x0C280C00:
        case 0x0C800400:
            return 1;
        default:
            return 0;
    }
}

int IgnoreProgress(uint64_t, uint64_t, OrbArchive*) {
    return 1;
}

char FoldAscii(char c) {
    // Done by hand rather than with toupper, so the C locale has no influence and bytes from 0x80
    // up pass unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Narrow names in the ANSI code page, equal as a whole. Ignoring case folds ASCII letters only, and
// never the trail byte of a double-byte character (in Shift-JIS 0x83 0x41 and 0x83 0x61 are
// different characters).
bool SameNarrowName(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    if (!ignoreCase) return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
        // After a lead byte the next byte is compared exactly and skipped; folded on its own, 0x61
        // would become 0x41 and match the wrong character. A lead byte at the very end has no
        // partner and is compared alone.
        if (platform::IsAnsiLeadByte(static_cast<uint8_t>(a[i])) && i + 1 < a.size()) {
            ++i;
            if (a[i] != b[i]) return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TArchiveHolder

TArchiveHolder::TArchiveHolder(std::unique_ptr<OrbArchive> archiveReader)
    : reader(std::move(archiveReader)) {}

// The archive is closed while the reader is still whole, Release follows, and the unique_ptr
// destroys the object last.
TArchiveHolder::~TArchiveHolder() {
    Close();
    if (reader) reader->Release();
}

// Calling this twice does no harm, as the flag guards the reader. The path and the buffers stay,
// which lets OpenArchive reuse the holder.
void TArchiveHolder::Close() {
    listing.reset();
    if (open && reader) reader->Close();
    open = false;
}

// ---------------------------------------------------------------------------------------------
// TOrbArchiveFilter

TOrbArchiveFilter::TOrbArchiveFilter(const Identity& identity, int32_t maximumOpen)
    : TArchiveFilter(identity.fileName), identity_(identity), maximumOpen_(std::max(1, maximumOpen)) {}

TOrbArchiveFilter::~TOrbArchiveFilter() = default;

int32_t TOrbArchiveFilter::GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) {
    return CopyInfoText(identity_.info, info, buffer, length);
}

int32_t TOrbArchiveFilter::IsSupported(const char16_t*, const PluginData& data) {
    uint8_t head[4];
    if (!data.Read(head, sizeof head)) return 0;
    return std::memcmp(head, identity_.method, 4) == 0 ? 1 : 0;
}

std::vector<TOrbArchiveFilter::HolderState> TOrbArchiveFilter::Holders() const {
    std::vector<HolderState> states;
    // Closed holders are reported too, since they stay in the list for reuse.
    for (const auto& holder : holders_) states.push_back({platform::AnsiToUtf16(holder->path), holder->open});
    return states;
}

// Takes one of three ways: an archive already open moves to the front, a new holder is added while
// there is room, or the last one is recycled. With a maximum of 2 and the list [B, A], opening C
// closes A and leaves [C, B].
bool TOrbArchiveFilter::OpenArchive(const char16_t* archive) {
    const std::string path = platform::Utf16ToAnsi(archive);
    for (auto it = holders_.begin(); it != holders_.end(); ++it) {
        // A closed holder keeps its old path, so the path alone does not prove that the archive is
        // open.
        if (!(*it)->open || !SameNarrowName((*it)->path, path, true)) continue;
        // Moves just this holder and keeps the order of the others: [A, B, C] becomes [C, A, B]
        // when C is asked for.
        std::rotate(holders_.begin(), it, it + 1);
        return true;
    }
    if (holders_.size() < static_cast<size_t>(maximumOpen_)) {
        auto holder = std::make_unique<TArchiveHolder>(CreateReader());
        holder->buffersReady = holder->reader->AllocateBuffers();
        // The callbacks are set only at creation; a recycled holder keeps its reader and with it
        // these settings.
        holder->reader->SetErrorCallback(StopOnDamage);
        holder->reader->SetProgressCallback(IgnoreProgress);
        holders_.insert(holders_.begin(), std::move(holder));
    } else {
        // The least recently used holder is reused with its reader and buffers.
        holders_.back()->Close();
        std::rotate(holders_.begin(), holders_.end() - 1, holders_.end());
    }
    TArchiveHolder& front = *holders_.front();
    front.path = path;
    // A holder whose buffers could not be allocated stays in the list, and each later open that
    // lands on it tries again.
    if (!front.buffersReady) front.buffersReady = front.reader->AllocateBuffers();
    if (!front.buffersReady) return false;
    // Must come before Open, which needs the password. An archive found open above never gets
    // here, so a changed password takes effect only when the archive is opened anew.
    PrepareReader(*front.reader);
    front.reader->SetPath(path);
    // After a failure the closed holder stays in front, so a following call without a name finds
    // no archive instead of the previous one.
    front.open = front.reader->Open();
    return front.open;
}

// The list keeps ownership of the result. A later OpenArchive may give the same holder to another
// archive, so don't keep the pointer beyond the current call.
TArchiveHolder* TOrbArchiveFilter::Current(const char16_t* archive) {
    if (archive && !OpenArchive(archive)) return nullptr;
    if (holders_.empty() || !holders_.front()->open) return nullptr;
    return holders_.front().get();
}

ArchiveFileInfo TOrbArchiveFilter::MakeRecord(OrbArchive& reader, int32_t index) const {
    ArchiveFileInfo record;
    record.SetMethod(identity_.method);
    record.position = static_cast<uint32_t>(index);
    record.packedSize = static_cast<uint32_t>(reader.GetPackedSize(index));
    record.size = static_cast<uint32_t>(reader.GetSize(index));
    record.crc = reader.GetCrc(index);
    record.time = static_cast<int32_t>(TTimeValue(TFileTime::FromValue(reader.GetTime(index))).Get());
    // Converted before it is split, because 0x5C can be the trail byte of a Shift-JIS character
    // and a search in the narrow name could cut through it.
    const std::u16string name = platform::AnsiToUtf16(reader.GetName(index));
    const size_t split = name.rfind(u'\\');
    // The path part keeps its backslash: in "data\img\a.png" the last one is at 8, so 9 units go
    // to the path and "a.png" to the name. Without a backslash the path is empty.
    const size_t pathLength = split == std::u16string::npos ? 0 : split + 1;
    record.path = name.substr(0, std::min(pathLength, ArchiveFileInfo::kTextUnits - 1));
    record.name = name.substr(pathLength, ArchiveFileInfo::kTextUnits - 1);
    return record;
}

bool TOrbArchiveFilter::BuildListing(TArchiveHolder& holder) {
    const int32_t count = holder.reader->GetCount();
    // Room for one record more than there are entries, which the loop leaves as allocated; an
    // archive without entries thus still gives a block of one record.
    MemBlock block = platform::MemHandle::Allocate((static_cast<size_t>(count) + 1) * ArchiveFileInfo::kSize);
    if (!block) return false;
    for (int32_t i = 0; i < count; ++i) {
        MakeRecord(*holder.reader, i).Store(block->Data() + static_cast<size_t>(i) * ArchiveFileInfo::kSize);
    }
    holder.listing = std::move(block);
    return true;
}

int32_t TOrbArchiveFilter::ListArchive(const char16_t* archive, int64_t, MemBlock& listing) {
    listing.reset();
    TArchiveHolder* holder = Current(archive);
    if (!holder) return kPluginNotFound;
    // Built at the first request and kept until the holder closes, so changes to the archive file
    // don't show while it stays open.
    if (!holder->listing && !BuildListing(*holder)) return kPluginNoMemory;
    listing = platform::MemHandle::Allocate(holder->listing->Size(), false);
    if (!listing) return kPluginNoMemory;
    std::memcpy(listing->Data(), holder->listing->Data(), holder->listing->Size());
    return kPluginSuccess;
}

int32_t TOrbArchiveFilter::FindEntry(const char16_t* archive, int64_t, const char16_t* name, uint32_t flag,
                                     ArchiveFileInfo& record) {
    TArchiveHolder* holder = Current(archive);
    if (!holder || !name) return kPluginNotFound;
    std::string wanted = platform::Utf16ToAnsi(name);
    // Replacing single bytes cannot split a double-byte character: trail bytes in the Windows
    // double-byte code pages start at 0x40, above '/' (0x2F).
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    const bool ignoreCase = (flag & kPluginIgnoreCase) != 0;
    const int32_t count = holder->reader->GetCount();
    // Searches in index order, so the first of several equal names wins.
    for (int32_t i = 0; i < count; ++i) {
        if (!SameNarrowName(holder->reader->GetName(i), wanted, ignoreCase)) continue;
        record = MakeRecord(*holder->reader, i);
        return kPluginSuccess;
    }
    return kPluginNotFound;
}

int32_t TOrbArchiveFilter::Extract(TArchiveHolder& holder, int64_t position, uint8_t* buffer) const {
    if (position < 0 || position >= holder.reader->GetCount()) return kPluginBadData;
    // An entry of size 0 can come with a null buffer, as data() of an empty vector may be null;
    // the reader then gets the address of this byte.
    uint8_t empty = 0;
    const bool extracted =
        holder.reader->ExtractToMemory(static_cast<int32_t>(position), buffer ? buffer : &empty);
    return extracted ? kPluginSuccess : kPluginBadData;
}

int32_t TOrbArchiveFilter::ExtractToMemory(const char16_t* archive, int64_t position, MemBlock& block,
                                           TessalyProgressCallback, intptr_t) {
    block.reset();
    TArchiveHolder* holder = Current(archive);
    if (!holder) return kPluginNotFound;
    // Checked in 64 bits before the cast below, which would turn 4294967296 into index 0.
    if (position < 0 || position >= holder->reader->GetCount()) return kPluginBadData;
    MemBlock out =
        platform::MemHandle::Allocate(holder->reader->GetSize(static_cast<int32_t>(position)), false);
    if (!out) return kPluginNoMemory;
    const int32_t result = Extract(*holder, position, out->Data());
    // The caller's block is filled only on success and otherwise stays empty.
    if (result == kPluginSuccess) block = std::move(out);
    return result;
}

// The entry is extracted whole before anything is written, so a failed extraction leaves the
// stream untouched.
int32_t TOrbArchiveFilter::ExtractToStream(const char16_t* archive, int64_t position, TStream& stream,
                                           TessalyProgressCallback, intptr_t) {
    TArchiveHolder* holder = Current(archive);
    if (!holder) return kPluginNotFound;
    if (position < 0 || position >= holder->reader->GetCount()) return kPluginBadData;
    const uint64_t size = holder->reader->GetSize(static_cast<int32_t>(position));
    // Write takes a 32-bit count; a size of 4294967297 would be cut to 1.
    if (size > UINT32_MAX) return kPluginNoMemory;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return kPluginNoMemory;
    }
    const int32_t result = Extract(*holder, position, buffer.data());
    if (result != kPluginSuccess) return result;
    // A write that falls short (a full disk) is not a success.
    const uint32_t written = buffer.empty() ? 0 : stream.Write(buffer.data(), static_cast<uint32_t>(size));
    return written == size ? kPluginSuccess : kPluginNotFound;
}

// ---------------------------------------------------------------------------------------------
// TGcaFilter, TGceFilter

TGcaFilter::TGcaFilter(int32_t maximumOpen)
    : TOrbArchiveFilter({u"qvxgca.spi", "GCAX", kGcaInfo}, maximumOpen) {}

std::unique_ptr<OrbArchive> TGcaFilter::CreateReader() {
    return std::make_unique<OrbGcaArchive>();
}

// The cast relies on CreateReader of this class making nothing but OrbGcaArchive readers.
void TGcaFilter::PrepareReader(OrbArchive& reader) {
    auto& gca = static_cast<OrbGcaArchive&>(reader);
    const std::string password = platform::Utf16ToAnsi(password_);
    // Set for an empty password too, because a recycled reader may still hold the one from its
    // previous archive.
    gca.SetPasswordGiven(!password.empty());
    gca.SetPassword(password);
}

TGceFilter::TGceFilter(int32_t maximumOpen)
    : TOrbArchiveFilter({u"qvxgce.spi", "GCEX", kGceInfo}, maximumOpen) {}

std::unique_ptr<OrbArchive> TGceFilter::CreateReader() {
    return std::make_unique<OrbGceArchive>();
}

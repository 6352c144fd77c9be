/*
 * Holds the script variables of three areas, fills them from a definition file, and reads, writes
 * and archives them. LoadDefinition reads the file, Parse builds the name lists, the storage and a
 * copy of area 0's initial values, and AddSystemVariables then appends the built-in names. Access
 * by name resolves to an area and index, adds the subscript, and passes through the reference form
 * to the (area, index) form. There a negative index goes to the system variable methods, which ask
 * source_ for the value, while other indices go through CheckedSlot into areas_. SerializeGame and
 * SerializeCommon share one routine for storing and loading.
 */
#include "script/vm/variable_memory.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/compiled_data_reader.h"

namespace {

// Eight separate bytes with no terminating zero, so sizeof gives exactly the length that Parse
// compares and skips.
constexpr uint8_t kSignature[8] = {'Q', '8', 'M', 'M', '0', '4', '6', '1'};
constexpr uint8_t kTextEnd = 0x1B;
constexpr int32_t kErrorVariable = 0x1012;
constexpr int32_t kErrorSystemVariable = 0x1005;
// Declared sizes above this are refused: a damaged count must not make the loader allocate
// gigabytes. Real definitions stay far below it.
constexpr int32_t kMaxSize = 1 << 20;

// One row of the table that AddSystemVariables copies into the name lists. Area and type pick the
// list as area * 3 + type, so @TIMER (1, 0) goes to list 3 and $SCRIPT (0, 2) to list 2.
struct SystemVariable {
    const char16_t* name;
    int32_t area;
    int32_t type;
    // Number of elements for an array, 0 for a single variable. It is only descriptive in the name
    // entry; the decoding below uses its own count constants.
    int32_t count;
    int32_t index;
};

// The engine's own variables, named like declared ones so that lookups by name reach them.
constexpr SystemVariable kSystemVariables[] = {
    {u"@RAND", 1, 0, 0, -10001},
    {u"@TIMER", 1, 0, 0, -10002},
    {u"@PAD", 1, 0, 0, -12004},
    {u"@MOUSE.X", 1, 0, 0, -12005},
    {u"@MOUSE.Y", 1, 0, 0, -12006},
    {u"$RESULT", 0, 0, 0, -1},
    {u"$SELECT", 0, 0, 0, -2},
    {u"$THREAD.NUM", 0, 0, 0, -11003},
    {u"$X", 0, 0, 0, -12001},
    {u"$Y", 0, 0, 0, -12002},
    {u"$SIZE", 0, 0, 0, -12003},
    {u"$FRAME", 0, 0, 0, -47003},
    {u"$MENU.COMPLETE", 0, 1, 0, -12007},
    {u"$THREAD.EXIST", 0, 1, 256, -11260},
    {u"$IMGDISP", 0, 1, 32768, -45768},
    {u"$SE.PLAYING", 0, 1, 256, -46256},
    {u"$VOICE.PLAYING", 0, 1, 0, -47001},
    {u"$BGM.PLAYING", 0, 1, 0, -47002},
    {u"$SCRIPT", 0, 2, 0, -11300},
    {u"$SE.NAME", 0, 2, 256, -47260},
    {u"$VOICE.NAME", 0, 2, 0, -47300},
    {u"$BGM.NAME", 0, 2, 0, -47301},
};

// System variable indices. The arrays take element k at first index + k.
constexpr int32_t kResult = -1;
// These indices repeat the ones in kSystemVariables and must change together with them. The table
// decides which index a name yields, the constants decide what the index means, so a mismatch
// would make a known name raise an error or read another variable.
constexpr int32_t kSelect = -2;
constexpr int32_t kRandom = -10001;
constexpr int32_t kTimer = -10002;
constexpr int32_t kThreadNum = -11003;
constexpr int32_t kPenX = -12001;
constexpr int32_t kPenY = -12002;
constexpr int32_t kFontSize = -12003;
constexpr int32_t kPad = -12004;
constexpr int32_t kMouseX = -12005;
constexpr int32_t kMouseY = -12006;
constexpr int32_t kMenuComplete = -12007;
constexpr int32_t kFrame = -47003;
constexpr int32_t kVoicePlaying = -47001;
constexpr int32_t kBgmPlaying = -47002;
constexpr int32_t kScript = -11300;
constexpr int32_t kVoiceName = -47300;
constexpr int32_t kBgmName = -47301;
constexpr int32_t kThreadExist = -11260;
// With the first index -11260 the thread array covers -11260 to -11005.
constexpr int32_t kThreadSlots = 256;
constexpr int32_t kImageShown = -45768;
// Covers -45768 to -13001, far more than a switch could list, which is why arrays are decoded by
// range.
constexpr int32_t kImageFlags = 32768;
constexpr int32_t kSePlaying = -46256;
constexpr int32_t kSeName = -47260;
// Shared by both sound effect arrays: the playing flags cover -46256 to -46001, the names -47260
// to -47005.
constexpr int32_t kSeChannels = 256;

// Element k of the array starting at first with count elements, or -1 when index is not in it.
int32_t ArrayElement(int32_t index, int32_t first, int32_t count) {
    // The difference is taken in 64 bits because a large positive index minus a negative first
    // would overflow int32. Index -46250 in the array at -46256 gives element 6; index -46000
    // gives 256, which equals the count and yields -1.
    const int64_t k = int64_t{index} - first;
    return k >= 0 && k < count ? static_cast<int32_t>(k) : -1;
}

// Scripts see the generator as non-negative; 0x80000000 has no positive twin and stays as it is.
int32_t PositiveRandom(uint32_t raw) {
    const auto value = static_cast<int32_t>(raw);
    // The negation is done unsigned, since negating the smallest int32 as a signed value is
    // undefined. A raw 0xFFFFFFFF is -1 as signed and comes back as 1.
    return value < 0 ? static_cast<int32_t>(0u - raw) : value;
}

// Reads one list of runs: fill(element, value) is called for each element that fits the storage;
// values past it are read and dropped. readValue reads one value of the run's type.
template <typename Value, typename ReadValue, typename Fill>
bool ReadRuns(TCompiledDataReader& reader, int64_t storage, int64_t stride, ReadValue readValue, Fill fill) {
    // Fill position, counted in storage elements rather than values read: a boolean word moves it
    // by 32. It is 64-bit because run lengths come from the file and may lead far past the
    // storage.
    int64_t next = 0;
    for (;;) {
        int32_t n = 0;
        if (!reader.ReadS32(n)) return false;
        // A zero count is the normal end of the list; running out of data before it makes the
        // whole parse fail.
        if (n == 0) return true;
        Value value{};
        if (n > 0) {
            if (!readValue(value)) return false;
            // Only the elements that fit are visited; the run still moves the fill position.
            const int64_t visible = std::clamp<int64_t>((storage - next + stride - 1) / stride, 0, n);
            // The division rounds up so that a word which fits only partly is still visited. With
            // 40 flags of storage, position 0 and stride 32, (40 + 31) / 32 gives 2 words, the
            // second starting at flag 32. Because the loop is bounded by the storage, a huge n
            // costs no extra time.
            for (int64_t k = 0; k < visible; ++k) fill(next + k * stride, value);
            next += int64_t{n} * stride;
            continue;
        }
        // Negated in 64 bits because -2147483648 has no positive int32. A large count cannot run
        // on unchecked, as the loop stops at the first value that cannot be read.
        for (int64_t k = 0; k < -int64_t{n}; ++k) {
            // Read even when the element does not fit, otherwise the next run count would be taken
            // from the middle of this run's values.
            if (!readValue(value)) return false;
            if (next < storage) fill(next, value);
            next += stride;
        }
    }
}

}  // namespace

TVarRef TVarRef::Offset(int32_t n) const {
    // Adding in 64 bits avoids signed overflow before the clamp. Index 5 plus subscript 2147483647
    // makes 2147483652, which is held at 2147483647.
    const int64_t index = std::clamp<int64_t>(int64_t{Index} + n, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max());
    return TVarRef{Area, static_cast<int32_t>(index)};
}

gMemory::~gMemory() = default;

bool gMemory::LoadDefinition(std::u16string_view path) {
    TFileManager* files = GetFileManager();
    std::unique_ptr<TStream> stream = files ? files->OpenStream(path) : nullptr;
    if (stream == nullptr) return false;
    std::vector<uint8_t> bytes;
    const bool read = ReadWholeStream(*stream, bytes);
    // The bytes are already in memory, so the stream is released before parsing starts.
    stream.reset();
    if (read && Parse(bytes)) {
        // Must follow Parse, which empties each name list before filling it. That order also keeps
        // the system names from piling up when a definition is loaded again.
        AddSystemVariables();
        Reset();
        return true;
    }
    // A broken definition leaves no half-filled areas behind.
    Clear();
    // Clear leaves the initial values alone, so they are dropped separately here.
    initial_ = Area{};
    return false;
}

// Follows the file's order strictly: signature, header text, all nine size and name count pairs,
// all name records, then the initial values by area. It writes straight into names_ and areas_, so
// a false return can leave them partly filled and the caller has to clean up.
bool gMemory::Parse(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < sizeof kSignature) return false;
    if (!std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) return false;
    TCompiledDataReader reader(bytes);
    reader.Skip(sizeof kSignature);
    if (!reader.SkipPast(kTextEnd)) return false;

    // The name records start only after the last size pair, so the nine counts are kept here until
    // then.
    std::array<int32_t, kAreaCount * kTypeCount> nameCounts{};
    for (int32_t area = 0; area < kAreaCount; ++area) {
        for (int32_t type = 0; type < kTypeCount; ++type) {
            const size_t list = static_cast<size_t>(area * kTypeCount + type);
            int32_t size = 0;
            if (!reader.ReadS32(size) || !reader.ReadS32(nameCounts[list])) return false;
            // Checked before the sizes are cast to size_t, where a negative number would become an
            // enormous allocation. Name counts have no fixed limit here; they are measured against
            // the remaining bytes below.
            if (size < 0 || size > kMaxSize || nameCounts[list] < 0) return false;
            names_[list].Size = size;
        }
        Area& a = areas_[static_cast<size_t>(area)];
        // GetSize returns the Size just stored in names_, so the inner loop over the types has to
        // finish before the storage is made.
        a.Ints.assign(static_cast<size_t>(GetSize(area, 0)), 0);
        // The slack leaves room for whole groups of eight: 10 declared flags get 18 bytes of
        // storage, while the two groups written by SerializeArea reach only flag 15.
        a.Bools.assign(static_cast<size_t>(GetSize(area, 1)) + kBoolSlack, 0);
        a.Strings.assign(static_cast<size_t>(GetSize(area, 2)), std::u16string());
    }

    for (int32_t area = 0; area < kAreaCount; ++area) {
        for (int32_t type = 0; type < kTypeCount; ++type) {
            NameList& list = names_[static_cast<size_t>(area * kTypeCount + type)];
            const int32_t count = nameCounts[static_cast<size_t>(area * kTypeCount + type)];
            // Removes names from an earlier definition, including the system entries appended to
            // it.
            list.Entries.clear();
            // Each record takes at least 12 bytes: a count larger than the file can hold is broken.
            if (uint64_t{12} * static_cast<uint32_t>(count) > reader.Left()) return false;
            list.Entries.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                TVarNameEntry entry;
                entry.Area = area;
                entry.Type = type;
                if (!reader.ReadS32(entry.Index) || !reader.ReadScrambledString(entry.Name) ||
                    !reader.ReadS32(entry.Count))
                    return false;
                list.Entries.push_back(std::move(entry));
            }
        }
    }

    // The three run lists of one area follow each other without a separator other than their
    // closing zero, so integers, booleans and strings must be read in exactly this order.
    for (Area& a : areas_) {
        const auto readInt = [&](int32_t& v) { return reader.ReadS32(v); };
        if (!ReadRuns<int32_t>(reader, static_cast<int64_t>(a.Ints.size()), 1, readInt,
                               [&](int64_t i, int32_t v) { a.Ints[static_cast<size_t>(i)] = v; }))
            return false;
        // A boolean run element is a word of 32 flags, flag j taking bit j.
        const int64_t flags = static_cast<int64_t>(a.Bools.size());
        if (!ReadRuns<int32_t>(reader, flags, 32, readInt, [&](int64_t first, int32_t word) {
                // The second condition trims a word that crosses the end of the storage: with 40
                // flags, the word starting at flag 32 sets flags 32 to 39 and its upper 24 bits
                // are ignored.
                for (int64_t j = 0; j < 32 && first + j < flags; ++j)
                    a.Bools[static_cast<size_t>(first + j)] = (static_cast<uint32_t>(word) >> j) & 1u;
            }))
            return false;
        if (!ReadRuns<std::u16string>(
                reader, static_cast<int64_t>(a.Strings.size()), 1,
                [&](std::u16string& v) { return reader.ReadScrambledString(v); },
                [&](int64_t i, const std::u16string& v) { a.Strings[static_cast<size_t>(i)] = v; }))
            return false;
    }
    // Taken after all runs have been applied. Only area 0 is copied because Reset restores no
    // other area.
    initial_ = areas_[0];
    return true;
}

void gMemory::AddSystemVariables() {
    for (const SystemVariable& v : kSystemVariables) {
        // Initialised by position, so the order must match the fields of TVarNameEntry. Count and
        // Index have the same type, and swapping them would still compile.
        TVarNameEntry entry{v.name, v.area, v.type, v.count, v.index};
        // Only the entry is added; the list's Size stays as declared, because system variables
        // occupy no storage. Being last, they yield to a declared variable of the same name, type
        // and area.
        names_[static_cast<size_t>(v.area * kTypeCount + v.type)].Entries.push_back(std::move(entry));
    }
}

void gMemory::Reset() {
    // Only copies that match the storage: a Reset before any definition loaded changes nothing.
    Area& a = areas_[0];
    if (initial_.Ints.size() == a.Ints.size()) a.Ints = initial_.Ints;
    if (initial_.Bools.size() == a.Bools.size()) a.Bools = initial_.Bools;
    if (initial_.Strings.size() == a.Strings.size()) a.Strings = initial_.Strings;
}

void gMemory::Clear() {
    for (Area& a : areas_) a = Area{};
    // This drops the system names too, so until the next load $RESULT is unknown by name, though
    // index -1 still works.
    for (NameList& list : names_) list = NameList{};
}

// ---- names ----

const TVarNameEntry* gMemory::FindEntry(std::u16string_view name) const {
    // Type is the outer loop, so an integer in area 2 is found before a boolean of the same name
    // in area 0.
    for (int32_t type = 0; type < kTypeCount; ++type) {
        if (const TVarNameEntry* entry = FindEntry(type, name)) return entry;
    }
    return nullptr;
}

const TVarNameEntry* gMemory::FindEntry(int32_t type, std::u16string_view name) const {
    for (int32_t area = 0; area < kAreaCount; ++area) {
        if (const TVarNameEntry* entry = FindEntry(type, area, name)) return entry;
    }
    return nullptr;
}

const TVarNameEntry* gMemory::FindEntry(int32_t type, int32_t area, std::u16string_view name) const {
    if (type < 0 || type >= kTypeCount || area < 0 || area >= kAreaCount) return nullptr;
    for (const TVarNameEntry& entry : names_[static_cast<size_t>(area * kTypeCount + type)].Entries) {
        // The pointer leads into the list's vector, so it must not be kept across a Clear or
        // another load.
        if (entry.Name == name) return &entry;
    }
    return nullptr;
}

int32_t gMemory::IndexOf(int32_t type, int32_t area, std::u16string_view name) const {
    const TVarNameEntry* entry = FindEntry(type, area, name);
    return entry ? entry->Index : kNotFound;
}

int32_t gMemory::IntIndex(int32_t area, std::u16string_view name) const {
    return IndexOf(0, area, name);
}

int32_t gMemory::BoolIndex(int32_t area, std::u16string_view name) const {
    return IndexOf(1, area, name);
}

int32_t gMemory::StringIndex(int32_t area, std::u16string_view name) const {
    return IndexOf(2, area, name);
}

// Like the typed FindEntry, but it also gives the area in which the name was found, which a
// reference needs.
TVarRef gMemory::FindOfType(int32_t type, std::u16string_view name) const {
    for (int32_t area = 0; area < kAreaCount; ++area) {
        const int32_t index = IndexOf(type, area, name);
        if (index != kNotFound) return TVarRef{area, index};
    }
    return TVarRef{};
}

TVarRef gMemory::FindInt(std::u16string_view name) const {
    return FindOfType(0, name);
}

TVarRef gMemory::FindBool(std::u16string_view name) const {
    return FindOfType(1, name);
}

TVarRef gMemory::FindString(std::u16string_view name) const {
    return FindOfType(2, name);
}

int32_t gMemory::GetSize(int32_t area, int32_t type) const {
    if (type < 0 || type >= kTypeCount || area < 0 || area >= kAreaCount) return 0;
    return names_[static_cast<size_t>(area * kTypeCount + type)].Size;
}

// ---- values by name ----

int32_t gMemory::GetInt(std::u16string_view name, int32_t subscript) {
    const TVarRef ref = FindInt(name);
    // An undeclared name has to be caught before Offset, because a subscript would move -99999 to
    // another index that no longer means not found.
    if (ref.Area < 0) return 0;
    return GetInt(ref.Offset(subscript));
}

bool gMemory::GetBool(std::u16string_view name, int32_t subscript) {
    const TVarRef ref = FindBool(name);
    if (ref.Area < 0) return false;
    return GetBool(ref.Offset(subscript));
}

const std::u16string& gMemory::GetString(std::u16string_view name, int32_t subscript) {
    const TVarRef ref = FindString(name);
    if (ref.Area < 0) return empty_;
    return GetString(ref.Offset(subscript));
}

void gMemory::SetInt(std::u16string_view name, int32_t value) {
    SetInt(name, 0, value);
}

void gMemory::SetInt(std::u16string_view name, int32_t subscript, int32_t value) {
    const TVarRef ref = FindInt(name);
    if (ref.Area < 0) return;
    SetInt(ref.Offset(subscript), value);
}

void gMemory::SetBool(std::u16string_view name, bool value) {
    SetBool(name, 0, value);
}

void gMemory::SetBool(std::u16string_view name, int32_t subscript, bool value) {
    const TVarRef ref = FindBool(name);
    if (ref.Area < 0) return;
    SetBool(ref.Offset(subscript), value);
}

void gMemory::SetString(std::u16string_view name, std::u16string_view value) {
    SetString(name, 0, value);
}

void gMemory::SetString(std::u16string_view name, int32_t subscript, std::u16string_view value) {
    const TVarRef ref = FindString(name);
    if (ref.Area < 0) return;
    SetString(ref.Offset(subscript), value);
}

// ---- values by reference ----

int32_t gMemory::GetInt(TVarRef ref) {
    return GetInt(ref.Area, ref.Index);
}

bool gMemory::GetBool(TVarRef ref) {
    return GetBool(ref.Area, ref.Index);
}

const std::u16string& gMemory::GetString(TVarRef ref) {
    return GetString(ref.Area, ref.Index);
}

void gMemory::SetInt(TVarRef ref, int32_t value) {
    SetInt(ref.Area, ref.Index, value);
}

void gMemory::SetBool(TVarRef ref, bool value) {
    SetBool(ref.Area, ref.Index, value);
}

void gMemory::SetString(TVarRef ref, std::u16string_view value) {
    SetString(ref.Area, ref.Index, value);
}

// ---- values by (area, index) ----

template <typename Values>
size_t gMemory::CheckedSlot(int32_t area, int32_t index, Values Area::*values) const {
    // The area is tested before it indexes areas_. The lines that follow count on ThrowError not
    // returning.
    if (area < 0 || area >= kAreaCount || index < 0) ThrowError(kErrorVariable);
    const size_t slot = static_cast<size_t>(index);
    // Measured against the actual storage rather than the declared size, which is why booleans
    // accept eight indices more.
    if (slot >= (areas_[static_cast<size_t>(area)].*values).size()) ThrowError(kErrorVariable);
    return slot;
}

int32_t gMemory::GetInt(int32_t area, int32_t index) {
    // -99999 is negative as well, so this test must come before the system branch; otherwise a
    // missing variable would raise 0x1005 instead of 0x1012. The other five accessors below keep
    // the same order.
    if (index == kNotFound) ThrowError(kErrorVariable);
    if (index < 0) return GetSystemInt(area, index);
    const size_t slot = CheckedSlot(area, index, &Area::Ints);
    return areas_[static_cast<size_t>(area)].Ints[slot];
}

bool gMemory::GetBool(int32_t area, int32_t index) {
    if (index == kNotFound) ThrowError(kErrorVariable);
    if (index < 0) return GetSystemBool(area, index);
    const size_t slot = CheckedSlot(area, index, &Area::Bools);
    return areas_[static_cast<size_t>(area)].Bools[slot] != 0;
}

const std::u16string& gMemory::GetString(int32_t area, int32_t index) {
    if (index == kNotFound) ThrowError(kErrorVariable);
    if (index < 0) return GetSystemString(area, index);
    const size_t slot = CheckedSlot(area, index, &Area::Strings);
    return areas_[static_cast<size_t>(area)].Strings[slot];
}

void gMemory::SetInt(int32_t area, int32_t index, int32_t value) {
    if (index == kNotFound) ThrowError(kErrorVariable);
    if (index < 0) return SetSystemInt(area, index, value);
    const size_t slot = CheckedSlot(area, index, &Area::Ints);
    areas_[static_cast<size_t>(area)].Ints[slot] = value;
}

void gMemory::SetBool(int32_t area, int32_t index, bool value) {
    if (index == kNotFound) ThrowError(kErrorVariable);
    if (index < 0) return SetSystemBool(area, index, value);
    const size_t slot = CheckedSlot(area, index, &Area::Bools);
    areas_[static_cast<size_t>(area)].Bools[slot] = value ? 1 : 0;
}

void gMemory::SetString(int32_t area, int32_t index, std::u16string_view value) {
    if (index == kNotFound) ThrowError(kErrorVariable);
    if (index < 0) return SetSystemString(area, index, value);
    const size_t slot = CheckedSlot(area, index, &Area::Strings);
    areas_[static_cast<size_t>(area)].Strings[slot].assign(value);
}

// ---- system variables ----

int32_t gMemory::GetSystemInt(TVarRef ref) {
    return GetSystemInt(ref.Area, ref.Index);
}

int32_t gMemory::GetSystemInt(int32_t /*area*/, int32_t index) {
    // The index is decoded even without a source, so an unknown index raises the error in both
    // cases and only known ones fall back to 0.
    TSystemVariableSource* s = source_;
    switch (index) {
        case kResult:
            return s ? s->Result() : 0;
        case kSelect:
            return s ? s->Select() : 0;
        case kRandom:
            // Every read draws a new number from the source, so reading this variable twice
            // advances the generator twice.
            return s ? PositiveRandom(s->NextRandom()) : 0;
        case kTimer:
            // The unsigned clock is reinterpreted as signed: from 2147483648 ms on, scripts see
            // negative values.
            return s ? static_cast<int32_t>(s->ClockMs()) : 0;
        case kPad:
            return s ? static_cast<int32_t>(s->PadState()) : 0;
        case kMouseX:
            return s ? s->MouseX() : 0;
        case kMouseY:
            return s ? s->MouseY() : 0;
        case kThreadNum:
            return s ? s->ThreadCount() : 0;
        case kPenX:
            return s ? s->PenX() : 0;
        case kPenY:
            return s ? s->PenY() : 0;
        case kFontSize:
            return s ? s->FontSize() : 0;
        case kFrame:
            return s ? s->FrameNo() : 0;
        default:
            ThrowError(kErrorSystemVariable);
    }
}

bool gMemory::GetSystemBool(TVarRef ref) {
    return GetSystemBool(ref.Area, ref.Index);
}

bool gMemory::GetSystemBool(int32_t /*area*/, int32_t index) {
    TSystemVariableSource* s = source_;
    // The three arrays are tested as ranges before the switch handles single variables. The ranges
    // do not overlap each other or the single indices, so each index has one meaning.
    if (const int32_t k = ArrayElement(index, kThreadExist, kThreadSlots); k >= 0)
        return s && s->ThreadExists(k);
    if (const int32_t k = ArrayElement(index, kImageShown, kImageFlags); k >= 0) return s && s->ImageShown(k);
    if (const int32_t k = ArrayElement(index, kSePlaying, kSeChannels); k >= 0) return s && s->SePlaying(k);
    switch (index) {
        case kMenuComplete:
            return s && s->MenuComplete();
        case kVoicePlaying:
            return s && s->VoicePlaying();
        case kBgmPlaying:
            return s && s->BgmPlaying();
        default:
            ThrowError(kErrorSystemVariable);
    }
}

const std::u16string& gMemory::GetSystemString(TVarRef ref) {
    return GetSystemString(ref.Area, ref.Index);
}

const std::u16string& gMemory::GetSystemString(int32_t /*area*/, int32_t index) {
    TSystemVariableSource* s = source_;
    // Cleared first so that a read without a source returns an empty string and not the text of
    // the previous read. One buffer serves all system strings, so a caller needing two of them
    // must copy the first.
    systemString_.clear();
    if (const int32_t k = ArrayElement(index, kSeName, kSeChannels); k >= 0) {
        if (s) systemString_ = s->SeName(k);
        return systemString_;
    }
    switch (index) {
        case kScript:
            if (s) systemString_ = s->ScriptName();
            return systemString_;
        case kVoiceName:
            if (s) systemString_ = s->VoiceName();
            return systemString_;
        case kBgmName:
            if (s) systemString_ = s->BgmName();
            return systemString_;
        default:
            ThrowError(kErrorSystemVariable);
    }
}

void gMemory::SetSystemInt(TVarRef ref, int32_t value) {
    SetSystemInt(ref.Area, ref.Index, value);
}

void gMemory::SetSystemInt(int32_t /*area*/, int32_t index, int32_t value) {
    // Comes before the source test, so writing a read-only variable is an error even when no
    // source is set.
    if (index != kResult && index != kSelect) ThrowError(kErrorSystemVariable);
    if (source_ == nullptr) return;
    if (index == kResult) {
        source_->SetResult(value);
        return;
    }
    source_->SetSelect(value);
}

void gMemory::SetSystemBool(TVarRef ref, bool value) {
    SetSystemBool(ref.Area, ref.Index, value);
}

// No boolean or string system variable takes a value.
void gMemory::SetSystemBool(int32_t /*area*/, int32_t /*index*/, bool /*value*/) {
    ThrowError(kErrorSystemVariable);
}

void gMemory::SetSystemString(TVarRef ref, std::u16string_view value) {
    SetSystemString(ref.Area, ref.Index, value);
}

void gMemory::SetSystemString(int32_t /*area*/, int32_t /*index*/, std::u16string_view /*value*/) {
    ThrowError(kErrorSystemVariable);
}

// ---- saving ----

void gMemory::SerializeGame(TStateArchive& archive) {
    SerializeArea(archive, 0, u'G');
}

void gMemory::SerializeCommon(TStateArchive& archive) {
    SerializeArea(archive, 1, u'C');
}

// One routine both stores and loads, so the two directions make the same calls in the same order.
// The prefix goes only on the three count keys; the values use plain INT, BOOL and STR in either
// area.
void gMemory::SerializeArea(TStateArchive& archive, int32_t area, char16_t prefix) {
    const auto key = [prefix](std::u16string_view rest) { return prefix + std::u16string(rest); };
    Area& a = areas_[static_cast<size_t>(area)];
    const bool storing = archive.IsStoring();
    TSectionScope scope(archive, u"gMemory");

    // Each loop reads one stored value per turn, so a count larger than the data left ends in the
    // archive's error when the data run out; nothing is allocated from a stored count.
    int count = static_cast<int>(a.Ints.size());
    // After this call a loading run works with the stored count, which may differ from the storage
    // size. Hence the index tests inside the loop: with 10 stored and 8 declared, values 8 and 9
    // are read and dropped.
    archive.SerializeInt(key(u"INT Size"), count);
    for (int i = 0; i < count; ++i) {
        int value = i < static_cast<int>(a.Ints.size()) ? a.Ints[static_cast<size_t>(i)] : 0;
        archive.SerializeInt(u"INT", value);
        if (!storing && i < static_cast<int>(a.Ints.size())) a.Ints[static_cast<size_t>(i)] = value;
    }

    // The flag count is the declared one; the bytes carry whole groups of eight from the storage.
    count = GetSize(area, 1);
    archive.SerializeInt(key(u"BOOL Size"), count);
    const int64_t flags = static_cast<int64_t>(a.Bools.size());
    // Rounds up to whole groups, so 10 flags take 2. The sum is 64-bit because a count near the
    // int32 limit would overflow when 7 is added, and a zero or negative count gives no groups.
    const int64_t bytes = count > 0 ? (int64_t{count} + 7) / 8 : 0;
    for (int64_t g = 0; g < bytes; ++g) {
        std::array<bool, 8> bits{};
        for (int64_t j = 0; j < 8; ++j) {
            const int64_t flag = g * 8 + j;
            // Positions past the storage go out as false, which fills up a group without reading
            // beyond the vector.
            bits[static_cast<size_t>(j)] = flag < flags && a.Bools[static_cast<size_t>(flag)] != 0;
        }
        archive.SerializeBits(u"BOOL", &bits[0], &bits[1], &bits[2], &bits[3], &bits[4], &bits[5], &bits[6],
                              &bits[7]);
        if (storing) continue;
        // Stops at the end of the storage even inside a group, since a stored count may be larger
        // than the present definition allows.
        for (int64_t j = 0; j < 8 && g * 8 + j < flags; ++j)
            a.Bools[static_cast<size_t>(g * 8 + j)] = bits[static_cast<size_t>(j)] ? 1 : 0;
    }

    count = static_cast<int>(a.Strings.size());
    archive.SerializeInt(key(u"STR Size"), count);
    for (int i = 0; i < count; ++i) {
        std::u16string value;
        // Indexed without a range test because count is the storage size when storing; the loading
        // path below needs the test.
        if (storing) value = a.Strings[static_cast<size_t>(i)];
        archive.SerializeString(u"STR", value);
        if (!storing && i < static_cast<int>(a.Strings.size()))
            a.Strings[static_cast<size_t>(i)] = std::move(value);
    }
}

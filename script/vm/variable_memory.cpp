#include "script/vm/variable_memory.h"

#include <algorithm>
#include <memory>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/compiled_data_reader.h"

namespace {

constexpr uint8_t kSignature[8] = {'Q', '8', 'M', 'M', '0', '4', '6', '1'};
constexpr uint8_t kTextEnd = 0x1B;
constexpr int32_t kErrorVariable = 0x1012;
constexpr int32_t kErrorSystemVariable = 0x1005;
// Declared sizes above this are refused: a damaged count must not make the loader allocate
// gigabytes. Real definitions stay far below it.
constexpr int32_t kMaxSize = 1 << 20;

struct SystemVariable {
    const char16_t* name;
    int32_t area;
    int32_t type;
    int32_t count;
    int32_t index;
};

// The engine's own variables; their negative indices are answered by the game-state core.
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

// Reads one list of runs: fill(element, value) is called for each element that fits the storage;
// values past it are read and dropped. readValue reads one value of the run's type.
template <typename Value, typename ReadValue, typename Fill>
bool ReadRuns(TCompiledDataReader& reader, int64_t storage, int64_t stride, ReadValue readValue, Fill fill) {
    int64_t next = 0;
    for (;;) {
        int32_t n = 0;
        if (!reader.ReadS32(n)) return false;
        if (n == 0) return true;
        Value value{};
        if (n > 0) {
            if (!readValue(value)) return false;
            // Only the elements that fit are visited; the run still moves the fill position.
            const int64_t visible = std::clamp<int64_t>((storage - next + stride - 1) / stride, 0, n);
            for (int64_t k = 0; k < visible; ++k) fill(next + k * stride, value);
            next += int64_t{n} * stride;
            continue;
        }
        for (int64_t k = 0; k < -int64_t{n}; ++k) {
            if (!readValue(value)) return false;
            if (next < storage) fill(next, value);
            next += stride;
        }
    }
}

}  // namespace

gMemory::~gMemory() = default;

bool gMemory::LoadDefinition(std::u16string_view path) {
    TFileManager* files = GetFileManager();
    std::unique_ptr<TStream> stream = files ? files->OpenStream(path) : nullptr;
    if (stream == nullptr) return false;
    std::vector<uint8_t> bytes;
    const bool read = ReadWholeStream(*stream, bytes);
    stream.reset();
    if (read && Parse(bytes)) {
        AddSystemVariables();
        Reset();
        return true;
    }
    // A broken definition leaves no half-filled areas behind.
    Clear();
    initial_ = Area{};
    return false;
}

bool gMemory::Parse(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < sizeof kSignature) return false;
    if (!std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) return false;
    TCompiledDataReader reader(bytes);
    reader.Skip(sizeof kSignature);
    if (!reader.SkipPast(kTextEnd)) return false;

    std::array<int32_t, kAreaCount * kTypeCount> nameCounts{};
    for (int32_t area = 0; area < kAreaCount; ++area) {
        for (int32_t type = 0; type < kTypeCount; ++type) {
            const size_t list = static_cast<size_t>(area * kTypeCount + type);
            int32_t size = 0;
            if (!reader.ReadS32(size) || !reader.ReadS32(nameCounts[list])) return false;
            if (size < 0 || size > kMaxSize || nameCounts[list] < 0) return false;
            names_[list].Size = size;
        }
        Area& a = areas_[static_cast<size_t>(area)];
        a.Ints.assign(static_cast<size_t>(GetSize(area, 0)), 0);
        a.Bools.assign(static_cast<size_t>(GetSize(area, 1)) + kBoolSlack, 0);
        a.Strings.assign(static_cast<size_t>(GetSize(area, 2)), std::u16string());
    }

    for (int32_t area = 0; area < kAreaCount; ++area) {
        for (int32_t type = 0; type < kTypeCount; ++type) {
            NameList& list = names_[static_cast<size_t>(area * kTypeCount + type)];
            const int32_t count = nameCounts[static_cast<size_t>(area * kTypeCount + type)];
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

    for (Area& a : areas_) {
        const auto readInt = [&](int32_t& v) { return reader.ReadS32(v); };
        if (!ReadRuns<int32_t>(reader, static_cast<int64_t>(a.Ints.size()), 1, readInt,
                               [&](int64_t i, int32_t v) { a.Ints[static_cast<size_t>(i)] = v; }))
            return false;
        // A boolean run element is a word of 32 flags, flag j taking bit j.
        const int64_t flags = static_cast<int64_t>(a.Bools.size());
        if (!ReadRuns<int32_t>(reader, flags, 32, readInt, [&](int64_t first, int32_t word) {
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
    initial_ = areas_[0];
    return true;
}

void gMemory::AddSystemVariables() {
    for (const SystemVariable& v : kSystemVariables) {
        TVarNameEntry entry{v.name, v.area, v.type, v.count, v.index};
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
    for (NameList& list : names_) list = NameList{};
}

const TVarNameEntry* gMemory::FindEntry(int32_t type, int32_t area, std::u16string_view name) const {
    if (type < 0 || type >= kTypeCount || area < 0 || area >= kAreaCount) return nullptr;
    for (const TVarNameEntry& entry : names_[static_cast<size_t>(area * kTypeCount + type)].Entries) {
        if (entry.Name == name) return &entry;
    }
    return nullptr;
}

int32_t gMemory::GetSize(int32_t area, int32_t type) const {
    if (type < 0 || type >= kTypeCount || area < 0 || area >= kAreaCount) return 0;
    return names_[static_cast<size_t>(area * kTypeCount + type)].Size;
}

void gMemory::CheckIndex(int32_t area, int32_t index, size_t storage) {
    if (index == kNotFound || area < 0 || area >= kAreaCount) ThrowError(kErrorVariable);
    if (index < 0) ThrowError(kErrorSystemVariable);
    if (static_cast<size_t>(index) >= storage) ThrowError(kErrorVariable);
}

int32_t gMemory::GetInt(int32_t area, int32_t index) const {
    CheckIndex(area, index, area >= 0 && area < kAreaCount ? areas_[area].Ints.size() : 0);
    return areas_[area].Ints[index];
}

bool gMemory::GetBool(int32_t area, int32_t index) const {
    CheckIndex(area, index, area >= 0 && area < kAreaCount ? areas_[area].Bools.size() : 0);
    return areas_[area].Bools[index] != 0;
}

const std::u16string& gMemory::GetString(int32_t area, int32_t index) const {
    CheckIndex(area, index, area >= 0 && area < kAreaCount ? areas_[area].Strings.size() : 0);
    return areas_[area].Strings[index];
}

void gMemory::SetInt(int32_t area, int32_t index, int32_t value) {
    CheckIndex(area, index, area >= 0 && area < kAreaCount ? areas_[area].Ints.size() : 0);
    areas_[area].Ints[index] = value;
}

void gMemory::SetBool(int32_t area, int32_t index, bool value) {
    CheckIndex(area, index, area >= 0 && area < kAreaCount ? areas_[area].Bools.size() : 0);
    areas_[area].Bools[index] = value ? 1 : 0;
}

void gMemory::SetString(int32_t area, int32_t index, std::u16string_view value) {
    CheckIndex(area, index, area >= 0 && area < kAreaCount ? areas_[area].Strings.size() : 0);
    areas_[area].Strings[index].assign(value);
}

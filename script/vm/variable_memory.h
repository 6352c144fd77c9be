#pragma once
// gMemory: the script variables in three areas (0 the game area, saved with each slot and reset to
// its initial values for a new game; 1 the common area; 2 never saved), each with integers,
// booleans and strings. The memory definition file ("Q8MM") declares how many of each an area has,
// their names and their initial values.
//
// Definition file (integers 32-bit little-endian, strings as in the compiled script: an int32 count
// of UTF-16 units, negative for empty, then 2 x count scrambled bytes): "Q8MM", "046", "1"; header
// text up to and including a 0x1B byte; for area 0-2 and type integer, boolean, string: int32 Size
// and int32 NameCount; for area and type in the same order NameCount records {int32 Index, string
// Name, int32 Count}; then per area the integer runs, the boolean runs and the string runs, each list
// ended by a count of 0. A run of n > 0 sets the next n elements to the one value that follows; a
// run of n < 0 gives -n values, one per element (booleans: 32-bit words, 32 flags each, bit 0 first).
// Every read is bounded by the file: a file that ends early is refused.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TVarNameEntry {
    std::u16string Name;
    int32_t Area = 0;
    int32_t Type = 0;   // 0 integer, 1 boolean, 2 string
    int32_t Count = 0;  // elements of an array, 0 for a single variable
    int32_t Index = 0;  // first element
};

class gMemory {
  public:
    static constexpr int32_t kAreaCount = 3;
    static constexpr int32_t kTypeCount = 3;
    static constexpr int32_t kNotFound = -99999;
    // Boolean storage holds this many flags beyond the declared size.
    static constexpr int32_t kBoolSlack = 8;

    gMemory() = default;
    virtual ~gMemory();
    gMemory(const gMemory&) = delete;
    gMemory& operator=(const gMemory&) = delete;

    // Reads the definition through the file manager. True when the whole file was read; the memory
    // then holds the declared areas, names (with the system variables appended) and initial values,
    // and area 0 is at its initial values. False (memory emptied) for a missing file, a wrong
    // signature or a file that ends early.
    virtual bool LoadDefinition(std::u16string_view path);
    // Area 0 back to its initial values; areas 1 and 2 stay.
    virtual void Reset();
    // Empties the values of all areas and every name list (the initial values stay).
    virtual void Clear();

    // The first entry of that type, area and name (compared exactly), or null.
    const TVarNameEntry* FindEntry(int32_t type, int32_t area, std::u16string_view name) const;
    // Declared count of the area's variables of the type.
    int32_t GetSize(int32_t area, int32_t type) const;

    // Plain stored elements (index 0 upward). An area outside 0-2 or an index outside the storage
    // raises TError 0x1012; system variables (negative indices) are answered by the game-state core
    // and raise TError 0x1005 here.
    int32_t GetInt(int32_t area, int32_t index) const;
    bool GetBool(int32_t area, int32_t index) const;
    const std::u16string& GetString(int32_t area, int32_t index) const;
    void SetInt(int32_t area, int32_t index, int32_t value);
    void SetBool(int32_t area, int32_t index, bool value);
    void SetString(int32_t area, int32_t index, std::u16string_view value);

  private:
    struct NameList {
        int32_t Size = 0;
        std::vector<TVarNameEntry> Entries;
    };
    struct Area {
        std::vector<int32_t> Ints;
        std::vector<uint8_t> Bools;
        std::vector<std::u16string> Strings;
    };

    bool Parse(const std::vector<uint8_t>& bytes);
    void AddSystemVariables();
    // Checks area and index for an element access and raises as the accessors say.
    static void CheckIndex(int32_t area, int32_t index, size_t storage);

    std::array<NameList, kAreaCount * kTypeCount> names_;
    std::array<Area, kAreaCount> areas_;
    Area initial_;
};

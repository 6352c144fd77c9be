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

class TStateArchive;

struct TVarNameEntry {
    std::u16string Name;
    int32_t Area = 0;
    int32_t Type = 0;   // 0 integer, 1 boolean, 2 string
    int32_t Count = 0;  // elements of an array, 0 for a single variable
    int32_t Index = 0;  // first element
};

// A variable found by name: area 0-2 and index, or (-1, -99999) for a name nobody declared.
struct TVarRef {
    int32_t Area = -1;
    int32_t Index = -99999;

    // Element n of an array. The sum saturates at the int32 limits, so a wild subscript lands on an
    // index that is refused instead of wrapping around onto another variable.
    TVarRef Offset(int32_t n) const;
};

// Where the system variables (negative indices) get their values: the engine's game-state core,
// document manager, input and sound. The memory itself decodes the indices; a source only answers.
class TSystemVariableSource {
  public:
    virtual ~TSystemVariableSource() = default;
    virtual int32_t Result() = 0;
    virtual void SetResult(int32_t value) = 0;
    virtual int32_t Select() = 0;
    virtual void SetSelect(int32_t value) = 0;
    // The next raw output of the engine's Mersenne Twister.
    virtual uint32_t NextRandom() = 0;
    virtual uint32_t ClockMs() = 0;
    virtual uint32_t PadState() = 0;
    virtual int32_t MouseX() = 0;
    virtual int32_t MouseY() = 0;
    virtual int32_t ThreadCount() = 0;
    virtual bool ThreadExists(int32_t slot) = 0;
    virtual int32_t PenX() = 0;
    virtual int32_t PenY() = 0;
    virtual int32_t FontSize() = 0;
    virtual int32_t FrameNo() = 0;
    virtual bool MenuComplete() = 0;
    // Element k of $IMGDISP: whether image id k of the image-shown list was shown.
    virtual bool ImageShown(int32_t id) = 0;
    virtual bool SePlaying(int32_t channel) = 0;
    virtual bool VoicePlaying() = 0;
    virtual bool BgmPlaying() = 0;
    virtual std::u16string ScriptName() = 0;
    virtual std::u16string SeName(int32_t channel) = 0;
    virtual std::u16string VoiceName() = 0;
    virtual std::u16string BgmName() = 0;
};

class gMemory {
  public:
    static constexpr int32_t kAreaCount = 3;
    static constexpr int32_t kTypeCount = 3;
    static constexpr int32_t kNotFound = -99999;
    // Boolean storage holds this many flags beyond the declared size.
    static constexpr int32_t kBoolSlack = 8;

    gMemory() = default;
    gMemory(const gMemory&) = delete;
    gMemory& operator=(const gMemory&) = delete;

    // ---- values ----
    // By name: the lowest area that declares the name, element Index + subscript. An undeclared name
    // reads 0, false or the empty string and ignores writes; a declared one raises like the
    // (area, index) forms.
    //
    // By (area, index): index -99999 raises TError 0x1012; a negative index is a system variable
    // (the area is then ignored); otherwise an area outside 0-2 or an index outside the storage
    // (integers and strings: Size; booleans: Size + 8) raises TError 0x1012.
    virtual int32_t GetInt(std::u16string_view name, int32_t subscript);
    virtual int32_t GetInt(TVarRef ref);
    virtual int32_t GetInt(int32_t area, int32_t index);
    virtual bool GetBool(std::u16string_view name, int32_t subscript);
    virtual bool GetBool(TVarRef ref);
    virtual bool GetBool(int32_t area, int32_t index);
    // References stay valid until the next string read or write of the memory.
    virtual const std::u16string& GetString(std::u16string_view name, int32_t subscript);
    virtual const std::u16string& GetString(TVarRef ref);
    virtual const std::u16string& GetString(int32_t area, int32_t index);
    virtual void SetInt(std::u16string_view name, int32_t value);
    virtual void SetInt(std::u16string_view name, int32_t subscript, int32_t value);
    virtual void SetInt(TVarRef ref, int32_t value);
    virtual void SetInt(int32_t area, int32_t index, int32_t value);
    virtual void SetBool(std::u16string_view name, bool value);
    virtual void SetBool(std::u16string_view name, int32_t subscript, bool value);
    virtual void SetBool(TVarRef ref, bool value);
    virtual void SetBool(int32_t area, int32_t index, bool value);
    virtual void SetString(std::u16string_view name, std::u16string_view value);
    virtual void SetString(std::u16string_view name, int32_t subscript, std::u16string_view value);
    virtual void SetString(TVarRef ref, std::u16string_view value);
    virtual void SetString(int32_t area, int32_t index, std::u16string_view value);

    // ---- system variables ----
    // Decoded by index alone. An index that is no readable system variable of the type, and every
    // write but $RESULT and $SELECT, raise TError 0x1005. Without a source the readable ones read
    // 0, false or empty and $RESULT and $SELECT ignore writes.
    virtual int32_t GetSystemInt(TVarRef ref);
    virtual int32_t GetSystemInt(int32_t area, int32_t index);
    virtual bool GetSystemBool(TVarRef ref);
    virtual bool GetSystemBool(int32_t area, int32_t index);
    virtual const std::u16string& GetSystemString(TVarRef ref);
    virtual const std::u16string& GetSystemString(int32_t area, int32_t index);
    virtual void SetSystemInt(TVarRef ref, int32_t value);
    virtual void SetSystemInt(int32_t area, int32_t index, int32_t value);
    virtual void SetSystemBool(TVarRef ref, bool value);
    virtual void SetSystemBool(int32_t area, int32_t index, bool value);
    virtual void SetSystemString(TVarRef ref, std::u16string_view value);
    virtual void SetSystemString(int32_t area, int32_t index, std::u16string_view value);

    // ---- names ----
    // Any type (integer, boolean, string in turn), each over areas 0, 1, 2; first hit or null.
    virtual const TVarNameEntry* FindEntry(std::u16string_view name) const;
    // Areas 0, 1, 2 in turn.
    virtual const TVarNameEntry* FindEntry(int32_t type, std::u16string_view name) const;
    // The first entry of that type, area and name (compared exactly), or null.
    virtual const TVarNameEntry* FindEntry(int32_t type, int32_t area, std::u16string_view name) const;
    // The entry's first index, or -99999.
    virtual int32_t IntIndex(int32_t area, std::u16string_view name) const;
    virtual int32_t BoolIndex(int32_t area, std::u16string_view name) const;
    virtual int32_t StringIndex(int32_t area, std::u16string_view name) const;
    // The lowest area that declares the name, or (-1, -99999).
    virtual TVarRef FindInt(std::u16string_view name) const;
    virtual TVarRef FindBool(std::u16string_view name) const;
    virtual TVarRef FindString(std::u16string_view name) const;

    // ---- lifecycle ----
    // Reads the definition through the file manager. True when the whole file was read; the memory
    // then holds the declared areas, names (with the system variables appended) and initial values,
    // and area 0 is at its initial values. False (memory emptied) for a missing file, a wrong
    // signature or a file that ends early.
    virtual bool LoadDefinition(std::u16string_view path);
    // Area 0 back to its initial values; areas 1 and 2 stay.
    virtual void Reset();
    // Empties the values of all areas and every name list (the initial values stay).
    virtual void Clear();
    // Section "gMemory" with area 0 ("GINT Size", "GBOOL Size", "GSTR Size") or area 1 ("CINT
    // Size" ...). Loading never resizes: stored values beyond the storage are read and dropped,
    // elements beyond the stored counts keep their values. Damaged data fail through the archive.
    virtual void SerializeGame(TStateArchive& archive);
    virtual void SerializeCommon(TStateArchive& archive);
    virtual ~gMemory();

    // Declared count of the area's variables of the type.
    int32_t GetSize(int32_t area, int32_t type) const;
    // The storage of an ordinary integer (area 0-2, index 0 to below the area's Size), or null for
    // every other (area, index): system variables and faults, which the checked forms above decide.
    // The interpreter's hot path reads and writes through it instead of the checked virtual forms;
    // the pointer is good until the definition is loaded again or the memory cleared.
    int32_t* IntSlot(int32_t area, int32_t index) {
        if (static_cast<uint32_t>(area) >= kAreaCount) return nullptr;
        std::vector<int32_t>& ints = areas_[static_cast<size_t>(area)].Ints;
        if (static_cast<uint32_t>(index) >= ints.size()) return nullptr;
        return ints.data() + index;
    }
    // The engine state behind the system variables (not owned; null: none).
    void SetSystemSource(TSystemVariableSource* source) { source_ = source; }
    TSystemVariableSource* GetSystemSource() const { return source_; }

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
    TVarRef FindOfType(int32_t type, std::u16string_view name) const;
    int32_t IndexOf(int32_t type, int32_t area, std::u16string_view name) const;
    // The element's slot in the area's values, or TError 0x1012 for an area outside 0-2 or an index
    // outside the storage.
    template <typename Values>
    size_t CheckedSlot(int32_t area, int32_t index, Values Area::*values) const;
    void SerializeArea(TStateArchive& archive, int32_t area, char16_t prefix);

    std::array<NameList, kAreaCount * kTypeCount> names_;
    std::array<Area, kAreaCount> areas_;
    Area initial_;
    TSystemVariableSource* source_ = nullptr;
    // What the string reads of undeclared names and of system variables hand out.
    std::u16string empty_;
    std::u16string systemString_;
};

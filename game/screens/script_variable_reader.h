#pragma once
// Reads a game window's figures from the script's variables by name. A window reads a fixed list of
// variables in order and stops at the first one the script did not declare: what it read before
// keeps its new value, the rest keep their old ones. An element outside the variable memory's
// storage stops the reading the same way instead of raising out of the window's frame.

#include <cstdint>
#include <string>
#include <string_view>

class gMemory;

class ScriptVariableReader {
  public:
    // The memory given, or the engine core's when null (none: nothing is read).
    explicit ScriptVariableReader(gMemory* memory);

    // Element `subscript` of the integer variable into `value`; false (value untouched, and every
    // later read refused) when the name is not declared or the element is outside the storage.
    bool ReadInt(std::u16string_view name, int32_t subscript, int32_t& value);
    bool ReadInt(std::u16string_view name, int32_t& value) { return ReadInt(name, 0, value); }
    bool ReadBool(std::u16string_view name, bool& value);
    // The reading is still going: no read has failed yet.
    bool IsGood() const { return good_; }

  private:
    gMemory* memory_ = nullptr;
    bool good_ = true;
};

// Writes element `subscript` of an integer variable; false when the name is not declared or the
// element lies outside the storage (nothing written).
bool WriteScriptInt(gMemory* memory, std::u16string_view name, int32_t subscript, int32_t value);

// The memory given, or the engine core's (null without one).
gMemory* ScriptMemoryOr(gMemory* memory);

// Element `element` of a string variable (in the memory given, or the engine core's); empty when
// there is no memory or the script has no such variable or element, so a script written without a
// screen's texts still gets its screen.
std::u16string ReadScriptString(gMemory* memory, std::u16string_view name, int32_t element);

/*
 * Looks up script variables by name and copies single elements in or out, turning an undeclared
 * name, a bad element or an absent memory into false or empty text. The reader object picks its
 * memory once, when constructed, and remembers its first failure; the write and string functions
 * pick it on each call and remember nothing.
 */
#include "game/screens/script_variable_reader.h"

#include "foundation/core/exceptions.h"
#include "script/engine/engine_core.h"
#include "script/vm/variable_memory.h"

gMemory* ScriptMemoryOr(gMemory* memory) {
    if (memory) return memory;
    TEngineCore* core = GetEngineCore();
    return core ? core->GetMemory() : nullptr;
}

ScriptVariableReader::ScriptVariableReader(gMemory* memory) : memory_(ScriptMemoryOr(memory)) {
    good_ = memory_ != nullptr;
}

bool ScriptVariableReader::ReadInt(std::u16string_view name, int32_t subscript, int32_t& value) {
    if (!good_) return false;
    const TVarRef ref = memory_->FindInt(name);
    // A negative element would reach the system variables below index 0.
    if (ref.Area < 0 || subscript < 0) return good_ = false;
    try {
        // If GetInt throws, the assignment never happens, so the caller's variable keeps its old
        // value.
        value = memory_->GetInt(ref.Offset(subscript));
    } catch (const TError&) {
        return good_ = false;
    }
    return true;
}

bool ScriptVariableReader::ReadBool(std::u16string_view name, bool& value) {
    if (!good_) return false;
    const TVarRef ref = memory_->FindBool(name);
    if (ref.Area < 0) return good_ = false;
    try {
        value = memory_->GetBool(ref);
    } catch (const TError&) {
        return good_ = false;
    }
    return true;
}

bool WriteScriptInt(gMemory* memory, std::u16string_view name, int32_t subscript, int32_t value) {
    memory = ScriptMemoryOr(memory);
    if (!memory) return false;
    // A negative Area marks an undeclared name. The test comes before Offset, so no element is
    // computed from a reference that leads nowhere.
    const TVarRef ref = memory->FindInt(name);
    if (ref.Area < 0 || subscript < 0) return false;
    try {
        memory->SetInt(ref.Offset(subscript), value);
    } catch (const TError&) {
        return false;
    }
    return true;
}

std::u16string ReadScriptString(gMemory* memory, std::u16string_view name, int32_t element) {
    memory = ScriptMemoryOr(memory);
    if (!memory) return {};
    try {
        return memory->GetString(name, element);
    } catch (const TError&) {
        return {};
    }
}

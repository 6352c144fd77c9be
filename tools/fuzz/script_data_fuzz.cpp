// libFuzzer harness for the compiled-data loaders of the script machine. The first byte chooses what
// the rest feeds:
//   0: a compiled script ("Q8CD") through TScriptFile::Load; a file that loads is asked for labels
//      and return points (in and out of range) and its code is read to the end through a cursor;
//   1: a memory definition ("Q8MM") through gMemory::LoadDefinition; a definition that loads is read
//      and written element by element around its declared sizes;
//   2: a saved value stack (section "ValueStack") through ValueStack::Serialize; the loaded values
//      are read and saved again.
// The bytes reach the loaders through a file manager whose every stream is a memory stream over
// them, so nothing touches a disk. Engine errors (TError) are the loaders' way to refuse bad data and
// are expected; anything else (a crash, a sanitizer report, another exception) is a finding.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "script/vm/script_bank.h"
#include "script/vm/script_value.h"
#include "script/vm/variable_memory.h"

namespace {

// Answers every name with the current input.
class InputFileManager : public TFileManager {
  public:
    std::unique_ptr<TStream> OpenStream(std::u16string_view) override {
        return std::make_unique<TMemoryStream>(data_, static_cast<uint32_t>(size_));
    }
    void SetInput(const uint8_t* data, size_t size) {
        data_ = data;
        size_ = size;
    }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

InputFileManager& Files() {
    static InputFileManager* files = new InputFileManager();
    return *files;
}

void FuzzScript() {
    TScriptFile file;
    if (!file.Load(u"data\\main.q8")) {
        // A refused file keeps no code and no tables.
        if (file.GetCode() || file.GetLabelCount() || file.GetReturnPointCount()) __builtin_trap();
        return;
    }
    for (const char16_t* label : {u"START", u"", u"main", u"\u7B2C\u4E00\u8A71"}) file.FindLabel(label);
    const int32_t count = static_cast<int32_t>(file.GetReturnPointCount());
    for (int32_t id : {-1, 0, count - 1, count, INT32_MAX, INT32_MIN}) {
        const int32_t position = file.ReturnPoint(id);
        if ((id < 0 || id >= count) && position != -1) __builtin_trap();
    }
    TScriptCursor cursor;
    cursor.Attach(&file);
    TMemoryStream& code = cursor.GetStream();
    uint8_t byte = 0;
    while (code.Read(&byte, 1) == 1) {
    }
    if (code.Tell() != file.GetCode()->Size()) __builtin_trap();
}

void FuzzMemoryDefinition() {
    gMemory memory;
    if (!memory.LoadDefinition(u"data\\main.q8m")) return;
    for (int32_t area = -1; area <= gMemory::kAreaCount; ++area) {
        for (int32_t index : {-10001, -1, 0, 1, 7, 64, 100000}) {
            try {
                memory.SetInt(area, index, memory.GetInt(area, index) + 1);
            } catch (const TError&) {
            }
            try {
                memory.SetBool(area, index, !memory.GetBool(area, index));
            } catch (const TError&) {
            }
            try {
                memory.SetString(area, index, memory.GetString(area, index) + u"x");
            } catch (const TError&) {
            }
        }
    }
    memory.Reset();
}

void FuzzValueStack(const uint8_t* data, size_t size) {
    // An empty memory: loaded variables exist, and every access to one is refused with TError.
    static gMemory memory;
    TMemoryStream input(data, static_cast<uint32_t>(size));
    ValueStack stack(&memory);
    try {
        TStateArchive in(&input, false, false);
        stack.Serialize(in);
    } catch (const TError&) {
    }
    if (stack.ReservedSlots() > size + stack.Size()) __builtin_trap();  // no slots beyond the data
    for (size_t depth = 0; depth < stack.Size(); ++depth) {
        TScriptValue* value = stack.Peek(depth);
        try {
            value->Type() == TScriptValue::kTypeString ? (void)value->GetString() : (void)value->GetInt();
        } catch (const TError&) {
        }
    }
    TMemoryStream output;
    TStateArchive out(&output, true, false);
    stack.Serialize(out);
    while (!stack.Empty()) stack.Pop();
    if (stack.TakeUnderflow()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    Files().SetInput(data + 1, size - 1);
    switch (selector % 3) {
        case 0:
            FuzzScript();
            break;
        case 1:
            FuzzMemoryDefinition();
            break;
        default:
            FuzzValueStack(data + 1, size - 1);
            break;
    }
    return 0;
}

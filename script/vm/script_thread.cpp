#include "script/vm/script_thread.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "foundation/core/byte_order.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/vm/fused_code.h"
#include "script/vm/instruction_scan.h"
#include "script/vm/script_bank.h"
#include "script/vm/variable_memory.h"

namespace {

using script_int::Add;
using script_int::Divisible;
using script_int::Mul;
using script_int::Sub;

constexpr uint8_t kOpReturnPoint = 0x14;
// Spare operands kept per kind: enough for the deepest expression a script evaluates.
constexpr size_t kSpareLimit = 64;

// A scrambled string operand: an int32 unit count (none or negative: empty, no bytes), then the
// UTF-16LE bytes, stored byte i = plain byte i + i + byte length. False when the code ends early.
bool ReadCodeString(const uint8_t* data, uint32_t size, uint32_t& pos, std::u16string& text) {
    text.clear();
    if (size - pos < 4) return false;
    const int32_t count = LoadLeS32(data + pos);
    pos += 4;
    if (count <= 0) return true;
    const uint64_t length = uint64_t{2} * static_cast<uint32_t>(count);
    if (length > size - pos) return false;
    const uint32_t byteLength = static_cast<uint32_t>(length);
    text.resize(static_cast<size_t>(count));
    for (uint32_t i = 0; i < byteLength; i += 2) {
        const uint8_t low = static_cast<uint8_t>(data[pos + i] - i - byteLength);
        const uint8_t high = static_cast<uint8_t>(data[pos + i + 1] - (i + 1) - byteLength);
        text[i / 2] = static_cast<char16_t>(low | (high << 8));
    }
    pos += byteLength;
    return true;
}

// The instructions of the general path that may move the cursor backwards: calls, returns and the
// label and file jumps.
constexpr bool MovesCursor(uint8_t opcode) {
    return opcode == 0x0A || opcode == 0x0E || opcode == 0x10 || opcode == 0x11 || opcode == 0x15 ||
           opcode == 0x16;
}

// A jump: -1, any other negative position and positions past the code are the end.
inline uint32_t JumpTarget(int32_t target, uint32_t size) {
    return target < 0 || static_cast<uint32_t>(target) > size ? size : static_cast<uint32_t>(target);
}

// The base of a command's arguments: the integer constant 0 that only instruction 0x06 pushes, told
// apart from every other value by its kind. Saved and restored it comes back as a plain constant.
class TFrameMarker final : public TIntConstant {
  public:
    TFrameMarker() : TIntConstant(0) {}
};

std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Command 0xE000: up to three integer arguments become the record of the host's script hook; with
// none or more than three the record stays zero. The hook's answer is the game's business.
void GameRequest(Thread& thread) {
    int32_t record[3] = {0, 0, 0};
    const int32_t argc = thread.ArgCount();
    if (argc >= 1 && argc <= 3) {
        for (int32_t i = argc - 1; i >= 0; --i) record[i] = thread.PopIntArg();
    }
    if (TScriptHost* host = thread.Host()) host->CallHook(99, 3, record);
}

}  // namespace

// ---- TCommandTable ----

struct TCommandTable::Impl {
    std::unordered_map<uint32_t, TCommandHandler> handlers;
};

TCommandTable::TCommandTable() : impl_(std::make_unique<Impl>()) {
    Set(Thread::kCommandGameRequest, &GameRequest);
}

TCommandTable::~TCommandTable() = default;

void TCommandTable::Set(uint32_t code, TCommandHandler handler) {
    if (handler == nullptr) {
        impl_->handlers.erase(code);
        return;
    }
    impl_->handlers[code] = handler;
}

TCommandHandler TCommandTable::Find(uint32_t code) const {
    const auto it = impl_->handlers.find(code);
    return it == impl_->handlers.end() ? nullptr : it->second;
}

// ---- Thread ----

// The code the interpreter reads, held in locals while it runs: the cursor's stream is only told
// the position when the thread leaves Execute or hands control to something that may look at it.
struct Thread::CodeView {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t pos = 0;

    // False without a cursor.
    bool Load(TScriptCursor* cursor) {
        if (cursor == nullptr) {
            data = nullptr;
            size = pos = 0;
            return false;
        }
        TMemoryStream& stream = cursor->GetStream();
        data = stream.GetBuffer();
        size = data ? stream.Size() : 0;
        pos = std::min(stream.Tell(), size);
        return true;
    }
    void Store(TScriptCursor* cursor) const {
        if (cursor) cursor->GetStream().Seek(static_cast<int32_t>(pos), kSeekBegin);
    }
    bool ReadInt(int32_t& value) {
        if (size - pos < 4) return false;
        value = LoadLeS32(data + pos);
        pos += 4;
        return true;
    }
    void Jump(int32_t target) { pos = JumpTarget(target, size); }
};

Thread::Thread(ScriptBank* bank, gMemory* memory, TScriptHost* host, const TCommandTable* commands)
    : bank_(bank), memory_(memory), host_(host), commands_(commands), stack_(memory) {}

Thread::~Thread() {
    ReplaceCode(nullptr);
}

void Thread::ReplaceCode(std::unique_ptr<TScriptCursor> cursor) {
    std::unique_ptr<TScriptCursor> old = std::exchange(code_, std::move(cursor));
    if (old == nullptr) return;
    if (bank_) bank_->Release(std::move(old));
}

bool Thread::Start(int32_t no, std::u16string_view name, std::u16string_view label, int32_t type) {
    if (bank_ == nullptr) return false;
    std::unique_ptr<TScriptCursor> cursor = bank_->Open(name);
    if (cursor == nullptr) return false;
    ReplaceCode(std::move(cursor));
    GotoLabel(label);
    no_ = no;
    type_ = type;
    finished_ = false;
    stack_.PushValue(NewInt(-1));
    stack_.PushValue(NewInt(-1));
    return true;
}

bool Thread::Run() {
    if (skip_) {
        skip_ = false;
        return true;
    }
    if (Execute()) return true;
    finished_ = true;
    return false;
}

bool Thread::Seek(int32_t position) {
    if (code_ == nullptr) return false;
    TMemoryStream& stream = code_->GetStream();
    const uint32_t size = stream.GetBuffer() ? stream.Size() : 0;
    if (position < 0 || static_cast<uint32_t>(position) >= size) {
        stream.Seek(static_cast<int32_t>(size), kSeekBegin);
        return false;
    }
    stream.Seek(position, kSeekBegin);
    return true;
}

bool Thread::GotoLabel(std::u16string_view name) {
    if (code_ == nullptr) return false;
    if (name.empty()) {
        Seek(0);
        return true;
    }
    const TScriptFile* file = code_->GetFile();
    const int32_t position = file ? file->FindLabel(name) : -1;
    if (position == -1) return false;
    Seek(position);
    return true;
}

bool Thread::ReturnTo(int32_t position, int32_t id) {
    if (code_ == nullptr) return false;
    Seek(position);
    CodeView view;
    view.Load(code_.get());
    if (view.pos < view.size && view.data[view.pos] == kOpReturnPoint && view.size - view.pos >= 5 &&
        LoadLeS32(view.data + view.pos + 1) == id) {
        view.pos += 5;
        view.Store(code_.get());
        return true;
    }
    const TScriptFile* file = code_->GetFile();
    return Seek(file ? file->ReturnPoint(id) : -1);
}

bool Thread::SwitchScript(std::u16string_view name) {
    if (bank_ == nullptr) return false;
    std::unique_ptr<TScriptCursor> cursor = bank_->Open(name);
    if (cursor == nullptr) return false;
    ReplaceCode(std::move(cursor));
    return true;
}

std::u16string Thread::ScriptName() const {
    if (code_ == nullptr || code_->GetFile() == nullptr) return {};
    return code_->GetFile()->GetName();
}

int32_t Thread::Position() const {
    if (code_ == nullptr) return -1;
    return static_cast<int32_t>(code_->GetPosition());
}

// ---- operands ----

void Thread::Warn(int32_t code, std::u16string_view text) {
    if (host_) host_->Warning(code, text);
}

void Thread::WarnHere(int32_t code, int64_t at) {
    Warn(code, ScriptName() + u" : " + Decimal(at < 0 ? Position() : at));
}

std::unique_ptr<TScriptValue> Thread::NewInt(int32_t value) {
    if (spareInts_.empty()) return std::make_unique<TIntConstant>(value);
    // The spare's storage takes a new constant; nothing else refers to the old one.
    TIntConstant* spare = spareInts_.back().release();
    spareInts_.pop_back();
    std::destroy_at(spare);
    return std::unique_ptr<TScriptValue>(std::construct_at(spare, value));
}

void Thread::Recycle(std::unique_ptr<TScriptValue> value) {
    if (value == nullptr) return;
    // Exact kinds only, told apart by the identity of their type information: a kind that cannot be
    // recognised that way is simply not reused.
    const TScriptValue& object = *value;
    const std::type_info* kind = &typeid(object);
    if (kind == &typeid(TIntConstant)) {
        if (spareInts_.size() < kSpareLimit) {
            spareInts_.emplace_back(static_cast<TIntConstant*>(value.release()));
        }
        return;
    }
    if (kind == &typeid(TIntVariable) && spareIntVariables_.size() < kSpareLimit) {
        spareIntVariables_.emplace_back(static_cast<TIntVariable*>(value.release()));
    }
}

void Thread::PushResult(int32_t value) {
    stack_.PushValue(NewInt(value));
}

void Thread::PushVariableOperand(int32_t area, int32_t type, int32_t index) {
    if (type != TScriptValue::kTypeInt || spareIntVariables_.empty()) {
        stack_.PushVariable(area, type, index);
        return;
    }
    TIntVariable* spare = spareIntVariables_.back().release();
    spareIntVariables_.pop_back();
    std::destroy_at(spare);
    stack_.PushValue(std::unique_ptr<TScriptValue>(std::construct_at(spare, memory_, area, index)));
}

std::unique_ptr<TScriptValue> Thread::PopOperand(int64_t at) {
    const TScriptValue* top = stack_.Top();
    if (top == nullptr || IsFrameMarker(top)) {
        WarnHere(kWarningStackUnderflow, at);
        return NewInt(0);
    }
    return stack_.Pop();
}

int32_t Thread::PopOperandInt(int64_t at) {
    TScriptValue* top = stack_.Top();
    if (top == nullptr || IsFrameMarker(top)) {
        WarnHere(kWarningStackUnderflow, at);
        return 0;
    }
    const int32_t value = top->GetInt();
    Recycle(stack_.Pop());
    return value;
}

void Thread::DropOperand(int64_t at) {
    const TScriptValue* top = stack_.Top();
    if (top == nullptr || IsFrameMarker(top)) {
        WarnHere(kWarningStackUnderflow, at);
        return;
    }
    Recycle(stack_.Pop());
}

// ---- command frame ----

bool Thread::IsFrameMarker(const TScriptValue* value) {
    return value != nullptr && typeid(*value) == typeid(TFrameMarker);
}

void Thread::OpenFrame() {
    // Every 0x06 pushes a marker of its own: a frame opened inside another is cleaned by its own
    // 0x05 down to its own marker, and the outer frame's marker stays for the outer 0x05.
    std::unique_ptr<TIntConstant> marker;
    if (spareMarkers_.empty()) {
        marker = std::make_unique<TFrameMarker>();
    } else {
        marker = std::move(spareMarkers_.back());
        spareMarkers_.pop_back();
    }
    stack_.PushValue(std::move(marker));
    frameOpen_ = true;
    stackPos_ = static_cast<int32_t>(stack_.Size());
}

void Thread::CloseFrame() {
    while (!stack_.Empty()) {
        std::unique_ptr<TScriptValue> value = stack_.Pop();
        if (IsFrameMarker(value.get())) {
            if (spareMarkers_.size() < kSpareLimit) {
                spareMarkers_.emplace_back(static_cast<TIntConstant*>(value.release()));
            }
            break;
        }
        Recycle(std::move(value));
    }
    frameOpen_ = false;
}

size_t Thread::ArgBase() const {
    const size_t size = stack_.Size();
    if (frameOpen_) return std::min(static_cast<size_t>(std::max(stackPos_, 0)), size);
    if (dispatching_) return dispatchBase_;
    return 0;
}

int32_t Thread::ArgCount() const {
    const size_t size = stack_.Size();
    const size_t base = ArgBase();
    if (size <= base || IsFrameMarker(stack_.Top())) return 0;
    return static_cast<int32_t>(size - base);
}

int32_t Thread::PopIntArg(int32_t fallback) {
    if (ArgCount() == 0) return fallback;
    const int32_t value = stack_.Top()->GetInt();
    Recycle(stack_.Pop());
    return value;
}

std::u16string Thread::PopStringArg(std::u16string_view fallback) {
    if (ArgCount() == 0) return std::u16string(fallback);
    std::u16string text = stack_.Top()->GetString();
    Recycle(stack_.Pop());
    return text;
}

TScriptValue* Thread::PeekArg() {
    return ArgCount() == 0 ? nullptr : stack_.Top();
}

void Thread::RunCommand(uint32_t code) {
    const size_t size = stack_.Size();
    // Without an open frame (a thread restored between 0x06 and 0x05 holds only a copy of the
    // marker) the saved StackPos still gives the arguments' base.
    const size_t base = frameOpen_ ? ArgBase() : std::min(static_cast<size_t>(std::max(stackPos_, 0)), size);
    argc_ = static_cast<int32_t>(size - base);
    const TCommandHandler handler = commands_ ? commands_->Find(code) : nullptr;
    if (handler) {
        dispatching_ = true;
        dispatchBase_ = base;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{dispatching_};
        handler(*this);
    }
    CloseFrame();
}

void Thread::DispatchCommand() {
    CodeView view;
    if (!view.Load(code_.get())) return;
    int32_t code = 0;
    if (!view.ReadInt(code)) {
        view.pos = view.size;
        view.Store(code_.get());
        return;
    }
    view.Store(code_.get());
    RunCommand(static_cast<uint32_t>(code));
}

// ---- the interpreter ----

// Integer operands the interpreter pushed but has not yet made into stack values. Arithmetic,
// comparisons, jumps and assignments on integer constants and integer variables work on these
// without allocating; they logically sit above every value of the stack and become stack values
// (new constants, variable references) the moment anything else may look at the stack.
struct Thread::PendingOperand {
    int32_t value;  // a constant's value
    int32_t area;   // a variable's area, or -1 for a constant
    int32_t index;
};

void Thread::FlushPending(const PendingOperand* entries, int count) {
    for (int i = 0; i < count; ++i) {
        const PendingOperand& entry = entries[i];
        if (entry.area < 0) {
            PushResult(entry.value);
        } else {
            PushVariableOperand(entry.area, TScriptValue::kTypeInt, entry.index);
        }
    }
}

const TFusedCode* Thread::FusedCodeFor(const uint8_t* data, uint32_t size) const {
    if (memory_ == nullptr || code_ == nullptr || code_->GetFile() == nullptr) return nullptr;
    const TFusedCode* fused = code_->GetFile()->GetFusedCode();
    return fused != nullptr && fused->Covers(data, size) ? fused : nullptr;
}

void Thread::StorePosition(uint32_t position) {
    if (code_) code_->GetStream().Seek(static_cast<int32_t>(position), kSeekBegin);
}

bool Thread::Execute() {
    // The hot state lives in this frame's own locals (nothing takes their address), so the compiler
    // keeps it in registers: the code, the position, and the pending operands.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t pos = 0;
    {
        CodeView loaded;
        if (!loaded.Load(code_.get())) return false;
        data = loaded.data;
        size = loaded.size;
        pos = loaded.pos;
    }
    // The statements of the code as single steps (see fused_code.h); null runs the bytes alone.
    const TFusedCode* fused = FusedCodeFor(data, size);
    const TFusedStep* step = nullptr;
    PendingOperand entries[kPendingCapacity];
    int count = 0;
    // True while the position lives in pos; false while the cursor holds it (around work that may
    // move the cursor itself). Every way out hands the position to the cursor and the pending
    // operands to the stack.
    bool live = true;
    // Jumps, calls and returns left before the step ends (0: no limit, as the engine runs).
    uint32_t jumpsLeft = jumpLimit_;
#define TESSALY_FLUSH()                                  \
    do {                                                 \
        const int flushed = count;                       \
        count = 0;                                       \
        if (flushed > 0) FlushPending(entries, flushed); \
    } while (false)
#define TESSALY_LEAVE(result)         \
    do {                              \
        if (live) StorePosition(pos); \
        TESSALY_FLUSH();              \
        return result;                \
    } while (false)
#define TESSALY_END_OF_CODE() \
    do {                      \
        pos = size;           \
        TESSALY_LEAVE(false); \
    } while (false)
#define TESSALY_READ_INT(out)                      \
    do {                                           \
        if (size - pos < 4) TESSALY_END_OF_CODE(); \
        out = LoadLeS32(data + pos);               \
        pos += 4;                                  \
    } while (false)
#define TESSALY_READ_STRING(out)                                         \
    do {                                                                 \
        uint32_t at = pos;                                               \
        if (!ReadCodeString(data, size, at, out)) TESSALY_END_OF_CODE(); \
        pos = at;                                                        \
    } while (false)
#define TESSALY_HAND_OVER() \
    do {                    \
        StorePosition(pos); \
        live = false;       \
    } while (false)
#define TESSALY_TAKE_BACK()               \
    do {                                  \
        CodeView loaded;                  \
        live = loaded.Load(code_.get());  \
        data = loaded.data;               \
        size = loaded.size;               \
        pos = loaded.pos;                 \
        fused = FusedCodeFor(data, size); \
        if (!live) TESSALY_LEAVE(false);  \
    } while (false)
#define TESSALY_COUNT_JUMP()                                         \
    do {                                                             \
        if (jumpsLeft != 0 && --jumpsLeft == 0) TESSALY_LEAVE(true); \
    } while (false)
#define TESSALY_READ(entry) ((entry).area < 0 ? (entry).value : ReadVariable((entry).area, (entry).index))
#define TESSALY_POP_INT(out)                        \
    do {                                            \
        if (count == 0) {                           \
            out = PopOperandInt(pos);               \
        } else {                                    \
            out = TESSALY_READ(entries[count - 1]); \
            --count;                                \
        }                                           \
    } while (false)
#define TESSALY_PUSH(v, a, i)                           \
    do {                                                \
        const PendingOperand pushed{v, a, i};           \
        if (count == kPendingCapacity) TESSALY_FLUSH(); \
        entries[count++] = pushed;                      \
    } while (false)
#define TESSALY_PUSH_CONSTANT(v) TESSALY_PUSH(v, -1, 0)

    try {
        // Dispatch through a table of labels, repeated at the end of every integer instruction, so the
        // processor predicts each instruction's successor apart (the arithmetic loops of scripts are
        // short and regular). Every opcode without an entry takes the general path.
        void* dispatch[256];
        std::fill(std::begin(dispatch), std::end(dispatch), &&general);
        dispatch[0x03] = dispatch[0x13] = &&pushConstant;
        dispatch[0x40] = dispatch[0x44] = dispatch[0x51] = &&pushVariable;
        dispatch[0x04] = &&drop;
        dispatch[0x07] = &&jump;
        dispatch[0x08] = dispatch[0x09] = &&branch;
        dispatch[0x0D] = &&caseTest;
        dispatch[0x82] = dispatch[0x8A] = dispatch[0x8C] = dispatch[0x97] = dispatch[0x98] = &&unary;
        for (int op : {0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92,
                       0x93, 0x94, 0x95, 0x96}) {
            dispatch[op] = &&binary;
        }
        dispatch[0x83] = &&add;
        dispatch[0x84] = &&subtract;
        dispatch[0x8E] = &&less;
        dispatch[0x8D] = &&greater;
        dispatch[0x96] = &&atMost;
        dispatch[0x95] = &&atLeast;
        dispatch[0x93] = &&equal;
        dispatch[0x94] = &&notEqual;
        dispatch[0x85] = &&multiply;
        dispatch[0x86] = &&divide;
        dispatch[0x87] = &&remainder;
        dispatch[0x97] = &&increment;
        for (int op = 0x9A; op <= 0xA4; ++op) dispatch[op] = &&assign;
        dispatch[0xF0] = &&subscript;
        if (memory_ == nullptr) dispatch[0x40] = dispatch[0x44] = dispatch[0x51] = &&general;

#define TESSALY_NEXT_INSTRUCTION()                                        \
    do {                                                                  \
        if (pos >= size) {                                                \
            TESSALY_LEAVE(false);                                         \
        }                                                                 \
        if (fused != nullptr && (step = fused->StepAt(pos)) != nullptr) { \
            goto fusedStep;                                               \
        }                                                                 \
        opcode = data[pos++];                                             \
        goto* dispatch[opcode];                                           \
    } while (false)

        std::u16string text;
        uint8_t opcode = 0;
        int32_t operand = 0;
        TESSALY_NEXT_INSTRUCTION();

        // A whole statement in one step. It touches no pending operand, and it finishes only when
        // it needs nothing but ordinary integer storage; otherwise the statement's instructions run
        // one by one from its first byte, which gives every warning and error its own position.
    fusedStep:
        if (step->kind == TFusedStep::kBranch) {
            int32_t v = 0;
            if (!step->value->Read(*memory_, v)) goto decodeBytes;
            pos = (v == 0) == (step->opcode == 0x08) ? JumpTarget(step->jump, size) : step->end;
            TESSALY_COUNT_JUMP();
            TESSALY_NEXT_INSTRUCTION();
        } else {
            int32_t* slot = step->target->Slot(*memory_);
            int32_t x = 0;
            if (slot == nullptr || !step->value->Read(*memory_, x)) goto decodeBytes;
            if (step->operation != 0 && !script_int::Binary(step->operation, *slot, x, x)) goto decodeBytes;
            *slot = x;
            if (!step->thenJumps) {
                pos = step->end;
                TESSALY_NEXT_INSTRUCTION();
            }
            pos = JumpTarget(step->jump, size);
            TESSALY_COUNT_JUMP();
            TESSALY_NEXT_INSTRUCTION();
        }
    decodeBytes:
        opcode = data[pos++];
        goto* dispatch[opcode];

        // The integer instructions, on the pending operands.
    pushConstant:
        TESSALY_READ_INT(operand);
        TESSALY_PUSH_CONSTANT(operand);
        TESSALY_NEXT_INSTRUCTION();
    pushVariable:
        TESSALY_READ_INT(operand);
        TESSALY_PUSH(0, opcode == 0x40 ? 0 : opcode == 0x44 ? 1 : 2, operand);
        TESSALY_NEXT_INSTRUCTION();
    drop:
        if (count == 0) goto general;
        --count;
        TESSALY_NEXT_INSTRUCTION();
    jump:
        TESSALY_READ_INT(operand);
        pos = JumpTarget(operand, size);
        TESSALY_COUNT_JUMP();
        TESSALY_NEXT_INSTRUCTION();
    branch : {
        TESSALY_READ_INT(operand);
        int32_t v = 0;
        TESSALY_POP_INT(v);
        if ((v == 0) == (opcode == 0x08)) pos = JumpTarget(operand, size);
    }
        TESSALY_COUNT_JUMP();
        TESSALY_NEXT_INSTRUCTION();
    caseTest : {
        int32_t c = 0;
        TESSALY_POP_INT(c);
        int32_t value = 0;
        if (count > 0) {
            value = TESSALY_READ(entries[count - 1]);
        } else if (TScriptValue* top = stack_.Top(); top != nullptr && !IsFrameMarker(top)) {
            value = top->GetInt();
        } else {
            WarnHere(kWarningStackUnderflow, pos);
        }
        TESSALY_PUSH_CONSTANT(value == c ? 1 : 0);
    }
        TESSALY_NEXT_INSTRUCTION();
    increment : {
        int32_t v = 0;
        TESSALY_POP_INT(v);
        TESSALY_PUSH_CONSTANT(Add(v, 1));
    }
        TESSALY_NEXT_INSTRUCTION();
    unary : {
        int32_t v = 0;
        TESSALY_POP_INT(v);
        TESSALY_PUSH_CONSTANT(script_int::Unary(opcode, v));
    }
        TESSALY_NEXT_INSTRUCTION();
#define TESSALY_POP_PAIR(l, r)                    \
    do {                                          \
        if (count < 2) {                          \
            TESSALY_POP_INT(r);                   \
            TESSALY_POP_INT(l);                   \
        } else {                                  \
            r = TESSALY_READ(entries[count - 1]); \
            l = TESSALY_READ(entries[count - 2]); \
            count -= 2;                           \
        }                                         \
    } while (false)
#define TESSALY_BINARY(label, expression)  \
    label : {                              \
        int32_t l = 0;                     \
        int32_t r = 0;                     \
        TESSALY_POP_PAIR(l, r);            \
        TESSALY_PUSH_CONSTANT(expression); \
    }                                      \
    TESSALY_NEXT_INSTRUCTION();
        TESSALY_BINARY(binary, Arithmetic(opcode, l, r, pos))
        TESSALY_BINARY(add, Add(l, r))
        TESSALY_BINARY(subtract, Sub(l, r))
        TESSALY_BINARY(less, l < r ? 1 : 0)
        TESSALY_BINARY(greater, l > r ? 1 : 0)
        TESSALY_BINARY(atMost, l <= r ? 1 : 0)
        TESSALY_BINARY(atLeast, l >= r ? 1 : 0)
        TESSALY_BINARY(equal, l == r ? 1 : 0)
        TESSALY_BINARY(notEqual, l != r ? 1 : 0)
        TESSALY_BINARY(multiply, Mul(l, r))
        TESSALY_BINARY(divide, Divisible(l, r) ? l / r : Arithmetic(opcode, l, r, pos))
        TESSALY_BINARY(remainder, Divisible(l, r) ? l % r : Arithmetic(opcode, l, r, pos))
#undef TESSALY_BINARY
    assign : {
        int32_t r = 0;
        TESSALY_POP_INT(r);
        if (count == 0) {
            std::unique_ptr<TScriptValue> target = PopOperand(pos);
            const int32_t x =
                opcode == 0x9A ? r
                               : Arithmetic(script_int::CompoundOperator(opcode), target->GetInt(), r, pos);
            TESSALY_PUSH_CONSTANT(target->SetInt(x));
            Recycle(std::move(target));
        } else {
            PendingOperand& target = entries[count - 1];
            const int32_t x = opcode == 0x9A ? r
                                             : Arithmetic(script_int::CompoundOperator(opcode),
                                                          TESSALY_READ(target), r, pos);
            // A constant refuses the write as it does on the stack.
            if (target.area < 0) {
                --count;  // taken off, as the stack's own instruction would have
                ThrowError(TScriptValue::kErrorConstantAccess);
            }
            WriteVariable(target.area, target.index, x);
            target = {x, -1, 0};
        }
    }
        TESSALY_NEXT_INSTRUCTION();
    subscript : {
        int32_t r = 0;
        TESSALY_POP_INT(r);
        if (count == 0) {
            std::unique_ptr<TScriptValue> target = PopOperand(pos);
            target->Subscript(r);
            stack_.PushValue(std::move(target));
        } else {
            PendingOperand& target = entries[count - 1];
            if (target.area < 0) {
                --count;  // taken off, as the stack's own instruction would have
                ThrowError(TScriptValue::kErrorConstantAccess);
            }
            target.index = Add(target.index, r);
        }
    }
        TESSALY_NEXT_INSTRUCTION();

        // Everything else works on the stack itself: the pending operands become stack values first.
        // (The integer instructions above never come here, except a drop with nothing pending and the
        // integer variables of a thread without memory.)
    general:
        TESSALY_FLUSH();
        switch (opcode) {
            case 0x01:
                TESSALY_READ_STRING(text);
                TESSALY_HAND_OVER();
                if (host_) host_->OutputText(*this, text);
                TESSALY_TAKE_BACK();
                TESSALY_LEAVE(true);
            case 0x02:
                TESSALY_READ_STRING(text);
                stack_.PushValue(std::make_unique<TStringConstant>(text));
                break;
            case 0x04:
                DropOperand(pos);
                break;
            case 0x05:
                TESSALY_READ_INT(operand);
                TESSALY_HAND_OVER();
                RunCommand(static_cast<uint32_t>(operand));
                TESSALY_TAKE_BACK();
                TESSALY_LEAVE(true);
            case 0x06:
                OpenFrame();
                TESSALY_LEAVE(true);
            case 0x0A:
            case 0x11:
            case 0x16: {
                if (opcode == 0x0A) TESSALY_READ_INT(operand);
                // A call must be followed by its return point; the frame records where that is.
                if (size - pos < 5 || data[pos] != kOpReturnPoint) {
                    ThrowError(kErrorBadCode);
                }
                const int32_t id = LoadLeS32(data + pos + 1);
                const int32_t returnPosition = static_cast<int32_t>(pos);
                if (opcode == 0x0A) {
                    PushResult(id);
                    PushResult(returnPosition);
                    pos = JumpTarget(operand, size);
                    break;
                }
                TESSALY_HAND_OVER();
                if (opcode == 0x16) {
                    CallLabel(id, returnPosition);
                } else {
                    CallFile(id, returnPosition);
                }
                TESSALY_TAKE_BACK();
                break;
            }
            case 0x0B:
            case 0x14:
                TESSALY_READ_INT(operand);
                break;
            case 0x0C: {
                int32_t skipped = 0;
                TESSALY_READ_INT(operand);
                TESSALY_READ_INT(skipped);
                if (skipped < 0) ThrowError(kErrorBadCode);
                if (static_cast<uint32_t>(skipped) > size - pos) TESSALY_END_OF_CODE();
                pos += static_cast<uint32_t>(skipped);
                break;
            }
            case 0x0E:
                TESSALY_HAND_OVER();
                Return();
                TESSALY_TAKE_BACK();
                break;
            case 0x0F:
                TESSALY_READ_STRING(text);
                if (host_) host_->DebugPrint(text);
                break;
            case 0x10:
            case 0x15:
                TESSALY_HAND_OVER();
                if (opcode == 0x15) {
                    GotoLabelOperand();
                } else {
                    GotoFileOperand();
                }
                TESSALY_TAKE_BACK();
                break;
            case 0x20:
            case 0x21:
            case 0x22: {
                TESSALY_READ_INT(operand);
                TESSALY_HAND_OVER();
                const bool yield = ReadMark(opcode, operand);
                TESSALY_TAKE_BACK();
                if (yield) TESSALY_LEAVE(true);
                break;
            }
            case 0x40:
            case 0x41:
            case 0x42:
                TESSALY_READ_INT(operand);
                PushVariableOperand(0, opcode - 0x40, operand);
                break;
            case 0x44:
            case 0x45:
            case 0x46:
                TESSALY_READ_INT(operand);
                PushVariableOperand(1, opcode - 0x44, operand);
                break;
            case 0x51:
            case 0x52:
            case 0x53:
                TESSALY_READ_INT(operand);
                PushVariableOperand(2, opcode - 0x51, operand);
                break;
            default:
                ThrowError(kErrorBadCode);
        }
        if (MovesCursor(opcode)) TESSALY_COUNT_JUMP();
        TESSALY_NEXT_INSTRUCTION();
    } catch (...) {
        if (live) StorePosition(pos);
        TESSALY_FLUSH();
        throw;
    }
#undef TESSALY_NEXT_INSTRUCTION
#undef TESSALY_TAKE_BACK
#undef TESSALY_COUNT_JUMP
#undef TESSALY_HAND_OVER
#undef TESSALY_END_OF_CODE
#undef TESSALY_LEAVE
#undef TESSALY_FLUSH
#undef TESSALY_READ_INT
#undef TESSALY_READ_STRING
#undef TESSALY_READ
#undef TESSALY_POP_INT
#undef TESSALY_POP_PAIR
#undef TESSALY_PUSH
#undef TESSALY_PUSH_CONSTANT
}

int32_t Thread::Arithmetic(uint8_t opcode, int32_t l, int32_t r, int64_t at) {
    int32_t out = 0;
    if (script_int::Binary(opcode, l, r, out)) return out;
    WarnHere(kWarningArithmetic, at);
    return 0;
}

// ---- calls, returns and jumps (the cursor is current while these run) ----

void Thread::CallLabel(int32_t id, int32_t returnPosition) {
    const std::u16string label = PopOperand()->GetString();
    if (GotoLabel(label)) {
        PushResult(id);
        PushResult(returnPosition);
        return;
    }
    // The call frame is not left behind: the script goes on at the return point with the stack
    // as it was before the call.
    Warn(kWarningSCall, ScriptName() + u" : " + label);
    Seek(returnPosition);
}

void Thread::CallFile(int32_t id, int32_t returnPosition) {
    std::unique_ptr<TScriptValue> labelValue = PopOperand();
    std::unique_ptr<TScriptValue> fileValue = PopOperand();
    const std::u16string label = labelValue->GetString();
    const std::u16string file = fileValue->GetString();
    const std::u16string caller = ScriptName();
    if (SwitchScript(file)) {
        if (GotoLabel(label)) {
            PushResult(id);
            PushResult(returnPosition);
            stack_.PushValue(std::make_unique<TStringConstant>(caller));
            return;
        }
        // Only the label is missing: the new script runs from its start, without a call frame.
        Warn(kWarningFileCall, file + u" : " + label);
        Seek(0);
        return;
    }
    Warn(kWarningFileCall, file + u" : " + label);
    Seek(returnPosition);
}

void Thread::Return() {
    std::unique_ptr<TScriptValue> p = PopOperand();
    if (p->Type() == TScriptValue::kTypeString) {
        const std::u16string file = p->GetString();
        const int32_t position = PopOperandInt();
        const int32_t id = PopOperandInt();
        if (SwitchScript(file)) ReturnTo(position, id);
        return;
    }
    const int32_t position = p->GetInt();
    Recycle(std::move(p));
    const int32_t id = PopOperandInt();
    ReturnTo(position, id);
}

void Thread::GotoLabelOperand() {
    const std::u16string label = PopOperand()->GetString();
    if (!GotoLabel(label)) Warn(kWarningSGoto, ScriptName() + u" : " + label);
}

void Thread::GotoFileOperand() {
    std::unique_ptr<TScriptValue> labelValue = PopOperand();
    std::unique_ptr<TScriptValue> fileValue = PopOperand();
    const std::u16string label = labelValue->GetString();
    const std::u16string file = fileValue->GetString();
    if (!SwitchScript(file) || !GotoLabel(label)) Warn(kWarningFileGoto, file + u" : " + label);
}

bool Thread::ReadMark(uint8_t opcode, int32_t mark) {
    lastReadPoint_ = mark;
    if (host_ == nullptr) return false;
    host_->PassReadMark(*this, mark);
    if (opcode == 0x20) return false;
    return host_->RequestSnapshot(opcode == 0x21 ? 0 : 1);
}

// ---- code scanners ----

bool Thread::FindReadMark(int32_t id) {
    CodeView view;
    if (!view.Load(code_.get())) return false;
    const uint32_t noted = view.pos;
    view.pos = 0;
    while (view.pos < view.size) {
        const uint8_t opcode = view.data[view.pos++];
        if (opcode == 0x0C) {
            int32_t length = 0;
            if (!view.ReadInt(length) || length < 0 || static_cast<uint32_t>(length) > view.size - view.pos)
                break;
            view.pos += static_cast<uint32_t>(length);
            if (id < 0) {
                view.Store(code_.get());
                return true;
            }
            continue;
        }
        if (opcode >= 0x20 && opcode <= 0x22) {
            int32_t mark = 0;
            if (!view.ReadInt(mark)) break;
            if (id <= mark) {
                view.Store(code_.get());
                return true;
            }
            continue;
        }
        if (!SkipOperand(opcode, view.data, view.size, view.pos)) break;
    }
    view.pos = noted;
    view.Store(code_.get());
    return false;
}

bool Thread::FindPosition(int32_t position) {
    CodeView view;
    if (!view.Load(code_.get())) return false;
    const uint32_t noted = view.pos;
    view.pos = 0;
    while (view.pos < view.size) {
        const uint8_t opcode = view.data[view.pos++];
        if (opcode >= 0x20 && opcode <= 0x22) {
            if (view.size - view.pos < 4) break;
            view.pos += 4;
            if (static_cast<int64_t>(view.pos) >= position) {
                view.Store(code_.get());
                return true;
            }
            continue;
        }
        if (!SkipOperand(opcode, view.data, view.size, view.pos)) break;
    }
    view.pos = noted;
    view.Store(code_.get());
    return false;
}

// ---- save state ----

void Thread::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"Thread");
    if (bank_) bank_->Serialize(archive, code_);
    // The bytes at the position let a restore tell whether the script there is still the same.
    constexpr uint32_t kCheckedBytes = 16;
    if (archive.IsStoring()) {
        CodeView view;
        view.Load(code_.get());
        archive.WriteInt(static_cast<int>(view.pos));
        const uint32_t count = std::min(kCheckedBytes, view.size - view.pos);
        archive.WriteU8(static_cast<uint8_t>(count));
        if (count > 0) archive.WriteBytes(view.data + view.pos, count);
        archive.WriteInt(lastReadPoint_);
    } else {
        const int32_t position = archive.ReadInt();
        if (code_) code_->GetStream().Seek(position, kSeekBegin);
        const uint32_t count = archive.ReadU8();
        uint8_t saved[256] = {};
        if (count > 0) archive.ReadBytes(saved, count);
        lastReadPoint_ = archive.ReadInt();
        CodeView view;
        if (view.Load(code_.get())) {
            const bool same =
                view.size - view.pos >= count && std::equal(saved, saved + count, view.data + view.pos);
            if (!same && !FindReadMark(lastReadPoint_)) FindPosition(static_cast<int32_t>(view.pos));
        }
        // The restored stack replaces whatever this thread held; no frame is open after a restore.
        if (frameOpen_) CloseFrame();
        while (!stack_.Empty()) stack_.Drop();
    }
    stack_.Serialize(archive);
    int no = no_;
    archive.SerializeS16AsInt(u"No", no);
    no_ = no;
    int type = type_;
    archive.SerializeS8(u"Type", type);
    type_ = type;
    archive.SerializeBits(u"Flag", &skip_, &finished_);
    int stackPos = stackPos_;
    archive.SerializeS8(u"StackPos", stackPos);
    stackPos_ = stackPos;
}

#pragma once
// A script thread: runs the code of one compiled script file with its own value stack. The
// game-state core owns up to 256 of them and, once per pass of its frame loop, lets the selected
// one run a step: the thread interprets instructions until one yields (text output, a command
// frame, a command, an accepted save point) or the code ends.
//
// The thread reaches the rest of the engine only through TScriptHost (warnings, text output, read
// marks, save-point requests, the script hook) and the command table (the handlers of the numbered
// commands), so the interpreter runs the same with the whole engine or a bare host.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/vm/script_value.h"
#include "script/vm/variable_memory.h"

class Thread;
class ScriptBank;
class TFusedCode;
class TScriptCursor;
class TStateArchive;
class gMemory;

// What a running thread asks of the core that owns it.
class TScriptHost {
  public:
    virtual ~TScriptHost() = default;
    // A warning: the script goes on. The text names the script and what was missing.
    virtual void Warning(int32_t code, std::u16string_view text) = 0;
    // Instruction 0x01: start the text output of the thread (the host blocks the thread until the
    // text is out).
    virtual void OutputText(Thread& thread, std::u16string_view text) = 0;
    // Instruction 0x0F: debug text (the engine drops it).
    virtual void DebugPrint(std::u16string_view text) = 0;
    // Instructions 0x20-0x22: the thread passed read mark `mark` of its current script.
    virtual void PassReadMark(Thread& thread, int32_t mark) = 0;
    // Instructions 0x21 and 0x22: a save-point snapshot of kind 0 or 1; true when accepted (the
    // instruction then yields).
    virtual bool RequestSnapshot(int32_t kind) = 0;
    // Command 0xE000: the engine core's script hook with (code, count, record).
    virtual void CallHook(int32_t code, int32_t count, const int32_t* record) = 0;
};

// The handler of one numbered command: an operation of the thread that takes its arguments from
// the thread's stack (see Thread::ArgCount, PopIntArg, PopStringArg).
using TCommandHandler = void (*)(Thread& thread);

class TCommandTable {
  public:
    // Starts with the game request (Thread::kCommandGameRequest) installed; Set may replace or
    // remove it like any other entry.
    TCommandTable();
    ~TCommandTable();
    TCommandTable(const TCommandTable&) = delete;
    TCommandTable& operator=(const TCommandTable&) = delete;

    // Installs (or with null removes) the handler of a command code.
    void Set(uint32_t code, TCommandHandler handler);
    // The handler of the code, or null when it has none.
    TCommandHandler Find(uint32_t code) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Thread {
  public:
    // Errors.
    static constexpr int32_t kErrorBadCode = 0x1002;
    // Warnings of the jumps whose target is missing.
    static constexpr int32_t kWarningFileGoto = 0x1000;
    static constexpr int32_t kWarningFileCall = 0x1001;
    static constexpr int32_t kWarningSGoto = 0x100C;
    static constexpr int32_t kWarningSCall = 0x100D;
    // Warnings of faults the script goes on after: a division or remainder by zero or of the
    // smallest integer by -1 (the result is 0), and a value taken from an empty stack or from below
    // an open command frame (the value is the constant 0). The text names the script and position.
    static constexpr int32_t kWarningArithmetic = 0x1014;
    static constexpr int32_t kWarningStackUnderflow = 0x1015;
    // The command the thread runs itself unless the table overrides it: the game request, handed
    // to the host's script hook as (99, 3, record of three arguments).
    static constexpr uint32_t kCommandGameRequest = 0xE000;

    // The bank gives the script files, the memory holds the variables, the host and the command
    // table serve the thread (none owned; all outlive the thread). A null table runs no command.
    Thread(ScriptBank* bank, gMemory* memory, TScriptHost* host, const TCommandTable* commands);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Opens the script (false, nothing changed, when it cannot be opened), goes to the label (a
    // missing one leaves position 0), sets No and Type, clears Finished and pushes the two -1
    // values that end the thread when the outermost code returns.
    bool Start(int32_t no, std::u16string_view name, std::u16string_view label, int32_t type);
    // One scheduling step: a pending Skip is consumed without executing anything (true);
    // otherwise Execute, and false (Finished set) when the code ended.
    bool Run();
    // Interprets until an instruction yields (true) or the code ends (false).
    bool Execute();

    // Position -1 (or past the end) is the end of the code.
    bool Seek(int32_t position);
    // An empty name is position 0; a missing label answers false and the position stays.
    bool GotoLabel(std::u16string_view name);
    // Back after the return point `id` at `position`, or at the file's return point `id` when the
    // code there changed.
    bool ReturnTo(int32_t position, int32_t id);
    // Switches to position 0 of another script file; false (cursor kept) when it cannot be opened.
    bool SwitchScript(std::u16string_view name);
    // The current script's name, empty without one.
    std::u16string ScriptName() const;
    // Current code position (-1 without a script).
    int32_t Position() const;

    // For a program that runs code it cannot trust (the interpreter's fuzz harness): a step ends, as
    // if an instruction had yielded, after this many jumps, calls and returns, so a loop that never
    // yields cannot hold it forever. 0, as the engine runs, is no limit.
    void SetJumpLimit(uint32_t jumps) { jumpLimit_ = jumps; }

    // Save state: section "Thread".
    virtual void Serialize(TStateArchive& archive);
    // Code scanners used when a save is restored into changed code.
    virtual bool FindReadMark(int32_t id);
    virtual bool FindPosition(int32_t position);

    int32_t No() const { return no_; }
    int32_t Type() const { return type_; }
    bool Skip() const { return skip_; }
    void SetSkip(bool skip) { skip_ = skip; }
    bool Finished() const { return finished_; }
    int32_t LastReadPoint() const { return lastReadPoint_; }
    ValueStack& Stack() { return stack_; }
    TScriptCursor* Code() const { return code_.get(); }
    gMemory* Memory() const { return memory_; }
    TScriptHost* Host() const { return host_; }

    // Inside a command handler: the arguments not yet taken (never counts the frame marker or
    // anything below it).
    int32_t ArgCount() const;
    // Takes the last argument not yet taken; with none left the default is answered and nothing
    // below the frame is touched.
    int32_t PopIntArg(int32_t fallback = 0);
    std::u16string PopStringArg(std::u16string_view fallback = {});
    // The last argument not yet taken, left in place (null when none is left), for handlers that
    // write a result into a variable argument.
    TScriptValue* PeekArg();

    // The body of instruction 0x05: reads the command code at the cursor, runs its handler and
    // removes the frame down to and including the nearest frame marker.
    void DispatchCommand();
    // The command frame: open from 0x06 to the end of 0x05; StackPos is the stack size right after
    // the marker was pushed and Argc the argument count of the last command dispatched. Every 0x06
    // pushes a marker of its own, so frames nest: each 0x05 removes values down to the nearest
    // marker only.
    bool FrameOpen() const { return frameOpen_; }
    // True for a frame marker, which only 0x06 pushes (a marker saved and restored is a plain 0).
    static bool IsFrameMarker(const TScriptValue* value);
    int32_t StackPos() const { return stackPos_; }
    int32_t Argc() const { return argc_; }

  private:
    struct CodeView;
    struct PendingOperand;
    static constexpr int kPendingCapacity = 16;

    void FlushPending(const PendingOperand* entries, int count);
    // The translation of the code the interpreter reads, or null (no memory, no file, or another
    // buffer).
    const TFusedCode* FusedCodeFor(const uint8_t* data, uint32_t size) const;
    void StorePosition(uint32_t position);

    // An operator of the arithmetic instructions (0x83-0x96) on two operands.
    // `at` is the code position a warning names (-1: the cursor's).
    int32_t Arithmetic(uint8_t opcode, int32_t l, int32_t r, int64_t at = -1);
    // The instructions that move the cursor themselves (the cursor is current while they run).
    void CallLabel(int32_t id, int32_t returnPosition);
    void CallFile(int32_t id, int32_t returnPosition);
    void Return();
    void GotoLabelOperand();
    void GotoFileOperand();
    // 0x20-0x22; true when the instruction yields.
    bool ReadMark(uint8_t opcode, int32_t mark);
    void RunCommand(uint32_t code);
    void CloseFrame();
    void OpenFrame();
    // Stack access of the instructions: a value taken from an empty stack or from the frame marker
    // is the constant 0 with a warning, and the marker is never taken.
    std::unique_ptr<TScriptValue> PopOperand(int64_t at = -1);
    int32_t PopOperandInt(int64_t at = -1);
    void DropOperand(int64_t at = -1);
    void PushResult(int32_t value);
    void PushVariableOperand(int32_t area, int32_t type, int32_t index);
    // An integer variable of the memory: an ordinary one straight from its storage, anything else
    // (system variables, faults) through the memory's checked forms.
    int32_t ReadVariable(int32_t area, int32_t index) {
        if (const int32_t* slot = memory_->IntSlot(area, index)) return *slot;
        return memory_->GetInt(area, index);
    }
    void WriteVariable(int32_t area, int32_t index, int32_t value) {
        if (int32_t* slot = memory_->IntSlot(area, index)) {
            *slot = value;
            return;
        }
        memory_->SetInt(area, index, value);
    }
    std::unique_ptr<TScriptValue> NewInt(int32_t value);
    void Recycle(std::unique_ptr<TScriptValue> value);
    void Warn(int32_t code, std::u16string_view text);
    // A warning naming the script and the code position (-1: the cursor's).
    void WarnHere(int32_t code, int64_t at = -1);
    // The stack size below which a command handler takes no argument.
    size_t ArgBase() const;
    // Replaces the cursor (the old one goes back to the bank).
    void ReplaceCode(std::unique_ptr<TScriptCursor> cursor);

    ScriptBank* bank_;
    gMemory* memory_;
    TScriptHost* host_;
    const TCommandTable* commands_;
    int32_t no_ = 0;
    std::unique_ptr<TScriptCursor> code_;
    ValueStack stack_;
    int32_t type_ = 0;
    bool skip_ = false;
    bool finished_ = false;
    int32_t lastReadPoint_ = -1;
    uint32_t jumpLimit_ = 0;

    // Frame markers not on the stack, kept for the next 0x06 (a marker on the stack is the stack's).
    std::vector<std::unique_ptr<TIntConstant>> spareMarkers_;
    bool frameOpen_ = false;
    int32_t stackPos_ = 0;
    int32_t argc_ = 0;
    // While a handler runs without an open frame (a thread restored between 0x06 and 0x05): the
    // base of its arguments.
    bool dispatching_ = false;
    size_t dispatchBase_ = 0;

    // Finished operands kept for reuse, so an arithmetic loop does not allocate per instruction.
    std::vector<std::unique_ptr<TIntConstant>> spareInts_;
    std::vector<std::unique_ptr<TIntVariable>> spareIntVariables_;
};

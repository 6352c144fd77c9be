#pragma once
// The tables the script assembler and disassembler share: the interpreter's instructions with their
// listing mnemonics and operand kinds, the command codes with their mnemonics and argument counts, and
// the check that a hand-written command frame passes the argument count its command takes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class EOperand : uint8_t {
    kNone,      // no operand
    kInt,       // one int32
    kPosition,  // one int32 code position (@label or a number)
    kString,    // one scrambled string
    kBlob,      // int32 A, int32 n, n bytes
};

struct TInstructionInfo {
    std::string_view Mnemonic;
    uint8_t Opcode;
    EOperand Operand;
    // Values the instruction leaves on the stack minus the values it takes, when that is fixed and the
    // instruction does not move the cursor elsewhere; kUnknownEffect otherwise.
    int8_t StackEffect;
};
inline constexpr int8_t kUnknownEffect = -100;

// Every instruction a script may carry (0x80, 0x81 and 0xFF are listed by the interpreter's scanner
// but never executed, so they are not here).
std::span<const TInstructionInfo> Instructions();
const TInstructionInfo* FindInstruction(uint8_t opcode);
const TInstructionInfo* FindInstruction(std::string_view mnemonic);

// The variable push instructions: area 0-2 and type 0-2 (integer, boolean, string) to opcode and back.
uint8_t VariableOpcode(int area, int type);
bool IsVariableOpcode(uint8_t opcode, int& area, int& type);

inline constexpr int32_t kAnyArgumentCount = 0x7FFFFFFF;

struct TCommandInfo {
    std::string_view Mnemonic;
    uint32_t Code;
    int32_t MinArgs;
    int32_t MaxArgs;
    // The call is followed by a return-point instruction (the menu-open command).
    bool ReturnPoint;
};

// The 201 command codes the dispatcher has handlers for.
std::span<const TCommandInfo> Commands();
const TCommandInfo* FindCommand(uint32_t code);
const TCommandInfo* FindCommand(std::string_view mnemonic);

// Follows one command frame from its opening instruction to the command instruction and tells whether
// the number of values pushed between them is known and fits the command. The count is known when
// nothing in between moves the cursor, opens another frame, or is a jump target.
class TFrameCheck {
  public:
    void Open();
    void Instruction(uint8_t opcode);
    void Label() { known_ = false; }
    bool IsOpen() const { return open_; }
    // Closes the frame; false with the reason when the count is unknown or does not fit the command.
    bool Close(uint32_t code, std::string& reason);
    // Closes the frame without checking it.
    void Abandon() { open_ = false; }

  private:
    bool open_ = false;
    bool known_ = false;
    int32_t depth_ = 0;
};

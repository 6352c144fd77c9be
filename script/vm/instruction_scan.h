#pragma once
// The operand encoding of the bytecode as the code scanners and the script loader walk it: every
// instruction is one opcode byte and the operand its entry in the operand-length table gives (none,
// one int32, a string record, or an int32 then an int32 n and n bytes). Opcodes the table does not
// list have no operand.

#include <cstdint>

// Operand kinds of the operand-length table.
constexpr uint8_t kScanNone = 0;
constexpr uint8_t kScanInt = 4;
constexpr uint8_t kScanString = 99;
constexpr uint8_t kScanBlock = 103;

// The operand kind of an opcode.
uint8_t OperandScan(uint8_t opcode);

// Moves pos (just after the opcode) past the opcode's operand. False when the code ends inside the
// operand or the operand is malformed (a negative block length would move backwards and never end a
// scan).
bool SkipOperand(uint8_t opcode, const uint8_t* data, uint32_t size, uint32_t& pos);

// True when the code, read instruction after instruction from position 0, ends exactly where an
// instruction ends: no final instruction's operand runs past the end of the code. A block with a
// negative length counts as its two int32s alone (the interpreter refuses it when it runs it).
bool CodeEndsOnInstructionBoundary(const uint8_t* data, uint32_t size);

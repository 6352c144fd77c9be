#pragma once
// q8asm: assembles a script listing into a compiled script ("Q8CD") and its memory definition ("Q8MM").
//
// The listing language
// --------------------
// One statement per line; ';' starts a comment that runs to the end of the line. Operands are separated
// by commas. Errors are reported as "<file>:<line>: <message>" and stop the assembly.
//
// Operands
//   integers   decimal or 0x hexadecimal, optionally negative: 12, -3, 0x1188, -0x10 (32 bits; values up
//              to 0xFFFFFFFF are taken as their two's-complement bits)
//   strings    "..." in UTF-8, stored as UTF-16; escapes \" \\ \n \r \t \0 and \uXXXX (one UTF-16 unit)
//   @name      a code position: a local label, or else an exported label of that name
//   NAME       a declared variable (pushed with its area's and type's instruction and its index);
//   NAME[k]    element k of a declared array (pushed with index + k)
//   [hex]      bytes for blob, as hexadecimal pairs: [01 02 ff]
//
// Variables (the memory definition; indices are given in declaration order per area and type)
//   int  AREA NAME [= v]                  AREA is game (0), common (1) or temp (2)
//   bool AREA NAME[n] [= v, v, ...]       an array of n elements; fewer values leave the rest 0
//   str  AREA NAME [at INDEX] [= "s"]     'at' places the variable at an explicit first index
//   A name may be written as a string ("any name") when it is not a plain word. Names are unique.
//   Booleans take 0, 1, true or false. Initial values are written as the file's runs (repeats of three
//   or more equal values as one repeated run, the rest as literal runs); .runs writes them verbatim.
//
// Labels
//   name:                     a local label (on a line of its own): a position only, for jumps and calls
//                             inside this file
//   label NAME                an exported label at this position: written into the file's label table,
//                             reachable by name (the start label, scall, sgoto, filecall, filegoto)
//   label NAME = 123          an exported label with an explicit position
//   Exported labels are written into the table in listing order.
//
// Instructions: the mnemonic, then its operand (see command_table.cpp for the one table):
//   text "s" (01)  push.s "s" (02)  push.i n (03)  drop (04)  exec code (05)  frame (06)  jmp @l (07)
//   jz @l (08)  jnz @l (09)  call @l (0A)  nop n (0B)  blob A, [bytes] (0C)  case (0D)  ret (0E)
//   debug "s" (0F)  filegoto (10)  filecall (11)  push.alt n (13)  retpoint id (14)  sgoto (15)
//   scall (16)  mark n (20)  mark.save n (21)  mark.save1 n (22)  var.gi/gb/gs/ci/cb/cs/ti/tb/ts index or
//   NAME (40-42, 44-46, 51-53)  neg add sub mul div mod or and not xor lnot gt lt shr shl lor land eq
//   ne ge le inc dec (82-98)  set set.mul set.div set.mod set.add set.sub set.shl set.shr set.and
//   set.or set.xor (9A-A4)  index (F0)
//   push X          pushes any operand: an integer or @label (03), a string (02), a variable (40-53)
//   filegoto/filecall "file", "LABEL" and sgoto/scall "LABEL" push their operands first.
//
// Return points: call, filecall, scall and the menu-open command are each followed by a return point
// (0x14 id) that the assembler writes; ids are 0, 1, 2 ... in code order and the file's return-point
// table holds the position of each of those 0x14 instructions. A listing that contains
// ".returnpoints" writes none of them: it writes "retpoint id" itself and gives the table.
//
// Read marks: the header's read-mark count is the highest mark number + 1 (0 without marks).
//
// Commands
//   MNEMONIC arg, arg, ...     opens a frame (06), pushes the arguments in order as push does, and runs
//                              the command (05 code); the argument count must fit the command
//   frame / ... / exec CODE    the same written out; CODE may be any number. The count of values pushed
//                              in between must be statically known (no jumps, calls, labels or nested
//                              frames) and fit the command (codes without a handler take any count);
//                              exec! CODE skips that check.
//
// Directives
//   .header "text"          header text of the compiled script (bytes: UTF-8, \xNN for a raw byte;
//                           no 0x1B); .separator "text" the text before its code; .mmheader "text" the
//                           memory definition's header text
//   .readmarks n            the read-mark count instead of the highest mark + 1
//   .returnpoints p, ...    the return-point table (positions as @label or numbers); see above
//   .size AREA TYPE n       the declared size of one area's type (TYPE int, bool or str) instead of the
//                           end of its last variable
//   .runs AREA TYPE item, ...  that list of initial-value runs verbatim (counts and values; the closing 0
//                           is added)

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/script_data/script_data_writer.h"

struct TAssembledScript {
    std::string Script;  // the compiled script file
    std::string Memory;  // the memory definition file
};

// Assembles the listing. False with one message "<fileName>:<line>: <message>" on the first error.
bool AssembleListing(std::string_view source, std::string_view fileName, TAssembledScript& out,
                     std::string& error);

// The header text both files carry unless the listing gives another.
inline constexpr std::string_view kDefaultHeaderText = "tessaly q8asm";

// One item of an initial-value run list: a count or integer word, or a string.
using TRunItem = MemoryRunItem;

// The runs (without the closing 0) that the assembler writes for one area's type: integers, booleans
// (one value 0 or 1 per flag) or strings, from element 0 on.
std::vector<TRunItem> EncodeIntRuns(const std::vector<int32_t>& values);
std::vector<TRunItem> EncodeBoolRuns(const std::vector<bool>& flags);
std::vector<TRunItem> EncodeStringRuns(const std::vector<std::u16string>& values);

// UTF-8 to UTF-16 and back; false for malformed UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
std::string Utf16ToUtf8(std::u16string_view text);

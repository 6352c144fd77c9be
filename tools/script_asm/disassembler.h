#pragma once
// q8dis: turns a compiled script ("Q8CD"), and optionally its memory definition ("Q8MM"), back into a
// listing (the language is described in assembler.h) that the assembler turns into the same bytes.
// Variables are named from the memory definition; without it they are pushed by index.

#include <string>
#include <string_view>

// False with a message when a file is malformed, truncated, carries an opcode the interpreter does
// not have, or holds something a listing cannot express. `memory` may be null.
bool DisassembleScript(std::string_view script, const std::string* memory, std::string& listing,
                       std::string& error);

#pragma once
// Writers of the engine's compiled data for tests and the demo data: the scrambled strings of the
// compiled script ("Q8CD") and memory definition ("Q8MM") files, and the smallest valid pair of the
// two, which the engine starts on.

#include <string>
#include <string_view>

// Appends a string record: its UTF-16 unit count (32-bit little-endian), then its bytes scrambled
// as the engine reads them back (stored byte i = plain byte i + i + byte length, modulo 256).
void AppendScrambledString(std::string& out, std::u16string_view text);

// A compiled script whose "START" label points at its single code byte, a return (0x0E) that ends the
// thread at once.
std::string EmptyScriptFile();
// A compiled script whose "START" label runs a loop that asks for one presented frame per pass, so
// a program on it keeps running until it is closed.
std::string PresentLoopScriptFile();
// A memory definition with every list empty.
std::string EmptyMemoryDefinition();

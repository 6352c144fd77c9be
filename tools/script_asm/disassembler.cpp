/*
 * Turns a compiled script, with its memory definition if there is one, into a text listing in the
 * assembler's syntax. The constructor reads the files and walks the code once, collecting
 * instructions, instruction starts and label positions and deciding whether return points can be
 * left to the assembler. Listing then only writes text from that state, so the walk must be
 * complete before any position is printed. Whatever the assembler would derive by itself is
 * omitted, and whatever departs from that is spelled out as a directive. Problems are thrown as
 * TFailure and become an error string at the single entry point.
 */
#include "tools/script_asm/disassembler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "foundation/core/byte_order.h"
#include "script/vm/compiled_data_reader.h"
#include "tools/script_asm/assembler.h"
#include "tools/script_asm/command_table.h"

namespace {

// The largest index or element count a listing declares (the assembler's own limit).
constexpr int32_t kMaxElements = 0x100000;

// Indexed by the same area numbers, 0 to 2, that VariableOpcode takes.
constexpr std::array<const char*, 3> kAreaNames = {"game", "common", "temp"};
// Indexed by type number. The code below tests these numbers directly: 1 means packed flags and 2
// means strings.
constexpr std::array<const char*, 3> kTypeNames = {"int", "bool", "str"};

// Carries a message from any depth of reading up to DisassembleScript, the one place that catches
// it.
struct TFailure {
    std::string Message;
};

// Being noreturn, it lets callers use a value right after the check that guards it, such as a
// looked-up table row.
[[noreturn]] void Fail(std::string message) {
    throw TFailure{std::move(message)};
}

std::string Hex(uint32_t value) {
    char text[16];
    // Needs at most 11 bytes: the prefix, eight digits and the terminator. There is no zero
    // padding.
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// A listing string literal for UTF-16 text.
std::string Quote(std::u16string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            out += "\\\"";
        } else if (c == u'\\') {
            out += "\\\\";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c == 0) {
            out += "\\0";
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // Both halves of a surrogate pair are converted together, since neither is a character
            // alone. This branch must stay ahead of the next one, whose range also covers
            // surrogates; there, only unpaired halves are left.
            out += Utf16ToUtf8(text.substr(i, 2));
            // Steps over the low half, which would otherwise be written again as an unpaired one.
            ++i;
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            // Holds a backslash, the letter u, four digits and the terminator, seven bytes in all.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += Utf16ToUtf8(text.substr(i, 1));
        }
    }
    return out + "\"";
}

// A listing byte-string literal (header texts).
std::string QuoteBytes(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        // char may be signed. Without the cast a byte such as 0xE9 could be negative, fail the
        // printable test for the wrong reason and be printed with sign-extended digits instead of
        // as \xE9.
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out + "\"";
}

// A name the listing may write bare: a word of the listing's word characters that does not read as
// a number or a directive.
bool IsBareName(std::u16string_view name) {
    if (name.empty()) return false;
    const char16_t first = name[0];
    // A leading digit or minus sign would read as a number, a leading dot as a directive.
    if ((first >= u'0' && first <= u'9') || first == u'-' || first == u'.') return false;
    for (char16_t c : name) {
        // The test looks at single UTF-16 units, so a name with a character outside the basic
        // plane is quoted even when its surrogates are properly paired.
        if (c <= 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (std::u16string_view(u",;=[]\"@:").find(c) != std::u16string_view::npos) return false;
    }
    return true;
}

// Used where the syntax accepts a quoted name, in declarations and exported labels. VariableText
// cannot use it and gives up on such names instead.
std::string NameText(std::u16string_view name) {
    return IsBareName(name) ? Utf16ToUtf8(name) : Quote(name);
}

// Reads the text up to the next 0x1B byte and moves past that byte.
std::string ReadHeaderText(TCompiledDataReader& reader, const std::vector<uint8_t>& bytes, const char* what) {
    const size_t start = reader.Position();
    if (!reader.SkipPast(0x1B)) Fail(std::string(what) + ": no end of header text");
    // Leaves out the terminator: text starting at 8 with the 0x1B byte at 20 leaves the reader at
    // 21, and bytes 8 to 19 are returned.
    return std::string(bytes.begin() + static_cast<ptrdiff_t>(start),
                       bytes.begin() + static_cast<ptrdiff_t>(reader.Position() - 1));
}

int32_t ReadInt(TCompiledDataReader& reader, const char* what) {
    int32_t value = 0;
    if (!reader.ReadS32(value)) Fail(std::string(what) + ": file ends early");
    return value;
}

// A string; its count must not be negative, since the listing writes an empty string with count 0.
bool ReadListableString(TCompiledDataReader& reader, const std::vector<uint8_t>& bytes,
                        std::u16string& text) {
    // Peeks at the count without moving the reader, so bytes must be the very buffer the reader
    // runs over. With fewer than four bytes left the peek is skipped and the read below reports
    // the failure.
    if (reader.Left() >= 4 && LoadLeS32(bytes.data() + reader.Position()) < 0) {
        Fail("a string with a negative length at file offset " + std::to_string(reader.Position()) +
             " cannot be listed");
    }
    return reader.ReadScrambledString(text);
}

std::u16string ReadString(TCompiledDataReader& reader, const std::vector<uint8_t>& bytes, const char* what) {
    std::u16string text;
    if (!ReadListableString(reader, bytes, text)) Fail(std::string(what) + ": file ends inside a string");
    return text;
}

// ---- Memory definition ----

struct TVariable {
    int Area;
    int Type;
    // First element in the value array shared by all variables of this area and type.
    int32_t Index;
    // Zero means a plain variable and not an array; it still occupies one element, which Elements
    // accounts for. Index 4 with Count 3 covers elements 4 to 6, with Count 0 just element 4.
    int32_t Count;
    std::u16string Name;
    int32_t Elements() const { return std::max<int32_t>(Count, 1); }
};

// The memory definition as read, with tables indexed by area and then type. Runs keeps the file's
// own run structure, not just the decoded values, so that DeclareVariables can tell whether
// declarations would reproduce it.
struct TMemory {
    std::string Header;
    std::array<std::array<int32_t, 3>, 3> Sizes{};
    std::vector<TVariable> Variables;
    std::array<std::array<std::vector<TRunItem>, 3>, 3> Runs;
};

// Reads the sections in file order: nine pairs of size and name count, then the names, then the
// initial values. They need separate passes because all the counts come before the first name.
TMemory ReadMemory(const std::string& file) {
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    TCompiledDataReader reader(bytes);
    const char* what = "memory definition";
    // A file shorter than eight bytes compares unequal and ends here as well.
    if (file.compare(0, 8, "Q8MM0461") != 0) Fail("memory definition: not a Q8MM 046 revision 1 file");
    reader.Skip(8);
    TMemory memory;
    memory.Header = ReadHeaderText(reader, bytes, what);
    std::array<std::array<int32_t, 3>, 3> nameCounts{};
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            memory.Sizes[area][type] = ReadInt(reader, what);
            nameCounts[area][type] = ReadInt(reader, what);
            if (nameCounts[area][type] < 0) Fail("memory definition: negative name count");
        }
    }
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            for (int32_t k = 0; k < nameCounts[area][type]; ++k) {
                // Braces guarantee left-to-right evaluation, so the index is read before the name,
                // as the file stores them. Turning this into an ordinary function call would lose
                // that order.
                TVariable v{area, type, ReadInt(reader, what), 0, ReadString(reader, bytes, what)};
                v.Count = ReadInt(reader, what);
                memory.Variables.push_back(std::move(v));
            }
        }
    }
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            std::vector<TRunItem>& items = memory.Runs[area][type];
            for (;;) {
                const int32_t n = ReadInt(reader, what);
                // Zero ends the list and is not stored, so a kept count is never zero.
                if (n == 0) break;
                items.emplace_back(n);
                // A positive count is followed by one value to repeat, a negative one by that many
                // separate values: 5, 7, -2, 1, 9, 0 means five sevens, then 1 and 9. The negation
                // is done in 64 bits because the smallest int32 has no positive counterpart.
                const int64_t values = n > 0 ? 1 : -static_cast<int64_t>(n);
                // Every value takes at least four bytes, so a count larger than that is a broken file.
                if (values > static_cast<int64_t>(reader.Left() / 4))
                    Fail("memory definition: file ends early");
                for (int64_t k = 0; k < values; ++k) {
                    if (type == 2) {
                        items.emplace_back(ReadString(reader, bytes, what));
                    } else {
                        items.emplace_back(ReadInt(reader, what));
                    }
                }
            }
        }
    }
    if (reader.Left() != 0) Fail("memory definition: bytes after the initial values");
    return memory;
}

// The elements the runs set, as far as `length`; booleans one flag per element.
template <typename T>
std::vector<T> DecodeRuns(const std::vector<TRunItem>& items, size_t length, bool flags) {
    // Elements that no run reaches keep this default, zero or an empty string.
    std::vector<T> values(length);
    size_t element = 0;
    // Stores one run value and moves element on even past the end, since that movement is what
    // stops the loops below.
    auto store = [&](const TRunItem& item) {
        if constexpr (std::is_same_v<T, std::u16string>) {
            if (element < length) values[element] = std::get<std::u16string>(item);
            ++element;
        } else {
            const uint32_t word = static_cast<uint32_t>(std::get<int32_t>(item));
            if (!flags) {
                if (element < length) values[element] = static_cast<T>(word);
                ++element;
                return;
            }
            // One word holds 32 flags, lowest bit first: the word 5 sets the first and third of
            // them. With a length of 40 the second word still advances element to 64, but only its
            // first eight flags are kept.
            for (int bit = 0; bit < 32; ++bit, ++element) {
                if (element < length) values[element] = static_cast<T>(word >> bit & 1);
            }
        }
    };
    // At the top of the loop i always stands on a count, never on a value.
    for (size_t i = 0; i < items.size() && element < length;) {
        const int32_t n = std::get<int32_t>(items[i++]);
        if (n > 0) {
            // Repeats the same item and stops at the length, so a huge repeat count costs no extra
            // time.
            for (int32_t k = 0; k < n && element < length; ++k) store(items[i]);
            // The repeated value is a single item, so it is passed once however many elements it
            // filled.
            ++i;
        } else {
            for (int64_t k = 0; k < -static_cast<int64_t>(n); ++k) store(items[i++]);
        }
    }
    return values;
}

// Compares the grouping as well as the values: 3, 7 and -3, 7, 7, 7 decode alike but are different
// runs.
bool SameRuns(const std::vector<TRunItem>& a, const std::vector<TRunItem>& b) {
    return a == b;
}

std::string RunItemText(const TRunItem& item) {
    if (const int32_t* v = std::get_if<int32_t>(&item)) return std::to_string(*v);
    return Quote(std::get<std::u16string>(item));
}

// ---- Compiled script ----

struct TInstr {
    TInstr(int32_t position, uint8_t opcode) : Position(position), Opcode(opcode) {}
    // Offset of the opcode byte from the start of the code. Jump operands and label tables use the
    // same scale.
    int32_t Position;
    uint8_t Opcode;
    // The integer or position operand; for a blob, the integer that precedes its byte count.
    int32_t Operand = 0;
    std::u16string Text;
    std::string Bytes;
};

// Construct it, then call Listing. The constructor throws TFailure on a file it cannot read, and
// Listing can throw too, for variables that cannot be declared.
class TDisassembler {
  public:
    TDisassembler(std::string_view script, const std::string* memory);
    std::string Listing();

  private:
    void ReadScript(std::string_view file);
    void WalkCode();
    void DeclareVariables(std::string& out);
    std::string VariableText(uint8_t opcode, int32_t index) const;
    std::string PushText(const TInstr& instr) const;
    std::string PositionText(int32_t position);
    // True for the start of an instruction and for the end of the code, the places where a label
    // line can stand.
    bool IsBoundary(int32_t position) const { return boundaries_.count(position) != 0; }
    bool StatementForm(size_t k, size_t& end, std::string& text) const;

    std::optional<TMemory> memory_;
    std::string header_;
    std::string separator_;
    int32_t readMarks_ = 0;
    struct TLabel {
        int32_t Position;
        std::u16string Name;
    };
    // The exported labels in table order, which matters when several share a position.
    std::vector<TLabel> labels_;
    std::vector<int32_t> returnPoints_;
    std::vector<uint8_t> code_;
    std::vector<TInstr> instrs_;
    std::set<int32_t> boundaries_;
    // Positions that get an "L<position>:" line, and are therefore written as @L references.
    std::set<int32_t> locals_;
    std::set<int32_t> exportedAt_;
    // True while the assembler would generate exactly this file's return points; WalkCode clears
    // it on the first difference.
    bool autoReturnPoints_ = true;
};

TDisassembler::TDisassembler(std::string_view script, const std::string* memory) {
    if (memory) memory_ = ReadMemory(*memory);
    ReadScript(script);
    WalkCode();
}

void TDisassembler::ReadScript(std::string_view file) {
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    TCompiledDataReader reader(bytes);
    const char* what = "compiled script";
    if (file.substr(0, 8) != "Q8CD0461") Fail("compiled script: not a Q8CD 046 revision 1 file");
    reader.Skip(8);
    header_ = ReadHeaderText(reader, bytes, what);
    readMarks_ = ReadInt(reader, what);
    const int32_t labelCount = ReadInt(reader, what);
    if (labelCount < 0) Fail("compiled script: negative label count");
    for (int32_t k = 0; k < labelCount; ++k) {
        // The position comes before the name in the file, so the name is filled in by a second
        // statement.
        TLabel label{ReadInt(reader, what), {}};
        label.Name = ReadString(reader, bytes, what);
        labels_.push_back(std::move(label));
    }
    const int32_t returnCount = ReadInt(reader, what);
    // Bounds the count by the bytes left, four for each entry, before anything is stored.
    if (returnCount < 0 || static_cast<size_t>(returnCount) > reader.Left() / 4) {
        Fail("compiled script: bad return-point count");
    }
    for (int32_t k = 0; k < returnCount; ++k) returnPoints_.push_back(ReadInt(reader, what));
    separator_ = ReadHeaderText(reader, bytes, what);
    // Everything after the separator's end byte is code, and position 0 is its first byte.
    code_.assign(bytes.begin() + static_cast<ptrdiff_t>(reader.Position()), bytes.end());
}

// Decodes from the first byte to the last without following jumps, so one unknown opcode makes the
// rest unreadable and ends the run. Afterwards it settles the return-point question, and only then
// the final set of local labels.
void TDisassembler::WalkCode() {
    TCompiledDataReader reader(code_);
    while (reader.Left() > 0) {
        TInstr instr{static_cast<int32_t>(reader.Position()), code_[reader.Position()]};
        reader.Skip(1);
        const TInstructionInfo* info = FindInstruction(instr.Opcode);
        if (!info)
            Fail("unknown opcode " + Hex(instr.Opcode) + " at code position " +
                 std::to_string(instr.Position));
        const std::string truncated =
            "code ends inside the instruction at position " + std::to_string(instr.Position);
        switch (info->Operand) {
            case EOperand::kNone:
                break;
            case EOperand::kInt:
            case EOperand::kPosition:
                if (!reader.ReadS32(instr.Operand)) Fail(truncated);
                break;
            case EOperand::kString:
                if (!ReadListableString(reader, code_, instr.Text)) Fail(truncated);
                break;
            case EOperand::kBlob: {
                int32_t n = 0;
                // The order of the tests matters: n is read before it is checked, and the sign is
                // checked before the conversion to an unsigned size.
                if (!reader.ReadS32(instr.Operand) || !reader.ReadS32(n) || n < 0 ||
                    static_cast<size_t>(n) > reader.Left()) {
                    Fail(truncated);
                }
                const size_t at = reader.Position();
                instr.Bytes.assign(code_.begin() + static_cast<ptrdiff_t>(at),
                                   code_.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(n)));
                reader.Skip(static_cast<size_t>(n));
                break;
            }
        }
        boundaries_.insert(instr.Position);
        instrs_.push_back(std::move(instr));
    }
    // A jump may target the place just after the last instruction; Listing writes labels there
    // after its loop.
    boundaries_.insert(static_cast<int32_t>(code_.size()));

    // The assembler writes the return points itself when each call is followed by one, numbered in
    // code order, and the table lists exactly those.
    auto isCall = [](const TInstr& i) {
        // Calls are opcodes 0x0A, 0x11 and 0x16, plus an exec whose command row has ReturnPoint
        // set.
        return i.Opcode == 0x0A || i.Opcode == 0x11 || i.Opcode == 0x16 ||
               (i.Opcode == 0x05 && FindCommand(static_cast<uint32_t>(i.Operand)) &&
                FindCommand(static_cast<uint32_t>(i.Operand))->ReturnPoint);
    };
    std::vector<int32_t> found;
    for (size_t k = 0; k < instrs_.size() && autoReturnPoints_; ++k) {
        const bool call = isCall(instrs_[k]);
        const bool point = instrs_[k].Opcode == 0x14;
        // A call at the very end, or one not followed at once by a return point, is something the
        // assembler would not write.
        if (call && (k + 1 == instrs_.size() || instrs_[k + 1].Opcode != 0x14)) autoReturnPoints_ = false;
        if (point) {
            // The operand must equal the number of return points seen so far: 0 for the first, 1
            // for the second. That is why the position is added to found only after this test.
            if (k == 0 || !isCall(instrs_[k - 1]) ||
                instrs_[k].Operand != static_cast<int32_t>(found.size())) {
                autoReturnPoints_ = false;
            }
            found.push_back(instrs_[k].Position);
        }
    }
    if (found != returnPoints_) autoReturnPoints_ = false;

    for (const TLabel& label : labels_) exportedAt_.insert(label.Position);
    for (const TInstr& instr : instrs_) {
        // Covers the three jumps and the call with a position operand. A target inside an
        // instruction gets no label and stays a plain number.
        if (instr.Opcode >= 0x07 && instr.Opcode <= 0x0A && IsBoundary(instr.Operand)) {
            locals_.insert(instr.Operand);
        }
    }
    // A label on a return point that the assembler writes after its call could not be placed there.
    for (int32_t position : found) {
        if (locals_.count(position) || exportedAt_.count(position)) autoReturnPoints_ = false;
    }
    // The table will be written as a directive, so its positions get labels where possible. This
    // has to wait until autoReturnPoints_ can no longer change.
    if (!autoReturnPoints_) {
        for (int32_t position : returnPoints_) {
            if (IsBoundary(position)) locals_.insert(position);
        }
    }
}

// Depends on locals_ being final: a label added later would leave earlier references printed as
// numbers.
std::string TDisassembler::PositionText(int32_t position) {
    if (locals_.count(position)) return "@L" + std::to_string(position);
    return std::to_string(position);
}

std::string TDisassembler::VariableText(uint8_t opcode, int32_t index) const {
    int area = 0, type = 0;
    IsVariableOpcode(opcode, area, type);
    if (memory_) {
        for (const TVariable& v : memory_->Variables) {
            // Skips variables of another area or type and those whose range does not contain the
            // index.
            if (v.Area != area || v.Type != type || index < v.Index || index - v.Index >= v.Elements())
                continue;
            // The first variable covering the element decides. If its name needs quotes the result
            // is empty, and the instruction is listed with its own mnemonic and number.
            if (!IsBareName(v.Name)) break;
            // An array also shows the offset: operand 5 in an array starting at 4 gives name[1].
            if (v.Count == 0) return Utf16ToUtf8(v.Name);
            return Utf16ToUtf8(v.Name) + "[" + std::to_string(index - v.Index) + "]";
        }
    }
    return {};
}

// The operand of a push as `push` writes it, or empty when the push needs its own mnemonic.
std::string TDisassembler::PushText(const TInstr& instr) const {
    if (instr.Opcode == 0x03) return std::to_string(instr.Operand);
    // An empty string still yields a pair of quotes, so it is not mistaken for the empty result
    // that means no push form.
    if (instr.Opcode == 0x02) return Quote(instr.Text);
    int area = 0, type = 0;
    if (IsVariableOpcode(instr.Opcode, area, type)) return VariableText(instr.Opcode, instr.Operand);
    return {};
}

// Tries to fold the frame at index k, its pushes and its command into one line. Pushes 10 and 20
// before exec 0x1006 become "msg.pos 10, 20". The outputs end and text are set only on success,
// and end is then the index of the exec.
bool TDisassembler::StatementForm(size_t k, size_t& end, std::string& text) const {
    std::vector<std::string> args;
    size_t j = k + 1;
    for (; j < instrs_.size() && instrs_[j].Opcode != 0x05; ++j) {
        // One line has no room for a label in its middle. A label on the frame itself is fine,
        // because Listing writes it beforehand.
        if (locals_.count(instrs_[j].Position) || exportedAt_.count(instrs_[j].Position)) return false;
        std::string arg = PushText(instrs_[j]);
        // Also ends the attempt at arithmetic, jumps and nested frames, none of which have a push
        // form.
        if (arg.empty()) return false;
        args.push_back(std::move(arg));
    }
    if (j == instrs_.size() || locals_.count(instrs_[j].Position) || exportedAt_.count(instrs_[j].Position)) {
        return false;
    }
    const TCommandInfo* info = FindCommand(static_cast<uint32_t>(instrs_[j].Operand));
    const int32_t count = static_cast<int32_t>(args.size());
    // Refuses unknown commands and counts outside the table's range; Listing then writes the frame
    // in its long form.
    if (!info || count < info->MinArgs || count > info->MaxArgs) return false;
    text = std::string(info->Mnemonic);
    for (size_t a = 0; a < args.size(); ++a) text += (a == 0 ? " " : ", ") + args[a];
    end = j;
    return true;
}

// Writes the memory definition as declarations, and falls back to explicit sizes and runs where
// declarations alone would give a different file.
void TDisassembler::DeclareVariables(std::string& out) {
    if (!memory_) return;
    const TMemory& m = *memory_;
    if (m.Header != kDefaultHeaderText) out += ".mmheader " + QuoteBytes(m.Header) + "\n";
    std::set<std::u16string> names;
    for (const TVariable& v : m.Variables) {
        if (v.Name.empty()) Fail("memory definition: a variable without a name");
        if (!names.insert(v.Name).second)
            Fail("memory definition: '" + Utf16ToUtf8(v.Name) + "' declared twice");
        // These limits also keep Index plus Elements at or below 0x200000, so the sums and array
        // sizes below cannot overflow.
        if (v.Index < 0 || v.Index > kMaxElements || v.Count < 0 || v.Count > kMaxElements) {
            Fail("memory definition: '" + Utf16ToUtf8(v.Name) +
                 "' has an index or count a listing cannot declare");
        }
    }
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            // Values as the declarations would give them, then the runs the assembler writes for them.
            int32_t end = 0;
            for (const TVariable& v : m.Variables) {
                if (v.Area == area && v.Type == type) end = std::max(end, v.Index + v.Elements());
            }
            const std::vector<TRunItem>& runs = m.Runs[area][type];
            const size_t length = static_cast<size_t>(end);
            std::vector<int32_t> ints;
            std::vector<std::u16string> strings;
            // Marks the elements that some declaration can give a value; gaps between variables
            // stay false.
            std::vector<bool> covered(length, false);
            for (const TVariable& v : m.Variables) {
                if (v.Area != area || v.Type != type) continue;
                std::fill(covered.begin() + v.Index, covered.begin() + v.Index + v.Elements(), true);
            }
            bool raw = false;
            if (type == 2) {
                strings = DecodeRuns<std::u16string>(runs, length, false);
                for (size_t i = 0; i < length; ++i) {
                    // A declaration cannot express a value in a gap. Clearing it makes the
                    // re-encoded runs differ from the file's, which selects the raw form and so
                    // preserves the value.
                    if (!covered[i]) strings[i].clear();
                }
                raw = !SameRuns(EncodeStringRuns(strings), runs);
            } else {
                ints = DecodeRuns<int32_t>(runs, length, type == 1);
                for (size_t i = 0; i < length; ++i) {
                    if (!covered[i]) ints[i] = 0;
                }
                raw = type == 0
                          ? !SameRuns(EncodeIntRuns(ints), runs)
                          : !SameRuns(EncodeBoolRuns(std::vector<bool>(ints.begin(), ints.end())), runs);
            }
            // By default the size is the end of the last variable, so only another size needs a
            // directive.
            if (m.Sizes[area][type] != end) {
                out += std::string(".size ") + kAreaNames[area] + " " + kTypeNames[type] + " " +
                       std::to_string(m.Sizes[area][type]) + "\n";
            }
            if (raw) {
                out += std::string(".runs ") + kAreaNames[area] + " " + kTypeNames[type];
                for (size_t i = 0; i < runs.size(); ++i) out += (i == 0 ? " " : ", ") + RunItemText(runs[i]);
                out += "\n";
            }
            // Where the next variable starts if it follows on directly. After an array of three at
            // 0, one at 3 needs no "at", while one at 8 gets "at 8".
            int32_t next = 0;
            for (const TVariable& v : m.Variables) {
                if (v.Area != area || v.Type != type) continue;
                std::string line =
                    std::string(kTypeNames[type]) + " " + kAreaNames[area] + " " + NameText(v.Name);
                if (v.Count > 0) line += "[" + std::to_string(v.Count) + "]";
                if (v.Index != next) line += " at " + std::to_string(v.Index);
                // The maximum keeps a variable that overlaps an earlier one from pulling the
                // expected start back.
                next = std::max(next, v.Index + v.Elements());
                if (!raw) {
                    // Shrinks to drop trailing default values: 4, 0, 0 is written as "= 4", and a
                    // variable with only defaults gets no "=" at all. Defaults before the last
                    // real value stay, because they hold its place.
                    int32_t last = v.Elements();
                    auto isDefault = [&](int32_t e) {
                        return type == 2 ? strings[v.Index + e].empty() : ints[v.Index + e] == 0;
                    };
                    while (last > 0 && isDefault(last - 1)) --last;
                    for (int32_t e = 0; e < last; ++e) {
                        line += e == 0 ? " = " : ", ";
                        line += type == 2 ? Quote(strings[v.Index + e]) : std::to_string(ints[v.Index + e]);
                    }
                }
                out += line + "\n";
            }
        }
    }
}

// Writes directives, declarations and then the code. Its loop index is also moved inside the body
// when one output line stands for several instructions.
std::string TDisassembler::Listing() {
    std::string out = "; listing of a compiled script\n";
    if (header_ != kDefaultHeaderText) out += ".header " + QuoteBytes(header_) + "\n";
    if (!separator_.empty()) out += ".separator " + QuoteBytes(separator_) + "\n";
    // Starting at -1 makes the expected count 0 for code without read marks; a highest operand of
    // 41 makes it 42.
    int32_t highest = -1;
    for (const TInstr& instr : instrs_) {
        if (instr.Opcode >= 0x20 && instr.Opcode <= 0x22) highest = std::max(highest, instr.Operand);
    }
    if (readMarks_ != highest + 1) out += ".readmarks " + std::to_string(readMarks_) + "\n";
    DeclareVariables(out);
    if (!autoReturnPoints_) {
        // Written even when the table is empty, since the assembler would otherwise generate its
        // own return points.
        out += ".returnpoints";
        for (size_t i = 0; i < returnPoints_.size(); ++i) {
            out += (i == 0 ? " " : ", ") + PositionText(returnPoints_[i]);
        }
        out += "\n";
    }
    // Exported labels go where they stand when the table lists them in code order at instruction
    // starts; otherwise the whole table is written up front with explicit positions.
    bool inline_ = true;
    for (size_t i = 0; i < labels_.size(); ++i) {
        // Equal positions still count as ordered, so several labels may stand at one place.
        if (!IsBoundary(labels_[i].Position) || (i > 0 && labels_[i].Position < labels_[i - 1].Position)) {
            inline_ = false;
        }
    }
    if (!inline_) {
        for (const TLabel& label : labels_) {
            out += "label " + NameText(label.Name) + " = " + std::to_string(label.Position) + "\n";
        }
    }
    out += "\n";

    TFrameCheck frame;
    auto labelsAt = [&](int32_t position) {
        if (inline_ && exportedAt_.count(position)) {
            // Scans the whole table so that labels sharing a position are all written, in table
            // order.
            for (const TLabel& label : labels_) {
                if (label.Position != position) continue;
                out += "label " + NameText(label.Name) + "\n";
                frame.Label();
            }
        }
        if (locals_.count(position)) {
            out += "L" + std::to_string(position) + ":\n";
            frame.Label();
        }
    };
    for (size_t k = 0; k < instrs_.size(); ++k) {
        const TInstr& instr = instrs_[k];
        labelsAt(instr.Position);
        // Never null here, because WalkCode has already refused unknown opcodes.
        const TInstructionInfo& info = *FindInstruction(instr.Opcode);
        const uint8_t op = instr.Opcode;
        // Passes over the return point that the assembler will write again. WalkCode made sure
        // that one follows and that no label stands on it; otherwise autoReturnPoints_ is false
        // and the instruction gets a line of its own.
        auto skipReturnPoint = [&] {
            if (!autoReturnPoints_) return;
            ++k;
            frame.Instruction(0x14);
        };
        if (op == 0x06) {
            size_t end = 0;
            std::string text;
            if (StatementForm(k, end, text)) {
                frame.Open();
                for (size_t j = k + 1; j < end; ++j) frame.Instruction(instrs_[j].Opcode);
                // The count was already checked by StatementForm. If this frame was nested, the
                // outer command later finds no open frame and is written with "exec!".
                frame.Abandon();
                out += "    " + text + "\n";
                const TCommandInfo* command = FindCommand(static_cast<uint32_t>(instrs_[end].Operand));
                // The loop's own increment then moves past the exec.
                k = end;
                if (command->ReturnPoint) skipReturnPoint();
                continue;
            }
            frame.Open();
            out += "    frame\n";
            continue;
        }
        if (op == 0x05) {
            const uint32_t code = static_cast<uint32_t>(instr.Operand);
            std::string reason;
            // The exclamation mark flags a command whose argument count could not be followed or
            // does not fit. The reason itself is not put in the listing.
            out += std::string(frame.Close(code, reason) ? "    exec " : "    exec! ") + Hex(code) + "\n";
            const TCommandInfo* command = FindCommand(code);
            if (command && command->ReturnPoint) skipReturnPoint();
            continue;
        }
        frame.Instruction(op);
        const std::string push = PushText(instr);
        if (!push.empty()) {
            out += "    push " + push + "\n";
            continue;
        }
        std::string line = "    " + std::string(info.Mnemonic);
        switch (info.Operand) {
            case EOperand::kNone:
                break;
            case EOperand::kInt:
                line += " " + std::to_string(instr.Operand);
                break;
            case EOperand::kPosition:
                line += " " + PositionText(instr.Operand);
                break;
            case EOperand::kString:
                line += " " + Quote(instr.Text);
                break;
            case EOperand::kBlob: {
                line += " " + std::to_string(instr.Operand) + ", [";
                for (size_t b = 0; b < instr.Bytes.size(); ++b) {
                    char pair[4];
                    // At most a space, two digits and the terminator, which fills the four bytes.
                    // The cast keeps a negative char from printing more digits.
                    std::snprintf(pair, sizeof pair, b == 0 ? "%02x" : " %02x",
                                  static_cast<uint8_t>(instr.Bytes[b]));
                    line += pair;
                }
                line += "]";
                break;
            }
        }
        out += line + "\n";
        // Only the three call opcodes are left to handle, since exec has taken its own branch
        // above.
        if (op == 0x0A || op == 0x11 || op == 0x16) skipReturnPoint();
    }
    // Writes labels that stand at the end of the code, where no instruction follows to trigger
    // them.
    labelsAt(static_cast<int32_t>(code_.size()));
    return out;
}

}  // namespace

// Fills listing on success and error on failure, leaving the other untouched. A null memory is
// allowed; variables then appear by mnemonic and index instead of by name.
bool DisassembleScript(std::string_view script, const std::string* memory, std::string& listing,
                       std::string& error) {
    try {
        // Built inside the try block because the constructor does the reading and may already
        // throw.
        TDisassembler disassembler(script, memory);
        listing = disassembler.Listing();
        return true;
    } catch (const TFailure& failure) {
        error = failure.Message;
        return false;
    }
}

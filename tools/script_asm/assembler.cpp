/*
 * Turns the text of a listing into two binary results: the compiled script, and the memory
 * definition with the variables' names, sizes and initial values. AssembleListing cuts the source
 * into lines of tokens, and TAssembler then handles the statements in source order, appending to
 * one code buffer. A label may be used before it is defined, because its position is patched in
 * after the last statement; a variable must be declared above its first use. Errors at any depth
 * are thrown as TAsmFailure and end up as one "file:line: message" text. Build comes after Run,
 * when positions and return points are final.
 */
#include "tools/script_asm/assembler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

#include "foundation/core/byte_order.h"
#include "tools/script_asm/command_table.h"
#include "tools/script_data/script_data_writer.h"

namespace {

// ---- UTF-8 ----

void AppendUtf8(std::string& out, char32_t c) {
    // The shifts bind tighter than the |, so the lead byte is its marker bits plus the top bits of
    // c. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One code point from UTF-8 at `i`; false for malformed, overlong or surrogate sequences.
bool NextCodePoint(std::string_view text, size_t& i, char32_t& c) {
    // The caller must ensure i < text.size(). On success i moves past the whole sequence; on
    // failure it stays where it was.
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    int extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        ++i;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    // i + extra is the index of the last continuation byte, so a sequence cut off by the end of
    // the text is refused before anything past the end is read.
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const uint8_t next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        c = c << 6 | (next & 0x3F);
    }
    // The minimum is the smallest value that needs this many bytes: C0 80 decodes to 0, which is
    // below 0x80, and is refused as overlong.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

// ---- Tokens ----

enum class EToken { kWord, kNumber, kString, kLabelRef, kComma, kColon, kEquals, kOpen, kClose, kBytes };

// Number is filled for kNumber only and Bytes for kBytes only. Text is set for every kind, since
// error messages quote it.
struct TToken {
    TToken(EToken kind, std::string text) : Kind(kind), Text(std::move(text)) {}
    EToken Kind;
    std::string Text;  // word, label name, string body (escapes not yet applied)
    int64_t Number = 0;
    std::string Bytes;
};

// One source line; Number counts from 1 and is what error messages show.
struct TLine {
    int Number = 0;
    std::vector<TToken> Tokens;
};

// The exception that carries an error from any depth up to AssembleListing, which adds the file
// name.
struct TAsmFailure {
    int Line;
    std::string Message;
};

// Being noreturn, it may end a function that returns a value, as in AreaOf or Operand, without a
// return after it.
[[noreturn]] void Fail(int line, std::string message) {
    throw TAsmFailure{line, std::move(message)};
}

// Everything not listed belongs to a word, including '.', '!', '-' and all bytes of non-ASCII
// UTF-8. That is how ".size", "exec!" and names in other scripts become single tokens.
bool IsWordChar(char c) {
    return !(c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']' ||
             c == '"' || c == '@' || c == ':');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts decimal or 0x hex from -0x80000000 to 0xFFFFFFFF, so a 32-bit value can be spelled
// signed or unsigned. A lone "0x" is not taken as a hex prefix and fails at the 'x'; a lone "-"
// fails as empty.
bool ParseNumber(std::string_view text, int64_t& value) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') negative = true, text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        base = 16, text.remove_prefix(2);
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0 || d >= base) return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checked after each digit, which keeps v below 2^32 and so the next multiplication within
        // 64 bits, however long the number is.
        if (v > 0xFFFFFFFFull) return false;
    }
    value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return value >= -0x80000000ll;
}

// Cuts one line into tokens, dropping blanks, carriage returns and whatever follows a ';'. A ';'
// inside a string does not start a comment, because the string branch consumes the text up to the
// closing quote first.
std::vector<TToken> Tokenize(std::string_view line, int number) {
    std::vector<TToken> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ';') break;
        if (c == ',')
            tokens.push_back({EToken::kComma, ","}), ++i;
        else if (c == ':')
            tokens.push_back({EToken::kColon, ":"}), ++i;
        else if (c == '=')
            tokens.push_back({EToken::kEquals, "="}), ++i;
        else if (c == ']')
            tokens.push_back({EToken::kClose, "]"}), ++i;
        else if (c == '[') {
            // Directly after a word or a quoted name it subscripts it; elsewhere it starts a byte list.
            const bool subscript = !tokens.empty() && i > 0 &&
                                   ((tokens.back().Kind == EToken::kWord && IsWordChar(line[i - 1])) ||
                                    (tokens.back().Kind == EToken::kString && line[i - 1] == '"'));
            // In "hp[4]" the bracket touches the name and becomes kOpen, with the number and "]"
            // following as tokens of their own. In "blob 1, [0A FF]" it follows a blank and opens
            // a byte list, as it would in "hp [4]".
            if (subscript) {
                tokens.push_back({EToken::kOpen, "["});
                ++i;
                continue;
            }
            TToken bytes{EToken::kBytes, "[]"};
            ++i;
            // The first digit of a pair while it waits for the second, or -1. Blanks may separate
            // pairs but not split one: "0AFF" and "0A FF" both give two bytes, "0 A" is an error.
            int high = -1;
            for (;; ++i) {
                if (i >= line.size()) Fail(number, "unterminated byte list");
                const char b = line[i];
                if (b == ']') break;
                if (b == ' ' || b == '\t') {
                    if (high >= 0) Fail(number, "odd number of hex digits in a byte list");
                    continue;
                }
                const int d = HexDigit(b);
                if (d < 0) Fail(number, "bad character in a byte list");
                if (high < 0) {
                    high = d;
                } else {
                    bytes.Bytes.push_back(static_cast<char>(high << 4 | d));
                    high = -1;
                }
            }
            if (high >= 0) Fail(number, "odd number of hex digits in a byte list");
            ++i;
            tokens.push_back(std::move(bytes));
        } else if (c == '"') {
            size_t j = i + 1;
            // The character after a backslash is skipped, so \" does not end the string. A
            // backslash at the end of the line can push j one past the size, which is why the test
            // below is >= and not ==.
            for (; j < line.size() && line[j] != '"'; ++j) {
                if (line[j] == '\\') ++j;
            }
            if (j >= line.size()) Fail(number, "unterminated string");
            // Escapes stay in the text because their meaning depends on the use: DecodeString
            // gives UTF-16 for names and values, DecodeBytes gives bytes for header texts.
            tokens.push_back({EToken::kString, std::string(line.substr(i + 1, j - i - 1))});
            i = j + 1;
        } else if (c == '@') {
            size_t j = i + 1;
            while (j < line.size() && IsWordChar(line[j])) ++j;
            if (j == i + 1) Fail(number, "label name expected after @");
            tokens.push_back({EToken::kLabelRef, std::string(line.substr(i + 1, j - i - 1))});
            i = j;
        } else {
            size_t j = i;
            while (j < line.size() && IsWordChar(line[j])) ++j;
            const std::string_view word = line.substr(i, j - i);
            // A word that begins with a digit or '-' has to be a number as a whole, so "2nd" is an
            // error and not a name.
            if ((c >= '0' && c <= '9') || c == '-') {
                TToken token{EToken::kNumber, std::string(word)};
                if (!ParseNumber(word, token.Number)) Fail(number, "bad number '" + std::string(word) + "'");
                tokens.push_back(std::move(token));
            } else {
                tokens.push_back({EToken::kWord, std::string(word)});
            }
            i = j;
        }
    }
    return tokens;
}

// The string body with its escapes applied, as UTF-16.
std::u16string DecodeString(const std::string& body, int line) {
    // Collects UTF-16 code units; plain text is decoded from UTF-8 one code point at a time, and
    // each escape gives exactly one unit.
    std::u16string out;
    size_t i = 0;
    while (i < body.size()) {
        if (body[i] != '\\') {
            char32_t c = 0;
            if (!NextCodePoint(body, i, c)) Fail(line, "bad string: malformed UTF-8");
            if (c >= 0x10000) {
                // Splits a code point beyond 16 bits into a surrogate pair: U+1F600 leaves 0xF600,
                // whose top bits 0x3D give 0xD83D and low bits 0x200 give 0xDE00.
                c -= 0x10000;
                out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(c));
            }
            continue;
        }
        if (i + 1 >= body.size()) Fail(line, "bad string: escape at its end");
        const char e = body[i + 1];
        i += 2;
        switch (e) {
            case '"':
                out.push_back(u'"');
                break;
            case '\\':
                out.push_back(u'\\');
                break;
            case 'n':
                out.push_back(u'\n');
                break;
            case 'r':
                out.push_back(u'\r');
                break;
            case 't':
                out.push_back(u'\t');
                break;
            case '0':
                out.push_back(u'\0');
                break;
            case 'u': {
                // i already stands behind the 'u', so i + 4 is the end of the digits and may equal
                // the size.
                if (i + 4 > body.size()) Fail(line, "bad string: \\u needs four hex digits");
                char32_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const int d = HexDigit(body[i + k]);
                    if (d < 0) Fail(line, "bad string: \\u needs four hex digits");
                    unit = unit << 4 | static_cast<char32_t>(d);
                }
                out.push_back(static_cast<char16_t>(unit));
                i += 4;
                break;
            }
            default:
                Fail(line, std::string("bad string: unknown escape \\") + e);
        }
    }
    return out;
}

// A byte string for header texts: UTF-8 kept as it is, \xNN for any byte.
std::string DecodeBytes(const std::string& body, int line) {
    // Unlike DecodeString it doesn't check the UTF-8, and it knows only the escapes \", \\, \n and
    // \xNN.
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            out.push_back(body[i]);
            continue;
        }
        if (i + 1 >= body.size()) Fail(line, "bad string: escape at its end");
        const char e = body[++i];
        if (e == '"' || e == '\\') {
            out.push_back(e);
        } else if (e == 'n') {
            out.push_back('\n');
        } else if (e == 'x' && i + 2 < body.size() && HexDigit(body[i + 1]) >= 0 &&
                   HexDigit(body[i + 2]) >= 0) {
            // Both digits were checked by the condition above; \x with fewer than two hex digits
            // falls to the error branch as an unknown escape.
            out.push_back(static_cast<char>(HexDigit(body[i + 1]) << 4 | HexDigit(body[i + 2])));
            i += 2;
        } else {
            Fail(line, std::string("bad string: unknown escape \\") + e);
        }
    }
    return out;
}

// ---- Runs ----

template <typename T>
std::vector<TRunItem> EncodeRuns(const std::vector<T>& values, const T& empty) {
    // Trailing empty values are dropped. The rest becomes a positive count with one value for a
    // run of equals, or a negative count followed by that many differing values. With 0 as empty,
    // 5 5 5 1 2 0 0 becomes 3, 5, -2, 1, 2. A list that is empty throughout gives no items.
    size_t end = values.size();
    while (end > 0 && values[end - 1] == empty) --end;
    std::vector<TRunItem> items;
    std::vector<T> literal;
    // Writes the collected literal values behind their negative count; with nothing collected it
    // writes nothing, so a count of zero never appears.
    auto flush = [&] {
        if (literal.empty()) return;
        items.emplace_back(-static_cast<int32_t>(literal.size()));
        for (const T& v : literal) items.emplace_back(v);
        literal.clear();
    };
    size_t i = 0;
    while (i < end) {
        size_t same = 1;
        while (i + same < end && values[i + same] == values[i]) ++same;
        // A run of two would take two items, no fewer than two literals, and could split a literal
        // stretch that then needs a second count. From three on the run is shorter.
        if (same >= 3) {
            // The literals collected so far precede this run in the values, so they must be
            // written first.
            flush();
            items.emplace_back(static_cast<int32_t>(same));
            items.emplace_back(values[i]);
        } else {
            literal.insert(literal.end(), values.begin() + static_cast<ptrdiff_t>(i),
                           values.begin() + static_cast<ptrdiff_t>(i + same));
        }
        i += same;
    }
    flush();
    return items;
}

// ---- The assembler ----

struct TVariable {
    // Subscript into kAreaNames, and the first subscript of the [area][type] tables.
    int Area = 0;
    // Subscript into kTypeNames: 0 int, 1 bool, 2 str.
    int Type = 0;
    // Slot of the first element; each pair of area and type counts its own slots from 0.
    int32_t Index = 0;
    // Number of elements of an array, or 0 for a plain variable, which still takes one slot. NAME
    // and NAME[1] therefore differ in the memory definition.
    int32_t Count = 0;
    std::u16string Name;
};

// A bare word becomes kVariable without any lookup, so true and false also arrive as that kind.
enum class EValueKind { kInt, kString, kVariable, kLabel, kBytes };

// An operand before it is given a meaning. The kind decides which fields count: Number for kInt,
// Text for kString, Name for kLabel, Name and Element for kVariable, Bytes for kBytes.
struct TValue {
    explicit TValue(EValueKind kind, int64_t number = 0) : Kind(kind), Number(number) {}
    EValueKind Kind;
    int64_t Number = 0;
    std::u16string Text;
    std::string Name;  // label or variable name
    int32_t Element = 0;
    std::string Bytes;
};

// The order here and in kTypeNames is the numbering used in the tables, in the calls of
// VariableOpcode and in the memory definition, so the names can't be reordered on their own.
constexpr std::array<std::string_view, 3> kAreaNames = {"game", "common", "temp"};
constexpr std::array<std::string_view, 3> kTypeNames = {"int", "bool", "str"};

// A four-byte word at byte Offset of the code that waits for the position of Label; Line is where
// the label was used, for the error if it is never defined.
struct TFixup {
    size_t Offset;
    std::string Label;
    int Line;
};

// Holds the state of one listing. It gathers up with each statement and is never reset, so each
// listing needs a new object: Run once, then Build.
class TAssembler {
  public:
    void Run(const std::vector<TLine>& lines);
    void Build(TAssembledScript& out) const;

  private:
    void Statement(const TLine& line);
    void Declaration(const TLine& line, int type);
    void Directive(const TLine& line);
    void ExportedLabel(const TLine& line);
    void Instruction(const TLine& line, const TInstructionInfo& info, bool unchecked);
    void Command(const TLine& line, const TCommandInfo& info);

    std::vector<TValue> Operands(const TLine& line, size_t first) const;
    TValue Operand(const TLine& line, size_t& i) const;
    int32_t Int(const TValue& value, int line) const;
    const TVariable& Variable(const TValue& value, int line) const;

    void Emit(uint8_t opcode);
    void Emit32(int32_t value) { AppendLe32(code_, static_cast<uint32_t>(value)); }
    void EmitPosition(const TValue& value, int line);
    void EmitPush(const TValue& value, int line);
    void EmitReturnPoint();
    void DefineLocal(const std::string& name, int line);
    int32_t ResolveLabel(const std::string& name, int line) const;
    int32_t Here() const { return static_cast<int32_t>(code_.size()); }

    // The code so far. Labels, fixups and return points are byte offsets into it, so bytes may be
    // added only at the end and words overwritten only in place.
    std::string code_;
    std::vector<TFixup> fixups_;
    // Labels written "name:". They serve to resolve references and do not appear in the output,
    // unlike the exported ones.
    std::map<std::string, int32_t> locals_;
    struct TExported {
        std::u16string Name;
        int32_t Position;
    };
    std::vector<TExported> exported_;
    // True when the listing has a .returnpoints line anywhere; the assembler then writes no return
    // points of its own.
    bool manualReturnPoints_ = false;
    // The operands of .returnpoints, kept unresolved because they may name labels that come later.
    std::vector<TValue> returnPointTable_;
    int returnPointLine_ = 0;
    // Positions in the code; the subscript of an entry is the id written behind the matching 0x14
    // opcode.
    std::vector<int32_t> returnPoints_;
    // Starts at -1 so that a script without marks gets a count of 0 in Build.
    int32_t highestMark_ = -1;
    std::optional<int32_t> readMarks_;
    TFrameCheck frame_;

    std::string header_ = std::string(kDefaultHeaderText);
    std::string separator_;
    std::string memoryHeader_ = std::string(kDefaultHeaderText);
    std::vector<TVariable> variables_;
    // Gives the place in variables_ for each name. There is one name space for all areas and
    // types, so the same name can't be used in both "game" and "temp".
    std::map<std::u16string, size_t> variableIndex_;
    // [area][type]
    std::array<std::array<int32_t, 3>, 3> nextIndex_{};
    // Sizes set by .size; where empty, Build uses nextIndex_.
    std::array<std::array<std::optional<int32_t>, 3>, 3> sizes_;
    // Items given by .runs; where present, even as an empty list, they replace the encoded initial
    // values.
    std::array<std::array<std::optional<std::vector<TRunItem>>, 3>, 3> rawRuns_;
    // The slots for type 2 stay empty, since strings go to stringValues_.
    std::array<std::array<std::vector<int32_t>, 3>, 3> intValues_;  // ints and booleans
    std::array<std::vector<std::u16string>, 3> stringValues_;
};

// Works in three steps: find out who writes the return points, handle the statements, then fill in
// what had to wait for the labels.
void TAssembler::Run(const std::vector<TLine>& lines) {
    for (const TLine& line : lines) {
        if (!line.Tokens.empty() && line.Tokens[0].Kind == EToken::kWord &&
            line.Tokens[0].Text == ".returnpoints") {
            // This must be known before the first statement, because code above the .returnpoints
            // line would otherwise already have received automatic return points.
            manualReturnPoints_ = true;
        }
    }
    for (const TLine& line : lines) {
        if (!line.Tokens.empty()) Statement(line);
    }
    for (const TFixup& fixup : fixups_) {
        const int32_t position = ResolveLabel(fixup.Label, fixup.Line);
        // Overwrites the zero that EmitPosition left. All labels are defined by now, so references
        // forward and backward are treated alike.
        StoreLe32(reinterpret_cast<uint8_t*>(code_.data() + fixup.Offset), static_cast<uint32_t>(position));
    }
    if (manualReturnPoints_) {
        // returnPoints_ is still empty here, since EmitReturnPoint does nothing in this mode, so
        // the table's entries get ids 0, 1, 2 in the order listed.
        for (const TValue& value : returnPointTable_) {
            if (value.Kind == EValueKind::kLabel) {
                returnPoints_.push_back(ResolveLabel(value.Name, returnPointLine_));
            } else {
                returnPoints_.push_back(Int(value, returnPointLine_));
            }
        }
    }
}

// A local label, or else the first exported label of that name.
int32_t TAssembler::ResolveLabel(const std::string& name, int line) const {
    // Local labels hide exported ones of the same name, and the two may share a name without an
    // error.
    if (auto it = locals_.find(name); it != locals_.end()) return it->second;
    std::u16string wide;
    Utf8ToUtf16(name, wide);
    auto found =
        std::find_if(exported_.begin(), exported_.end(), [&](const TExported& e) { return e.Name == wide; });
    if (found == exported_.end()) Fail(line, "undefined label '" + name + "'");
    return found->Position;
}

// Tells the statements apart by their first word. The order of the tests decides when a word fits
// more than one: an instruction wins over a command of the same name.
void TAssembler::Statement(const TLine& line) {
    const std::vector<TToken>& t = line.Tokens;
    if (t[0].Kind != EToken::kWord) Fail(line.Number, "statement expected");
    const std::string& word = t[0].Text;
    // Tested before the keywords, so that a label may be called "push:" or "int:". The label must
    // stand alone on its line.
    if (t.size() == 2 && t[1].Kind == EToken::kColon) {
        DefineLocal(word, line.Number);
        return;
    }
    if (word[0] == '.') return Directive(line);
    if (word == "int") return Declaration(line, 0);
    if (word == "bool") return Declaration(line, 1);
    if (word == "str") return Declaration(line, 2);
    if (word == "label") return ExportedLabel(line);
    if (word == "push") {
        std::vector<TValue> operands = Operands(line, 1);
        if (operands.size() != 1) Fail(line.Number, "push takes one operand");
        EmitPush(operands[0], line.Number);
        return;
    }
    // Takes the same table entry as exec, looked up by opcode, but has Instruction give up the
    // argument frame instead of checking it.
    if (word == "exec!") return Instruction(line, *FindInstruction(uint8_t{0x05}), true);
    if (const TInstructionInfo* info = FindInstruction(word)) return Instruction(line, *info, false);
    if (const TCommandInfo* info = FindCommand(word)) return Command(line, *info);
    Fail(line.Number, "unknown mnemonic '" + word + "'");
}

// emplace leaves an existing entry alone and reports it, so a second definition is an error and
// does not move the first.
void TAssembler::DefineLocal(const std::string& name, int line) {
    if (!locals_.emplace(name, Here()).second) Fail(line, "label '" + name + "' defined twice");
    frame_.Label();
}

// Handles "label NAME" and "label NAME = position". A quoted name allows characters that would end
// a word, such as blanks or ':'.
void TAssembler::ExportedLabel(const TLine& line) {
    const std::vector<TToken>& t = line.Tokens;
    if (t.size() < 2 || (t[1].Kind != EToken::kWord && t[1].Kind != EToken::kString)) {
        Fail(line.Number, "label name expected");
    }
    TExported label{u"", Here()};
    if (t[1].Kind == EToken::kString) {
        label.Name = DecodeString(t[1].Text, line.Number);
    } else if (!Utf8ToUtf16(t[1].Text, label.Name)) {
        Fail(line.Number, "bad label name");
    }
    if (t.size() == 2) {
        frame_.Label();
    } else if (t.size() == 4 && t[2].Kind == EToken::kEquals && t[3].Kind == EToken::kNumber) {
        // The given number replaces the current offset: "label x = 0x40" stands at 64 wherever the
        // line is. No place in the code is marked by it, so frame_ is not told of a label.
        label.Position = static_cast<int32_t>(t[3].Number);
    } else {
        Fail(line.Number, "label NAME or label NAME = position expected");
    }
    exported_.push_back(std::move(label));
}

// Gives the area's number, its place in kAreaNames; a token of another kind or an unknown word
// ends the assembly.
int AreaOf(const TToken& token, int line) {
    for (int a = 0; a < 3; ++a) {
        if (token.Kind == EToken::kWord && token.Text == kAreaNames[a]) return a;
    }
    Fail(line, "area expected (game, common or temp)");
}

int TypeOf(const TToken& token, int line) {
    for (int t = 0; t < 3; ++t) {
        if (token.Kind == EToken::kWord && token.Text == kTypeNames[t]) return t;
    }
    Fail(line, "type expected (int, bool or str)");
}

// Reads a type word, an area and a name, then optionally "[n]", "at k" and "= values", in that
// order. Slots are handed out in sequence: after "int game a" and "int game b[3]", a has slot 0, b
// has 1 to 3, and the next int in game gets 4.
void TAssembler::Declaration(const TLine& line, int type) {
    const std::vector<TToken>& t = line.Tokens;
    if (t.size() < 3) Fail(line.Number, "declaration needs an area and a name");
    TVariable variable;
    variable.Type = type;
    variable.Area = AreaOf(t[1], line.Number);
    if (t[2].Kind == EToken::kString) {
        variable.Name = DecodeString(t[2].Text, line.Number);
    } else if (t[2].Kind != EToken::kWord || !Utf8ToUtf16(t[2].Text, variable.Name)) {
        Fail(line.Number, "variable name expected");
    }
    if (variable.Name.empty()) Fail(line.Number, "variable name expected");
    size_t i = 3;
    if (i < t.size() && t[i].Kind == EToken::kOpen) {
        // The upper bound, like the one for 'at', also limits how far the value stores below can
        // be resized.
        if (i + 2 >= t.size() || t[i + 1].Kind != EToken::kNumber || t[i + 2].Kind != EToken::kClose ||
            t[i + 1].Number < 1 || t[i + 1].Number > 0x100000) {
            Fail(line.Number, "array size expected: NAME[n] with n from 1");
        }
        variable.Count = static_cast<int32_t>(t[i + 1].Number);
        i += 3;
    }
    // A reference, so that the max further down advances the counter of this area and type.
    int32_t& next = nextIndex_[variable.Area][type];
    variable.Index = next;
    if (i < t.size() && t[i].Kind == EToken::kWord && t[i].Text == "at") {
        if (i + 1 >= t.size() || t[i + 1].Kind != EToken::kNumber || t[i + 1].Number < 0 ||
            t[i + 1].Number > 0x100000) {
            Fail(line.Number, "index expected after 'at'");
        }
        variable.Index = static_cast<int32_t>(t[i + 1].Number);
        i += 2;
    }
    const int32_t elements = std::max<int32_t>(variable.Count, 1);
    std::vector<TValue> values;
    if (i < t.size()) {
        if (t[i].Kind != EToken::kEquals) Fail(line.Number, "'=' and initial values expected");
        values = Operands(line, i + 1);
        if (values.empty()) Fail(line.Number, "initial values expected after '='");
    }
    // Fewer values than elements are allowed; slots that were never given a value stay 0 or empty
    // from the resize.
    if (static_cast<int64_t>(values.size()) > elements)
        Fail(line.Number, "more initial values than elements");
    // Records the place the variable will have once it is pushed at the end of this method;
    // nothing may be pushed to variables_ in between.
    if (!variableIndex_.emplace(variable.Name, variables_.size()).second) {
        Fail(line.Number, "variable '" + Utf16ToUtf8(variable.Name) + "' declared twice");
    }
    // With "at 10" a plain variable moves the counter to 11. An 'at' below the counter leaves it
    // alone, so later variables still come after the highest slot used.
    next = std::max(next, variable.Index + elements);
    if (type == 2) {
        std::vector<std::u16string>& store = stringValues_[variable.Area];
        // The store grows to the counter even without initial values, and slots skipped by 'at'
        // are filled with empty strings.
        if (store.size() < static_cast<size_t>(next)) store.resize(static_cast<size_t>(next));
        for (size_t k = 0; k < values.size(); ++k) {
            if (values[k].Kind != EValueKind::kString) Fail(line.Number, "string value expected");
            store[variable.Index + k] = values[k].Text;
        }
    } else {
        std::vector<int32_t>& store = intValues_[variable.Area][type];
        if (store.size() < static_cast<size_t>(next)) store.resize(static_cast<size_t>(next));
        for (size_t k = 0; k < values.size(); ++k) {
            int32_t v = 0;
            // The words true and false have a meaning only here, for bool; Operand delivers them
            // as variable names.
            if (type == 1 && values[k].Kind == EValueKind::kVariable &&
                (values[k].Name == "true" || values[k].Name == "false")) {
                v = values[k].Name == "true";
            } else {
                if (values[k].Kind != EValueKind::kInt) Fail(line.Number, "integer value expected");
                // Narrowing keeps the low 32 bits, so 0xFFFFFFFF is stored as -1.
                v = static_cast<int32_t>(values[k].Number);
                if (type == 1 && v != 0 && v != 1)
                    Fail(line.Number, "boolean value expected (0, 1, true, false)");
            }
            store[variable.Index + k] = v;
        }
    }
    variables_.push_back(std::move(variable));
}

// Handles the lines that set options or tables and emit no code. They take effect in Build or at
// the end of Run, so their place in the listing doesn't matter, and a repeated one replaces the
// earlier.
void TAssembler::Directive(const TLine& line) {
    const std::vector<TToken>& t = line.Tokens;
    const std::string& word = t[0].Text;
    auto text = [&]() {
        if (t.size() != 2 || t[1].Kind != EToken::kString) Fail(line.Number, word + " takes one string");
        std::string bytes = DecodeBytes(t[1].Text, line.Number);
        // Tested after the escapes are applied, so that \x1B is caught as well as the raw byte.
        if (bytes.find('\x1B') != std::string::npos) Fail(line.Number, word + " text cannot hold byte 0x1B");
        return bytes;
    };
    if (word == ".header") {
        header_ = text();
    } else if (word == ".separator") {
        separator_ = text();
    } else if (word == ".mmheader") {
        memoryHeader_ = text();
    } else if (word == ".readmarks") {
        if (t.size() != 2 || t[1].Kind != EToken::kNumber) Fail(line.Number, ".readmarks takes one number");
        // Overrides the count that Build would derive from the highest mark used.
        readMarks_ = static_cast<int32_t>(t[1].Number);
    } else if (word == ".returnpoints") {
        returnPointTable_ = Operands(line, 1);
        returnPointLine_ = line.Number;
    } else if (word == ".size" || word == ".runs") {
        if (t.size() < 3) Fail(line.Number, word + " needs an area and a type");
        const int area = AreaOf(t[1], line.Number);
        const int type = TypeOf(t[2], line.Number);
        std::vector<TValue> values = Operands(line, 3);
        if (word == ".size") {
            // Any count, so that a test can write a broken size on purpose.
            if (values.size() != 1 || values[0].Kind != EValueKind::kInt)
                Fail(line.Number, ".size takes one count");
            sizes_[area][type] = Int(values[0], line.Number);
            return;
        }
        std::vector<TRunItem> items;
        // Items are taken as they stand, without matching counts to values: ".runs game int 3, 5,
        // -2, 1, 2" goes to Build as those five items.
        for (const TValue& value : values) {
            if (value.Kind == EValueKind::kString) {
                items.emplace_back(value.Text);
            } else {
                items.emplace_back(Int(value, line.Number));
            }
        }
        rawRuns_[area][type] = std::move(items);
    } else {
        Fail(line.Number, "unknown directive '" + word + "'");
    }
}

// Reads one operand at i and leaves i on the token after it. The caller guarantees that i is in
// range.
TValue TAssembler::Operand(const TLine& line, size_t& i) const {
    const TToken& token = line.Tokens[i++];
    switch (token.Kind) {
        case EToken::kNumber:
            return TValue{EValueKind::kInt, token.Number};
        case EToken::kString: {
            TValue value{EValueKind::kString};
            value.Text = DecodeString(token.Text, line.Number);
            return value;
        }
        case EToken::kLabelRef: {
            TValue value{EValueKind::kLabel};
            value.Name = token.Text;
            return value;
        }
        case EToken::kBytes: {
            TValue value{EValueKind::kBytes};
            value.Bytes = token.Bytes;
            return value;
        }
        case EToken::kWord: {
            TValue value{EValueKind::kVariable};
            // Whether the name is declared is not tested here but in Variable, when the operand is
            // used.
            value.Name = token.Text;
            if (i < line.Tokens.size() && line.Tokens[i].Kind == EToken::kOpen) {
                if (i + 2 >= line.Tokens.size() || line.Tokens[i + 1].Kind != EToken::kNumber ||
                    line.Tokens[i + 2].Kind != EToken::kClose) {
                    Fail(line.Number, "element number expected: NAME[k]");
                }
                value.Element = static_cast<int32_t>(line.Tokens[i + 1].Number);
                // Besides a written minus this refuses numbers above 0x7FFFFFFF, which the cast
                // has turned negative.
                if (value.Element < 0) Fail(line.Number, "element number expected: NAME[k]");
                i += 3;
            }
            return value;
        }
        default:
            Fail(line.Number, "operand expected, found '" + token.Text + "'");
    }
}

// Reads the comma-separated operands from token first to the end of the line. With no tokens left
// the list is empty, and each caller decides whether that is allowed.
std::vector<TValue> TAssembler::Operands(const TLine& line, size_t first) const {
    std::vector<TValue> values;
    size_t i = first;
    while (i < line.Tokens.size()) {
        values.push_back(Operand(line, i));
        if (i == line.Tokens.size()) break;
        // The second test refuses a trailing comma and keeps the next Operand call within the
        // line.
        if (line.Tokens[i].Kind != EToken::kComma || i + 1 == line.Tokens.size()) {
            Fail(line.Number, "',' expected between operands");
        }
        ++i;
    }
    return values;
}

// Going through uint32_t keeps the bit pattern, so -1 and 0xFFFFFFFF give the same word.
int32_t TAssembler::Int(const TValue& value, int line) const {
    if (value.Kind != EValueKind::kInt) Fail(line, "integer expected");
    return static_cast<int32_t>(static_cast<uint32_t>(value.Number));
}

// Looks up a name declared above this line. The reference points into variables_ and holds only
// until the next declaration adds to it.
const TVariable& TAssembler::Variable(const TValue& value, int line) const {
    std::u16string name;
    Utf8ToUtf16(value.Name, name);
    auto it = variableIndex_.find(name);
    if (it == variableIndex_.end()) Fail(line, "undeclared variable '" + value.Name + "'");
    const TVariable& variable = variables_[it->second];
    // A plain variable counts as one element, so NAME and NAME[0] pass and NAME[1] fails.
    if (value.Element >= std::max<int32_t>(variable.Count, 1)) {
        Fail(line, "element " + std::to_string(value.Element) + " is outside '" + value.Name + "'");
    }
    return variable;
}

// Opcodes have to go out through here so that frame_ can follow them. 0x06 opens an argument
// frame. 0x05 is not reported, because its two callers end the frame themselves with Close or
// Abandon before emitting it.
void TAssembler::Emit(uint8_t opcode) {
    code_.push_back(static_cast<char>(opcode));
    if (opcode == 0x06) {
        frame_.Open();
    } else if (opcode != 0x05) {
        frame_.Instruction(opcode);
    }
}

void TAssembler::EmitPosition(const TValue& value, int line) {
    if (value.Kind == EValueKind::kLabel) {
        // The offset is taken before the placeholder is written and so points at its first byte.
        fixups_.push_back({code_.size(), value.Name, line});
        Emit32(0);
        return;
    }
    Emit32(Int(value, line));
}

// Writes the push opcode that fits the operand, then its data. A label is pushed like an integer,
// with opcode 0x03, and its position is filled in later.
void TAssembler::EmitPush(const TValue& value, int line) {
    switch (value.Kind) {
        case EValueKind::kInt:
        case EValueKind::kLabel:
            Emit(0x03);
            EmitPosition(value, line);
            return;
        case EValueKind::kString:
            Emit(0x02);
            AppendScrambledString(code_, value.Text);
            return;
        case EValueKind::kVariable: {
            const TVariable& variable = Variable(value, line);
            Emit(VariableOpcode(variable.Area, variable.Type));
            // For an array b whose slots start at 1, b[2] pushes slot 3.
            Emit32(variable.Index + value.Element);
            return;
        }
        case EValueKind::kBytes:
            Fail(line, "a byte list cannot be pushed");
    }
}

// Called right after an instruction that needs one. The recorded position is that of the 0x14
// opcode itself: if a one-byte 0x11 stands at offset 0, the first return point has id 0 and
// position 1.
void TAssembler::EmitReturnPoint() {
    if (manualReturnPoints_) return;
    const int32_t id = static_cast<int32_t>(returnPoints_.size());
    returnPoints_.push_back(Here());
    Emit(0x14);
    Emit32(id);
}

// Assembles one instruction from the table. Some opcodes are finished in their own branches and
// return early; the rest share the operand switch near the end.
void TAssembler::Instruction(const TLine& line, const TInstructionInfo& info, bool unchecked) {
    std::vector<TValue> operands = Operands(line, 1);
    const int n = line.Number;
    const uint8_t op = info.Opcode;
    // The jumps and calls by name may push their names first.
    if (op == 0x10 || op == 0x11 || op == 0x15 || op == 0x16) {
        const size_t names = op == 0x10 || op == 0x11 ? 2 : 1;
        // With no operands the names are expected on the stack from push lines before. Otherwise
        // all must be given: two for 0x10 and 0x11, one for 0x15 and 0x16.
        if (!operands.empty() && operands.size() != names) {
            Fail(n, std::string(info.Mnemonic) + " takes no operand or " + std::to_string(names));
        }
        for (const TValue& value : operands) EmitPush(value, n);
        Emit(op);
        if (op == 0x11 || op == 0x16) EmitReturnPoint();
        return;
    }
    const size_t wanted = info.Operand == EOperand::kNone ? 0 : info.Operand == EOperand::kBlob ? 2 : 1;
    if (operands.size() != wanted) {
        Fail(n, std::string(info.Mnemonic) + " takes " + std::to_string(wanted) + " operand" +
                    (wanted == 1 ? "" : "s"));
    }
    // Ids written by hand would clash with the ones EmitReturnPoint numbers, so the two ways
    // exclude each other.
    if (op == 0x14 && !manualReturnPoints_) {
        Fail(n, "retpoint is written by the assembler unless the listing gives .returnpoints");
    }
    if (op == 0x05) {
        const uint32_t code = static_cast<uint32_t>(Int(operands[0], n));
        std::string reason;
        if (unchecked) {
            // Ends the tracked frame without comparing it with the command, which lets a listing
            // contain an exec that the check would refuse.
            frame_.Abandon();
        } else if (!frame_.Close(code, reason)) {
            Fail(n, "exec " + std::to_string(code) + ": " + reason + " (write exec! to skip the check)");
        }
        Emit(op);
        Emit32(static_cast<int32_t>(code));
        // A code that the command table doesn't know is still written, but gets no return point.
        const TCommandInfo* command = FindCommand(code);
        if (command && command->ReturnPoint) EmitReturnPoint();
        return;
    }
    int area = 0, type = 0;
    // A variable instruction may name its variable, whose area and type must then match the
    // opcode. An operand of another kind goes on to the general path, where no declaration is
    // consulted.
    if (IsVariableOpcode(op, area, type) && operands[0].Kind == EValueKind::kVariable) {
        const TVariable& variable = Variable(operands[0], n);
        if (variable.Area != area || variable.Type != type) {
            Fail(n,
                 "'" + operands[0].Name + "' is not of the area and type of " + std::string(info.Mnemonic));
        }
        Emit(op);
        Emit32(variable.Index + operands[0].Element);
        return;
    }
    // An operand error below can leave a lone opcode in code_, but it also throws, so Build does
    // not run on it.
    Emit(op);
    switch (info.Operand) {
        case EOperand::kNone:
            break;
        case EOperand::kInt:
            Emit32(Int(operands[0], n));
            break;
        case EOperand::kPosition:
            EmitPosition(operands[0], n);
            break;
        case EOperand::kString:
            if (operands[0].Kind != EValueKind::kString) Fail(n, "string expected");
            AppendScrambledString(code_, operands[0].Text);
            break;
        case EOperand::kBlob:
            if (operands[1].Kind != EValueKind::kBytes) Fail(n, "byte list expected: blob A, [bytes]");
            Emit32(Int(operands[0], n));
            // The length stands before the raw bytes: "blob 7, [0A FF]" writes the words 7 and 2,
            // then the two bytes.
            Emit32(static_cast<int32_t>(operands[1].Bytes.size()));
            code_ += operands[1].Bytes;
            break;
    }
    // Follows the highest mark number used. Build adds one to get a count, so a script whose
    // highest mark is 4 has 5.
    if (op >= 0x20 && op <= 0x22) highestMark_ = std::max(highestMark_, Int(operands[0], n));
    if (op == 0x0A) EmitReturnPoint();
}

// Expands one line into a whole call: opcode 0x06, a push for each argument in the order written,
// then 0x05 with the command's code and, where the table asks for it, a return point.
void TAssembler::Command(const TLine& line, const TCommandInfo& info) {
    std::vector<TValue> operands = Operands(line, 1);
    const int32_t count = static_cast<int32_t>(operands.size());
    if (count < info.MinArgs || count > info.MaxArgs) {
        std::string range = std::to_string(info.MinArgs);
        if (info.MaxArgs == kAnyArgumentCount) {
            range += " or more";
        } else if (info.MaxArgs != info.MinArgs) {
            range += "-" + std::to_string(info.MaxArgs);
        }
        Fail(line.Number,
             std::string(info.Mnemonic) + " takes " + range + " arguments, not " + std::to_string(count));
    }
    Emit(0x06);
    for (const TValue& value : operands) EmitPush(value, line.Number);
    // Ends the frame that 0x06 opened. The number of arguments was compared with the table above,
    // so Close is not needed.
    frame_.Abandon();
    Emit(0x05);
    Emit32(static_cast<int32_t>(info.Code));
    if (info.ReturnPoint) EmitReturnPoint();
}

// Packs the collected state into the two outputs without changing it. Exported labels go out in
// source order.
void TAssembler::Build(TAssembledScript& out) const {
    CompiledScript script;
    script.header = header_;
    script.readMarks = readMarks_ ? *readMarks_ : highestMark_ + 1;
    for (const TExported& label : exported_) script.labels.emplace_back(label.Position, label.Name);
    script.returnPoints = returnPoints_;
    script.separator = separator_;
    script.code.bytes = code_;
    out.Script = WriteCompiledScript(script);

    MemoryDefinition memory;
    memory.header = memoryHeader_;
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            // By default a size is the number of slots handed out. It doesn't depend on the
            // initial values, which can end earlier because trailing empty ones are dropped.
            memory.sizes[area][type] = sizes_[area][type] ? *sizes_[area][type] : nextIndex_[area][type];
        }
    }
    for (const TVariable& v : variables_) {
        memory.names[v.Area][v.Type].push_back({v.Index, v.Name, v.Count});
    }
    for (int area = 0; area < 3; ++area) {
        for (int type = 0; type < 3; ++type) {
            std::vector<TRunItem>& runs = memory.runs[area][type];
            // Given items win over the values from declarations, which are then not written for
            // this area and type.
            if (rawRuns_[area][type]) {
                runs = *rawRuns_[area][type];
            } else if (type == 0) {
                runs = EncodeIntRuns(intValues_[area][0]);
            } else if (type == 1) {
                const std::vector<int32_t>& values = intValues_[area][1];
                // Each flag is one int32_t up to here; EncodeBoolRuns packs them as bits.
                runs = EncodeBoolRuns(std::vector<bool>(values.begin(), values.end()));
            } else {
                runs = EncodeStringRuns(stringValues_[area]);
            }
        }
    }
    out.Memory = WriteMemoryDefinition(memory);
}

}  // namespace

std::vector<TRunItem> EncodeIntRuns(const std::vector<int32_t>& values) {
    return EncodeRuns(values, 0);
}

std::vector<TRunItem> EncodeBoolRuns(const std::vector<bool>& flags) {
    // Packs 32 flags to a word, rounded up, with flag i in bit i % 32 of word i / 32. If only flag
    // 33 of 34 is set, the words are 0 and 2, and the runs are -2, 0, 2.
    std::vector<int32_t> words((flags.size() + 31) / 32, 0);
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i])
            words[i / 32] = static_cast<int32_t>(static_cast<uint32_t>(words[i / 32]) | 1u << (i % 32));
    }
    return EncodeRuns(words, 0);
}

std::vector<TRunItem> EncodeStringRuns(const std::vector<std::u16string>& values) {
    return EncodeRuns(values, std::u16string());
}

// On malformed input it returns false and leaves in out what was converted up to that point.
bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        if (!NextCodePoint(text, i, c)) return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

// Never fails: a surrogate without its partner becomes U+FFFD, so the result is well-formed UTF-8
// for any input.
std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
            // step of i skips the second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Returns true with out filled, or false with error set. The error text is not touched on success,
// and out is not touched on failure, because Build runs last. Exceptions other than TAsmFailure
// pass through to the caller.
bool AssembleListing(std::string_view source, std::string_view fileName, TAssembledScript& out,
                     std::string& error) {
    // A byte-order mark some editors put in front of UTF-8 text.
    if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
    try {
        std::vector<TLine> lines;
        int number = 0;
        size_t start = 0;
        // With <= the text after the last newline counts as a line even when empty. At the end of
        // the source start becomes size + 1, which ends the loop.
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string_view::npos) end = source.size();
            ++number;
            // All lines are cut into tokens before any statement runs, so a bad token near the end
            // is reported ahead of a wrong statement near the top.
            lines.push_back({number, Tokenize(source.substr(start, end - start), number)});
            start = end + 1;
        }
        TAssembler assembler;
        assembler.Run(lines);
        assembler.Build(out);
        return true;
    } catch (const TAsmFailure& failure) {
        error = std::string(fileName) + ":" + std::to_string(failure.Line) + ": " + failure.Message;
        return false;
    }
}

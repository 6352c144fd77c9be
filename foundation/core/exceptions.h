#pragma once
// The engine's exception types, thrown by value.
//   TException: shell and file-open failures (a result code and a text, e.g. the file path).
//   TError:     script-engine and resource errors (a code, an argument text, and a message built from
//               the installed error-text table).
//   TExit:      unwinds out of the JPEG decoder back into its filter.

#include <cstdint>
#include <string>

// One row of an error-text table; a table ends with a row whose code is 0.
struct TErrorText {
    int32_t code;
    const char16_t* text;
};

// The engine's own table of error texts (codes 0x1001-0x1012 and 0x2001-0x2004).
extern const TErrorText kEngineErrorTexts[];

// Installs the process-wide table that TError::GetMessage reads (the engine application does this
// in its constructor). nullptr means no table.
void InstallErrorTexts(const TErrorText* table);
const TErrorText* InstalledErrorTexts();

class TException {
public:
    TException(int32_t code, std::u16string text = {}) : code_(code), text_(std::move(text)) {}
    int32_t GetCode() const { return code_; }
    const std::u16string& GetText() const { return text_; }

private:
    int32_t code_;
    std::u16string text_;
};

class TError {
public:
    TError(int32_t code, std::u16string argument = {}) : code_(code), argument_(std::move(argument)) {}
    int32_t GetCode() const { return code_; }
    const std::u16string& GetArgument() const { return argument_; }
    // "error %04x: " followed by the table text for the code ("%s" when the code has no row), formatted
    // with the code and the argument text; kept in the object and returned.
    const std::u16string& GetMessage();

private:
    int32_t code_;
    std::u16string argument_;
    std::u16string message_;
};

class TExit {};

[[noreturn]] void ThrowError(int32_t code);
[[noreturn]] void ThrowErrorText(int32_t code, std::u16string argument);

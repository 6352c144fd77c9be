/*
 * Pulls 16-bit units from a stream one at a time and groups them into tokens, from which the CSV
 * reader builds fields and records. A token ends only when the delimiter after it has been read,
 * so that unit is given back by seeking two bytes backwards; the stream must therefore be
 * seekable. ReadField steers by delimiter_, which NextToken sets anew with each token, and leaves
 * endOfRecord_ for ReadRecord to stop on.
 */
#include "foundation/core/csv_reader.h"

#include "foundation/core/stream.h"

namespace {

// LF, CR, TAB, space and every printable ASCII character that is not a letter, a digit, '@' or '_'.
constexpr char16_t kDefaultDelimiters[] = u"\n\r\t !\"#$%&'()*+,-./:;<=>?[\\]^`{|}~";
static_assert(std::size(kDefaultDelimiters) - 1 == 34);

constexpr char16_t kCsvDelimiters[] = u"\n\r\",";

bool IsIn(std::u16string_view set, char16_t unit) {
    return unit == 0 || set.find(unit) != std::u16string_view::npos;
}

}  // namespace

TTokenizer::TTokenizer() : delimiters_(kDefaultDelimiters) {}

bool TTokenizer::SetSource(TStream* stream) {
    source_ = stream;
    return true;
}

bool TTokenizer::IsEof() const {
    return !source_ || source_->IsEof();
}

bool TTokenizer::ReadUnit(char16_t& unit) {
    if (IsEof()) return false;
    // The end flag is tested again after the read, because the read itself may raise it; the unit
    // is then no input and must not be used.
    unit = source_->ReadU16();
    return !source_->IsEof();
}

void TTokenizer::PutBack() {
    source_->Seek(-2, kSeekCurrent);
}

std::u16string TTokenizer::ReadToken(std::u16string_view delimiters, bool& wasDelimiter) {
    wasDelimiter = true;
    std::u16string token;
    char16_t unit;
    if (!ReadUnit(unit)) return token;
    token.push_back(unit);
    if (IsIn(delimiters, unit)) return token;
    wasDelimiter = false;
    while (ReadUnit(unit)) {
        if (IsIn(delimiters, unit)) {
            PutBack();
            break;
        }
        token.push_back(unit);
    }
    return token;
}

std::u16string TTokenizer::NextToken(std::u16string_view delimiters) {
    token_ = ReadToken(delimiters, delimiter_);
    return token_;
}

std::u16string TTokenizer::PeekToken(std::u16string_view delimiters) {
    if (!source_) return {};
    uint32_t position = source_->Tell();
    // The delimiter answer goes to a local, so delimiter_ and token_ still describe the last
    // NextToken.
    bool wasDelimiter = false;
    std::u16string token = ReadToken(delimiters, wasDelimiter);
    source_->Seek(static_cast<int32_t>(position), kSeekBegin);
    return token;
}

TCsvReader::TCsvReader() {
    delimiters_ = kCsvDelimiters;
}

void TCsvReader::AbsorbSecondLineEnd() {
    char16_t unit;
    // Nothing is put back when the input ended here, since no unit was read.
    if (ReadUnit(unit) && unit != u'\n' && unit != u'\r') PutBack();
}

std::u16string TCsvReader::ReadField() {
    std::u16string field;
    endOfRecord_ = false;
    if (IsEof()) return field;
    for (;;) {
        std::u16string token = NextToken();
        if (token.empty()) break;  // the input has ended
        if (delimiter_ && token == u",") break;
        if (delimiter_ && (token == u"\n" || token == u"\r")) {
            AbsorbSecondLineEnd();
            endOfRecord_ = true;
            break;
        }
        // Commas and line ends lose their meaning between quotes, as only the quote is a delimiter
        // there. For "a""b", the parts are a, a doubled quote and b, giving a"b; the comma after
        // the closing quote then ends the field in the outer loop.
        if (delimiter_ && token == u"\"") {
            while (!IsEof()) {
                std::u16string part = NextToken(u"\"");
                if (part.empty()) break;
                // A NUL also comes back as a delimiter, so the part is compared with the quote
                // itself; a NUL inside quotes stays in the field.
                if (!delimiter_ || part != u"\"") {
                    field += part;
                    continue;
                }
                char16_t unit;
                if (ReadUnit(unit) && unit == u'"') {
                    field.push_back(u'"');
                    continue;
                }
                if (!IsEof()) PutBack();
                break;
            }
        } else {
            field += token;
        }
        if (IsEof()) break;
    }
    return field;
}

void TCsvReader::ReadRecord(std::vector<std::u16string>& fields) {
    if (!source_) return;
    for (;;) {
        // Fields are appended without clearing the vector, so a caller reusing it empties it
        // first.
        fields.push_back(ReadField());
        if (endOfRecord_ || IsEof()) break;
    }
}

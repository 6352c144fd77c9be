#pragma once
// TTokenizer splits UTF-16 text read from a stream into tokens at a set of delimiter units;
// TCsvReader reads comma-separated records with quoted fields on top of it. Both read the stream's
// raw 16-bit units (whatever its encoding setting), so their input is UTF-16LE text.

#include <string>
#include <string_view>
#include <vector>

class TStream;

class TTokenizer {
  public:
    TTokenizer();
    virtual ~TTokenizer() = default;

    // The stream is not owned.
    virtual bool SetSource(TStream* stream);
    // True when there is no stream or the stream's end flag is set.
    virtual bool IsEof() const;
    // Whether the last token NextToken returned was a single delimiter.
    virtual bool IsDelimiter() const { return delimiter_; }
    // The next token: a single delimiter unit, or the units up to the next delimiter (which is put
    // back); empty at the end of the input. A NUL unit is a delimiter of every set.
    virtual std::u16string NextToken(std::u16string_view delimiters);
    virtual std::u16string NextToken() { return NextToken(delimiters_); }
    // The token NextToken would give, without moving on or changing the current token.
    virtual std::u16string PeekToken(std::u16string_view delimiters);
    virtual std::u16string PeekToken() { return PeekToken(delimiters_); }

    const std::u16string& CurrentToken() const { return token_; }
    const std::u16string& Delimiters() const { return delimiters_; }

  protected:
    // One unit of input; false at the end.
    bool ReadUnit(char16_t& unit);
    void PutBack();
    std::u16string ReadToken(std::u16string_view delimiters, bool& wasDelimiter);

    TStream* source_ = nullptr;
    bool delimiter_ = false;
    std::u16string token_;
    std::u16string delimiters_;
    std::u16string extra_;  // kept for derived readers
};

class TCsvReader : public TTokenizer {
  public:
    TCsvReader();

    // Appends the fields of one record; nothing without a stream.
    virtual void ReadRecord(std::vector<std::u16string>& fields);
    // One field: up to a comma or a line end (CR LF, LF CR, CR CR and LF LF each end one record),
    // with quoted sections ("" inside them is one quote).
    virtual std::u16string ReadField();

    bool IsEndOfRecord() const { return endOfRecord_; }

  private:
    // After a line end: a following CR or LF belongs to it; anything else is put back.
    void AbsorbSecondLineEnd();

    bool endOfRecord_ = false;
};

/*
 * Checks the CSV reader and the tokenizer on UTF-16 text, read from memory and, for the reader,
 * from a file as well. Utf16Bytes turns a literal into bytes, a stream is laid over them, and
 * ReadAll collects records until the reader reports the end. The strings that hold the bytes stay
 * alive as long as the streams over them.
 */
#include "foundation/core/csv_reader.h"

#include <gtest/gtest.h>

#include "foundation/core/stream.h"
#include "tests/support/temp_folder.h"

namespace {

using Records = std::vector<std::vector<std::u16string>>;

// Reads records until the input ends (a final line end leaves one empty record, as the reader
// reports it).
Records ReadAll(TStream& stream) {
    TCsvReader reader;
    reader.SetSource(&stream);
    Records records;
    // The guard stops after 100 records, so a reader that never reports its end fails the
    // comparison instead of hanging the test. Empty input still enters the loop once, because the
    // end is not reported before the first read.
    for (int guard = 0; guard < 100 && !reader.IsEof(); ++guard) {
        std::vector<std::u16string> fields;
        reader.ReadRecord(fields);
        records.push_back(fields);
    }
    return records;
}

std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    // Each unit goes out low byte first, whatever the byte order of the machine: u"a" becomes 61
    // 00. No byte order mark is put in front.
    for (char16_t unit : text)
        bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

TEST(CsvReaderTest, ReadsRecordsFieldByField) {
    struct Case {
        std::u16string text;
        Records records;
    };
    // Inside quotes a comma is text and a doubled quote stands for one. Two line-end units in a
    // row, in whatever mix, close one record, so the third \n in "x\n\n\ny" closes an empty one.
    const Case cases[] = {
        {u"a,\"b,\"\"c\"\"\",d\r\nnext", {{u"a", u"b,\"c\"", u"d"}, {u"next"}}},
        {u"", {{u""}}},
        {u"x", {{u"x"}}},
        {u"a,,b\n", {{u"a", u"", u"b"}}},
        {u"a\r\n", {{u"a"}, {u""}}},    // the input has not ended after CR LF: one more (empty) record
        {u"x\n\ny", {{u"x"}, {u"y"}}},  // two line ends: no empty record
        {u"x\n\n\ny", {{u"x"}, {u""}, {u"y"}}},  // three: one record with an empty field
        {u"x\r\ry\n\rz", {{u"x"}, {u"y"}, {u"z"}}},
        {u"\"q\"tail,\"open",
         {{u"qtail", u"open"}}},  // text after a quote joins; an open quote runs to the end
        {u"\"a\nb\"", {{u"a\nb"}}},
    };
    for (const auto& c : cases) {
        std::string bytes = Utf16Bytes(c.text);
        TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(ReadAll(stream), c.records)
            << testing::PrintToString(std::string(bytes.begin(), bytes.end()));
    }
}

TEST(CsvReaderTest, ReadsFromFileStreams) {
    TempFolder temp;
    // No line end follows the last record, so exactly two records come back.
    temp.WriteHost("list.csv", Utf16Bytes(u"img01,\"a\"\"b\"\r\nimg02,c"));
    TFileStream file(temp.Win(u"list.csv"), 0x00);
    EXPECT_EQ(ReadAll(file), (Records{{u"img01", u"a\"b"}, {u"img02", u"c"}}));
}

TEST(CsvReaderTest, TokenizerSplitsAtDelimiters) {
    std::string bytes = Utf16Bytes(u"foo_bar1+2 @x");
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TTokenizer tokenizer;
    EXPECT_EQ(tokenizer.Delimiters().size(), 34u);
    EXPECT_TRUE(tokenizer.IsEof());
    tokenizer.SetSource(&stream);
    // Underscores and digits belong to a word, so foo_bar1 stays whole. Peeking shows the next
    // token without changing the current one.
    EXPECT_EQ(tokenizer.PeekToken(), u"foo_bar1");
    EXPECT_EQ(tokenizer.NextToken(), u"foo_bar1");
    EXPECT_FALSE(tokenizer.IsDelimiter());
    EXPECT_EQ(tokenizer.PeekToken(), u"+");
    EXPECT_EQ(tokenizer.CurrentToken(), u"foo_bar1");
    EXPECT_EQ(tokenizer.NextToken(), u"+");
    EXPECT_TRUE(tokenizer.IsDelimiter());
    EXPECT_EQ(tokenizer.NextToken(), u"2");
    // A delimiter is a token of its own and spaces are not skipped. '@' is no default delimiter,
    // so it stays joined to the x.
    EXPECT_EQ(tokenizer.NextToken(), u" ");
    EXPECT_EQ(tokenizer.PeekToken(), u"@x");
    EXPECT_EQ(tokenizer.NextToken(), u"@x");
    EXPECT_EQ(tokenizer.NextToken(), u"");
    EXPECT_TRUE(tokenizer.IsEof());

    // The explicit length keeps the zero unit in the text. With x as the sole delimiter passed in,
    // the zero still splits ab from cd and comes back as a token.
    std::string withNul = Utf16Bytes(std::u16string(u"ab\0cd", 5));
    TMemoryStream nul(withNul.data(), static_cast<uint32_t>(withNul.size()));
    tokenizer.SetSource(&nul);
    EXPECT_EQ(tokenizer.NextToken(u"x"), u"ab");
    EXPECT_EQ(tokenizer.NextToken(u"x"), std::u16string(1, u'\0'));
    EXPECT_EQ(tokenizer.NextToken(u"x"), u"cd");
}

}  // namespace

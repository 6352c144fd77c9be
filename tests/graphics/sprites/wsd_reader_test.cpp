/*
 * Checks how the reader cuts text into lines and finds the keys of one section, as strings,
 * integers or comma-separated fields. A small wrapper turns a literal into a stream and opens the
 * reader on it; a test then selects a section and looks keys up in it. Lookups of strings and
 * integers that find nothing give back the caller's fallback.
 */
#include "graphics/sprites/wsd_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/stream.h"
#include "platform/text/text.h"

namespace {

// The reader over UTF-16LE text (no byte-order mark: the reader starts after it).
class Reader {
  public:
    // Writes each unit with its low byte first, so "A" (0x0041) becomes 41 00. The buffer is
    // completed before the stream gets its address, because a later push_back could move it.
    explicit Reader(std::u16string_view text) {
        for (char16_t unit : text) {
            bytes_.push_back(static_cast<char>(unit & 0xFF));
            bytes_.push_back(static_cast<char>(unit >> 8));
        }
        stream_ = std::make_unique<TMemoryStream>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
        EXPECT_TRUE(reader_.Open(*stream_));
    }
    TWsdReader& operator*() { return reader_; }
    TWsdReader* operator->() { return &reader_; }

  private:
    // The order matters: the reader is destroyed first, then the stream, and the bytes under it
    // last.
    std::string bytes_;
    std::unique_ptr<TMemoryStream> stream_;
    TWsdReader reader_;
};

TEST(WsdReaderTest, LooksUpKeysOfTheWantedSectionOnly) {
    Reader reader(
        u"early=before any header\r\n"
        u"[A]\r\n"
        u"key=first\r\n"
        u"key=second\r\n"
        u"Key=capital\r\n"
        u" key=blank before\r\n"
        u"=no key\r\n"
        u"[]\r\n"
        u"inBroken=still A\r\n"
        u"[B] trailing text\r\n"
        u"key=of B\r\n"
        u"early=in B\r\n"
        u"[A]\r\n"
        u"late=A again\r\n"
        u"key=not the first");

    reader->SetSection(u"A");
    EXPECT_EQ(reader->GetString(u"key", u"-"), u"first");  // the first of two equal keys wins
    EXPECT_EQ(reader->GetString(u"Key", u"-"), u"capital");
    EXPECT_EQ(reader->GetString(u" key", u"-"), u"blank before");
    // The line "=no key" does not make an empty key that could be found.
    EXPECT_EQ(reader->GetString(u"", u"-"), u"-");
    // "[]" is no header, so the section goes on.
    EXPECT_EQ(reader->GetString(u"inBroken", u"-"), u"still A");
    // A section that comes back adds its keys.
    EXPECT_EQ(reader->GetString(u"late", u"-"), u"A again");
    // The key stands before the first header and again in B, but never in A.
    EXPECT_EQ(reader->GetString(u"early", u"-"), u"-");

    reader->SetSection(u"B");
    // Text after the closing bracket does not spoil the header, so B was opened.
    EXPECT_EQ(reader->GetString(u"key", u"-"), u"of B");
    EXPECT_EQ(reader->GetString(u"early", u"-"), u"in B");
    EXPECT_EQ(reader->GetString(u"late", u"-"), u"-");

    // A key line before any header is never found, whatever the wanted section.
    reader->SetSection(u"");
    EXPECT_EQ(reader->GetString(u"early", u"-"), u"-");
    reader->SetSection(u"a");
    EXPECT_EQ(reader->GetString(u"key", u"-"), u"-");  // section names compare exactly
}

TEST(WsdReaderTest, LinesEndAtLfWithOrWithoutCr) {
    Reader reader(u"[S]\na=1\r\nb= 2 \nlast=no line end");
    reader->SetSection(u"S");
    EXPECT_EQ(reader->GetString(u"a", u""), u"1");
    EXPECT_EQ(reader->GetString(u"b", u""), u" 2 ");  // values are not trimmed
    EXPECT_EQ(reader->GetString(u"last", u""), u"no line end");
}

TEST(WsdReaderTest, IntegersReadAsWcstolWithBase0) {
    // The prefix chooses the base: 010 is 8 and 0x10 is 16. Reading stops at the first character
    // that does not fit, so " -12abc" gives -12 and "abc" gives 0, not the fallback. A value too
    // large is held at the int32_t maximum.
    Reader reader(
        u"[N]\r\noctal=010\r\nhex=0x10\r\nsigned= -12abc\r\nletters=abc\r\nempty=\r\nhuge=99999999999\r\n");
    reader->SetSection(u"N");
    struct Case {
        const char16_t* key;
        int32_t expected;
    };
    const Case cases[] = {
        {u"octal", 8},    {u"hex", 16},          {u"signed", -12},
        {u"letters", 0},  {u"empty", 77},  // an empty value gives the fallback
        {u"missing", 77}, {u"huge", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader->GetInt(c.key, 77), c.expected) << platform::Utf16ToUtf8(c.key);
}

TEST(WsdReaderTest, FieldsSplitAtEveryComma) {
    Reader reader(u"[F]\r\nchip=1, 10, 20,,x\r\nempty=\r\n");
    reader->SetSection(u"F");
    std::vector<std::u16string> list{u"kept"};
    // Fields are appended to what the list already holds, and the result is the size of the whole
    // list: one kept entry and five fields make 6. The empty field between two commas counts, and
    // blanks stay.
    EXPECT_EQ(reader->GetFields(u"chip", list), 6);
    EXPECT_EQ(list, (std::vector<std::u16string>{u"kept", u"1", u" 10", u" 20", u"", u"x"}));
    // An empty or missing value returns 0 and leaves the list as it was.
    EXPECT_EQ(reader->GetFields(u"empty", list), 0);
    EXPECT_EQ(reader->GetFields(u"missing", list), 0);
    EXPECT_EQ(list.size(), 6u);
}

TEST(WsdReaderTest, ClearForgetsLinesAndSection) {
    Reader reader(u"[S]\r\nk=v\r\n");
    reader->SetSection(u"S");
    reader->Clear();
    EXPECT_EQ(reader->GetLineCount(), 0u);
    EXPECT_EQ(reader->GetString(u"k", u"-"), u"-");
}

TEST(WsdReaderTest, AnEmptyStreamHasNoKeys) {
    TMemoryStream stream(nullptr, 0);
    TWsdReader reader;
    // A stream without any bytes is no error; it opens as a text without lines.
    EXPECT_TRUE(reader.Open(stream));
    reader.SetSection(u"S");
    EXPECT_EQ(reader.GetString(u"k", u"-"), u"-");
}

}  // namespace

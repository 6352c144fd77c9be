/*
 * Runs memory, movable-block, file and resource streams through their calls and pins down returned
 * counts, position, size and end flag. Text enters as UTF-16 and is stored in the stream's
 * encoding, so many tests write, compare raw bytes and then read back. Reading and writing share
 * one position, which is why a seek to 0 stands between the two. Rewind is different from that
 * seek: it empties the stream as well. The tests build their own streams, and those that need
 * files use a temporary folder.
 */
#include "foundation/core/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "foundation/core/exceptions.h"
#include "tests/support/temp_folder.h"

namespace {

// Copies by size rather than up to a terminator, so the zero bytes of UTF-16 text survive. The
// copy starts at the buffer's first byte, wherever the stream position is.
std::string Bytes(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// An empty line alone does not end the loop, since "\n\n" must give two empty lines. A last line
// without a newline may arrive with the end flag already set, so it is kept because it has text.
std::vector<std::u16string> ReadAllLines(TStream& stream) {
    std::vector<std::u16string> lines;
    // The limit turns a stream that never reports its end into a failed comparison instead of an
    // endless loop.
    for (int guard = 0; guard < 100; ++guard) {
        std::u16string line;
        stream.ReadLine(line);
        if (stream.IsEof() && line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

TEST(StreamTest, LineRulesInEveryEncoding) {
    struct Case {
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // A CR is dropped wherever it stands, so "a\rb\nc" reads as "ab" and "c". A zero ends a line
    // just as LF does; that case passes its length of 4 because a plain literal would stop at the
    // zero.
    const Case cases[] = {
        {"ab\r\ncd", {u"ab", u"cd"}}, {"ab\r\r\n", {u"ab"}},
        {"a\rb\nc", {u"ab", u"c"}},   {std::string("x\0y\n", 4), {u"x", u"y"}},
        {"\n\n", {u"", u""}},
    };
    for (int encoding : {kEncodingSjis, kEncodingUtf8, kEncodingAnsi, kEncodingUtf16}) {
        for (const auto& c : cases) {
            std::string bytes = c.bytes;
            if (encoding == kEncodingUtf16) {
                bytes.clear();
                // Widens each byte to a little-endian UTF-16 unit, so 'a' becomes 61 00. This is
                // enough because the cases hold nothing outside ASCII.
                for (char b : c.bytes) bytes += std::string{b, '\0'};
            }
            TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), encoding);
            EXPECT_EQ(ReadAllLines(stream), c.lines) << "encoding " << encoding << " case " << c.bytes;
        }
    }
    TMemoryStream empty;
    std::u16string line = u"old";
    // Reading from an empty stream must clear the caller's string, not leave "old" in it.
    empty.ReadLine(line);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(empty.IsEof());
}

TEST(StreamTest, EveryStreamKindRoundTripsValuesAndLines) {
    TempFolder temp;
    // Each factory call gives a fresh stream. The file kind reuses one path, and its create-always
    // mode empties the file left by the previous encoding.
    const std::function<std::unique_ptr<TStream>(int)> kinds[] = {
        [](int encoding) { return std::make_unique<TMemoryStream>(encoding); },
        [](int encoding) {
            auto stream = std::make_unique<TLocalMemoryStream>();
            stream->SetEncoding(encoding);
            return stream;
        },
        [&](int encoding) {
            return std::make_unique<TFileStream>(temp.Win(u"round.bin"),
                                                 TFileStream::kModeReadWrite | TFileStream::kModeCreateAlways,
                                                 encoding);
        },
    };
    for (size_t kind = 0; kind < std::size(kinds); ++kind) {
        for (int encoding : {kEncodingUtf16, kEncodingSjis, kEncodingUtf8, kEncodingAnsi}) {
            auto stream = kinds[kind](encoding);
            // The three numbers take 1 + 2 + 4 = 7 bytes, so the text begins at an odd offset and
            // UTF-16 units are read unaligned.
            stream->WriteU8(0xA1);
            stream->WriteS16(-2);
            stream->WriteU32(0x89ABCDEF);
            // Each LF is stored as CR LF, and ReadLine takes both away again, so the lines come
            // back without any trace of the CR.
            stream->WriteLine(u"あa\nb\n");
            stream->WriteText(u"終");
            ASSERT_TRUE(stream->Seek(0, kSeekBegin));
            EXPECT_EQ(stream->ReadU8(), 0xA1);
            EXPECT_EQ(stream->ReadS16(), -2);
            EXPECT_EQ(stream->ReadU32(), 0x89ABCDEFu);
            std::u16string line;
            stream->ReadLine(line);
            EXPECT_EQ(line, u"あa") << kind << "/" << encoding;
            stream->ReadLine(line);
            EXPECT_EQ(line, u"b");
            EXPECT_EQ(stream->ReadChar(), u'終');
            // Everything written has been consumed by now; this read runs past the last byte and
            // raises the end flag.
            stream->ReadU8();
            EXPECT_TRUE(stream->IsEof());
        }
    }
}

TEST(StreamTest, BufferLineFormsCutLongLines) {
    // The line is longer than one call can deliver: 1500 = 1023 + 477. The size argument is in
    // bytes, so the 2048-byte buffer holds 1024 units, one of them for the terminator.
    std::string text(1500, 'x');
    text += "\nend\n";
    TMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), kEncodingSjis);
    char16_t buffer[1024];
    // A byte encoding reads at most 1023 bytes per call; the rest comes with the next call.
    EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 1023u);
    EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 477u);
    // The LF was consumed with the 477-unit remainder; otherwise this call would answer an empty
    // line.
    EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::u16string(buffer), u"end");
    // A small buffer holds size / 2 - 1 units.
    stream.Seek(0, kSeekBegin);
    EXPECT_EQ(stream.ReadLine(buffer, 8), 3u);

    const char16_t units[] = u"hello\r\nworld";
    // Subtracting 2 leaves out the literal's terminating unit, so the stream holds just the 12
    // units of text.
    TMemoryStream wide(units, sizeof units - 2);
    char16_t small[4];
    EXPECT_EQ(wide.ReadLineW(small, sizeof small), 3u);
    EXPECT_EQ(std::u16string(small), u"hel");
    char narrow[3];
    TMemoryStream bytes("abc\n", 4, kEncodingSjis);
    // The narrow form counts bytes: three bytes of room give two characters and a terminator.
    EXPECT_EQ(bytes.ReadLineA(narrow, sizeof narrow), 2u);
    EXPECT_EQ(std::string(narrow), "ab");
}

TEST(StreamTest, WritingTextAndCharacters) {
    TMemoryStream utf16;
    utf16.WriteLine(u"a\nb");
    // WriteLine expands LF but adds no line end of its own: the bytes stop after 'b'. The count of
    // 8 is needed because the expected text contains zeros.
    EXPECT_EQ(Bytes(utf16), std::string("a\0\r\0\n\0b\0", 8));
    utf16.Rewind();
    utf16.WriteLine(u"\r\n");
    EXPECT_EQ(Bytes(utf16), std::string("\r\0\r\0\n\0", 6));  // a CR in the text stays: CR CR LF

    TMemoryStream sjis(kEncodingSjis);
    EXPECT_EQ(sjis.WriteChar(u'\u3042'), 2u);
    EXPECT_EQ(Bytes(sjis), "\x82\xA0");
    sjis.Seek(0, kSeekBegin);
    EXPECT_EQ(sjis.ReadChar(), u'\u3042');

    struct Case {
        int encoding;
        std::u16string text;
        std::string bytes;
    };
    // The last case has no Shift-JIS code and is stored as the substitute 81 A0.
    const Case cases[] = {
        {kEncodingSjis, u"あA\n", "\x82\xA0\x41\r\n"},
        {kEncodingUtf8, u"é\n", "\xC3\xA9\r\n"},
        {kEncodingAnsi, u"あ?\n", "\x82\xA0?\r\n"},
        {kEncodingSjis, u"\u0E01", "\x81\xA0"},
    };
    for (const auto& c : cases) {
        TMemoryStream line(c.encoding);
        line.WriteLine(c.text);
        EXPECT_EQ(Bytes(line), c.bytes) << c.encoding;
        TMemoryStream chars(c.encoding);
        for (char16_t unit : c.text) chars.WriteChar(unit);
        chars.Seek(0, kSeekBegin);
        std::u16string back;
        // Reads as many characters as the text has units, so a newline has to come back as one
        // u'\n'.
        for (size_t i = 0; i < c.text.size(); ++i) back.push_back(chars.ReadChar());
        // A substituted character cannot be turned back into the unit that was written, so only
        // its stored bytes are checked.
        if (c.text != u"\u0E01") {
            EXPECT_EQ(back, c.text) << c.encoding;
        }
    }
    TMemoryStream utf8(kEncodingUtf8);
    EXPECT_EQ(utf8.WriteChar(u'a'), 1u);
    EXPECT_EQ(utf8.WriteChar(u'\u3042'), 2u);  // the count is 2 for any multi-byte character
    // One byte for 'a' and three for U+3042: the size shows the real bytes even where the returned
    // count does not.
    EXPECT_EQ(utf8.Size(), 4u);
    EXPECT_EQ(utf8.WriteText(u"x\ny"), 3u);
    // WriteStringW counts two bytes for its single unit even though the stream is set to UTF-8.
    EXPECT_EQ(utf8.WriteStringW(u"z"), 2u);
}

TEST(StreamTest, MemoryGrowthAndTypedValues) {
    TMemoryStream stream;
    EXPECT_EQ(stream.WriteU8(1), 1u);
    EXPECT_EQ(stream.Capacity(), 2048u);
    std::string block(2048, 'b');
    // One byte is already stored, so 2049 are needed and the first 2048-byte buffer has to grow.
    EXPECT_EQ(stream.Write(block.data(), 2048), 2048u);
    EXPECT_EQ(stream.Capacity(), 4096u);

    stream.Rewind();
    EXPECT_EQ(stream.WriteU16(0x1234) + stream.WriteU32(0xDEADBEEF) + stream.WriteS8(-2), 7u);
    // Values are stored low byte first: 0x1234 becomes 34 12, and -2 becomes the single byte FE.
    EXPECT_EQ(Bytes(stream), "\x34\x12\xEF\xBE\xAD\xDE\xFE");
    stream.Seek(0, kSeekBegin);
    EXPECT_EQ(stream.ReadU16(), 0x1234);
    EXPECT_EQ(stream.ReadS32(), static_cast<int32_t>(0xDEADBEEF));
    EXPECT_EQ(stream.ReadS8(), -2);
    // Reading exactly up to the last byte does not set the end flag; a read has to come up short
    // first.
    EXPECT_FALSE(stream.IsEof());

    // One byte left: a 16-bit read gives 0, sets the end flag and does not advance.
    stream.Seek(-1, kSeekEnd);
    EXPECT_EQ(stream.ReadU16(), 0);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), 6u);
    // The failed 16-bit read left the last byte in place, and a read that succeeds clears the end
    // flag again.
    EXPECT_EQ(stream.ReadU8(), 0xFE);
    EXPECT_FALSE(stream.IsEof());
    char sink[4];
    EXPECT_EQ(stream.Read(sink, 4), 0u);
    EXPECT_TRUE(stream.IsEof());
    stream.Seek(0, kSeekBegin);
    EXPECT_FALSE(stream.IsEof());
}

// Faults of the original memory stream that must not come back.
TEST(StreamTest, MemoryStreamNeverWritesOutsideItsBuffer) {
    // A caller's buffer is never reallocated or written past its size.
    char caller[8] = "abcdefg";
    TMemoryStream borrowed;
    borrowed.Attach(caller, 4, false);
    borrowed.Seek(2, kSeekBegin);
    // Position 2 in a 4-byte buffer leaves room for "XY" only, so the write is cut short and 'e'
    // behind the limit stays.
    EXPECT_EQ(borrowed.Write("XYZ", 3), 2u);
    EXPECT_EQ(std::string(caller), "abXYefg");
    EXPECT_EQ(borrowed.GetBuffer(), reinterpret_cast<uint8_t*>(caller));
    EXPECT_EQ(borrowed.WriteU32(1), 0u);
    const char constant[] = "const";
    // A stream built over constant data refuses writes even at position 0, where five bytes lie
    // ahead.
    TMemoryStream readOnly(constant, 5);
    EXPECT_EQ(readOnly.Write("x", 1), 0u);
    EXPECT_EQ(readOnly.WriteU8('x'), 0u);

    // A seek before the start is refused; past the data the gap reads as zeros after a write.
    TMemoryStream stream;
    stream.Write("ab", 2);
    // Position 2 minus 3 would be -1; the refused seek leaves the position alone.
    EXPECT_FALSE(stream.Seek(-3, kSeekCurrent));
    EXPECT_EQ(stream.Tell(), 2u);
    // Seeking past the end is allowed and adds no data by itself, so the read finds nothing. The
    // write then makes the size 2 + 4998 + 1 = 5001.
    ASSERT_TRUE(stream.Seek(5000, kSeekBegin));
    EXPECT_EQ(stream.Read(caller, 1), 0u);
    EXPECT_EQ(stream.Write("z", 1), 1u);
    EXPECT_EQ(stream.Size(), 5001u);
    EXPECT_GE(stream.Capacity(), 5001u);
    EXPECT_EQ(Bytes(stream), "ab" + std::string(4998, '\0') + "z");

    // CopyFrom advances by and answers the bytes actually copied.
    TMemoryStream source("12345", 5);
    TMemoryStream target;
    EXPECT_EQ(target.CopyFrom(source, 100), 5u);
    EXPECT_EQ(target.Tell(), 5u);
    EXPECT_EQ(target.Size(), 5u);
    TMemoryStream fixed;
    char small[3];
    fixed.Attach(small, 3, false);
    // Puts all five source bytes ahead again, so the answer 3 comes from the target's limit and
    // not from a used-up source.
    source.Seek(0, kSeekBegin);
    EXPECT_EQ(fixed.CopyFrom(source, 5), 3u);
    EXPECT_EQ(fixed.Tell(), 3u);

    // Detach hands the block to the caller, who must release it with std::free, and leaves the
    // stream empty.
    uint8_t* data = target.Detach(true);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "12345", 5), 0);
    std::free(data);
    EXPECT_EQ(target.Size(), 0u);
    EXPECT_EQ(target.GetBuffer(), nullptr);
}

TEST(StreamTest, LocalMemoryStreamUsesMovableBlocks) {
    TLocalMemoryStream stream;
    EXPECT_EQ(stream.Write("hello", 5), 5u);
    ASSERT_NE(stream.GetHandle(), nullptr);
    // Growth reserves 1024 bytes beyond what the write needs: 5 + 1024 here, 2001 + 1024 after the
    // later write.
    EXPECT_EQ(stream.GetHandle()->Size(), 5u + 1024u);
    EXPECT_EQ(stream.GetHandle()->LockCount(), 1);
    stream.Seek(2000, kSeekBegin);
    EXPECT_EQ(stream.WriteU8(1), 1u);
    EXPECT_EQ(stream.GetHandle()->Size(), 2000u + 1u + 1024u);

    uint32_t size = 0;
    // The caller now owns the block. The reported size is the 2001 bytes of data, not the larger
    // block, and the stream's lock has been given back.
    std::unique_ptr<platform::MemHandle> block(stream.DetachHandle(&size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 2001u);
    EXPECT_EQ(block->LockCount(), 0);
    EXPECT_EQ(std::memcmp(block->Data(), "hello\0\0", 7), 0);
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.GetHandle(), nullptr);

    TLocalMemoryStream reader;
    EXPECT_FALSE(reader.AttachHandle(nullptr, 0, false));
    // 5000 is more than the block's 3025 bytes, so attaching is refused before any read could run
    // past it.
    EXPECT_FALSE(reader.AttachHandle(block.get(), 5000, false));
    ASSERT_TRUE(reader.AttachHandle(block.get(), 5, false));
    char text[6] = {};
    EXPECT_EQ(reader.Read(text, 10), 5u);
    EXPECT_STREQ(text, "hello");
    // Growth of an empty stream with a position far out never reports negative room.
    reader.Rewind();
    // Rewind lets go of the borrowed block by unlocking it; the unique_ptr still owns and frees
    // it.
    EXPECT_EQ(block->LockCount(), 0);
    EXPECT_EQ(reader.Grow(10), 10u);
    EXPECT_FALSE(reader.Attach(text, 5, false));
}

TEST(StreamTest, FileStreamsOpenModesAndReads) {
    TempFolder temp;
    const std::u16string path = temp.Win(u"Data.bin");
    TFileStream stream;
    // A refused mode must fail before anything is created on disk.
    EXPECT_FALSE(stream.Open(path, 0x40));
    EXPECT_FALSE(std::filesystem::exists(temp.Host("Data.bin")));

    ASSERT_TRUE(stream.Open(path, 0x31));
    // Four bytes for the number and four for two UTF-16 units.
    EXPECT_EQ(stream.WriteU32(0x04030201) + stream.WriteText(u"ab"), 8u);
    EXPECT_EQ(stream.Size(), 0u);  // the size at opening
    EXPECT_EQ(stream.GetCurrentSize(), 8u);
    stream.Close();
    EXPECT_TRUE(stream.GetPath().empty());

    // The name is found although its case differs from the file on disk.
    ASSERT_TRUE(stream.Open(temp.Win(u"DATA.BIN"), 0x00));
    EXPECT_EQ(stream.Size(), 8u);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.ReadU32(), 0x04030201u);
    std::u16string line;
    stream.ReadLine(line);
    EXPECT_EQ(line, u"ab");
    EXPECT_TRUE(stream.IsEof());
    EXPECT_TRUE(stream.Seek(-4, kSeekEnd));
    EXPECT_EQ(stream.Tell(), 4u);
    // After the refused seek the position is still 4, which the next read proves by returning the
    // first text byte.
    EXPECT_FALSE(stream.Seek(-1, kSeekBegin));
    EXPECT_EQ(stream.ReadU8(), 'a');
    EXPECT_EQ(stream.Write("x", 1), 0u);  // opened for reading only

    // 0x31 truncates an existing file.
    ASSERT_TRUE(stream.Open(path, 0x31));
    stream.Close();
    EXPECT_EQ(std::filesystem::file_size(temp.Host("Data.bin")), 0u);

    try {
        // A constructor has no result to report failure with, so it throws an exception that
        // carries the path.
        TFileStream missing(temp.Win(u"missing.bin"), 0x00);
        FAIL() << "no exception";
    } catch (const TException& e) {
        EXPECT_EQ(e.GetCode(), 0x1001001);
        EXPECT_EQ(e.GetText(), temp.Win(u"missing.bin"));
    }

    platform::File borrowed;
    ASSERT_TRUE(borrowed.Open(path, 0x02));
    {
        // The inner scope destroys the stream first, so the check below sees what its destructor
        // did to the borrowed file.
        TFileStream attached;
        EXPECT_FALSE(attached.AttachHandle(nullptr));
        ASSERT_TRUE(attached.AttachHandle(&borrowed));
        EXPECT_EQ(attached.WriteU8(7), 1u);
    }
    EXPECT_TRUE(borrowed.IsOpen());  // not closed by the stream that borrowed it
}

TEST(StreamTest, LoadFileAndFileInfo) {
    TempFolder temp;
    temp.WriteHost("Text.txt", "line1\r\nline2");
    TMemoryStream stream(kEncodingSjis);
    stream.Write("keep", 4);
    // A failed load must leave content and position as they were.
    EXPECT_FALSE(stream.LoadFile(temp.Win(u"missing.txt")));
    EXPECT_EQ(Bytes(stream), "keep");
    EXPECT_EQ(stream.Tell(), 4u);

    ASSERT_TRUE(stream.LoadFile(temp.Win(u"text.TXT")));
    // A load adds to what the stream holds instead of replacing it, then moves the position back
    // to 0.
    EXPECT_EQ(Bytes(stream), "keepline1\r\nline2");
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.GetEncoding(), kEncodingSjis);

    TFindFileInfo info;
    ASSERT_TRUE(FindFileInfo(temp.Win(u"TEXT.txt"), info));
    // The name comes back as spelled on disk, not as it was asked for.
    EXPECT_EQ(info.name, u"Text.txt");
    EXPECT_EQ(info.size, 12u);
    EXPECT_EQ(info.attributes, 0x20);
    // Allows ten minutes of difference between the file system's clock and the local one.
    EXPECT_NEAR(static_cast<double>(info.lastWriteTime.Get()), static_cast<double>(time(nullptr)), 600.0);
    EXPECT_NE(info.creationTime.Get(), 0);
    EXPECT_NE(info.lastAccessTime.Get(), 0);
    EXPECT_FALSE(FindFileInfo(temp.Win(u"none"), info));

    TFileStream file(temp.Win(u"text.txt"), 0x00);
    TFindFileInfo fromStream;
    ASSERT_TRUE(file.GetInfo(fromStream));
    EXPECT_EQ(fromStream.size, 12u);
}

TEST(StreamTest, ResourceStreams) {
    RegisterResourceData(u"DATA", u"#7", {'r', 'e', 's'});
    TResourceStream stream;
    EXPECT_FALSE(stream.Open(u"", u"DATA"));
    EXPECT_FALSE(stream.Open(u"#8", u"DATA"));
    // The type matches in any case: "data" finds what was registered as "DATA".
    ASSERT_TRUE(stream.Open(u"#7", u"data"));
    EXPECT_EQ(stream.Size(), 3u);
    EXPECT_EQ(stream.ReadU8(), 'r');
    EXPECT_EQ(stream.Write("x", 1), 0u);
    // Rewind drops only the stream's view of the resource; the registered bytes can still be
    // found.
    stream.Rewind();
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(FindResourceData(u"DATA", u"#7").size(), 3u);
}

}  // namespace

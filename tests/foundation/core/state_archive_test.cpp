/*
 * Checks the archive that stores and loads state through the same calls, its direction being fixed
 * when it is set up. The data holds no value names, so a load has to ask in the order of the
 * store, and section markers catch a load that has lost its place. Most tests store into a memory
 * stream, seek back to its start and put a loading archive on it. ErrorCode runs a call and
 * answers the code of the error it raised, or 0 for none. After such an error the archive stays
 * failed until Init.
 */
#include "foundation/core/state_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/core/exceptions.h"
#include "foundation/core/stream.h"
#include "tests/support/error_code.h"

namespace {

std::string Bytes(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

TEST(StateArchiveTest, IntegerEncodings) {
    struct Case {
        int value;
        std::string bytes;
    };
    // Values from -126 to 127 take one byte. The byte 0x80 announces four bytes that follow, low
    // byte first, so 128 becomes 80 and then 80 00 00 00. -127 takes the long form as well. Texts
    // with zero bytes need an explicit length, or they would end at the first zero.
    const Case cases[] = {
        {127, "\x7F"},
        {-126, "\x82"},
        {0, std::string(1, '\0')},
        {-127, std::string("\x80\x81\xFF\xFF\xFF", 5)},
        {128, std::string("\x80\x80\x00\x00\x00", 5)},
        {INT32_MIN, std::string("\x80\x00\x00\x00\x80", 5)},
    };
    for (const auto& c : cases) {
        TMemoryStream stream;
        TStateArchive out(&stream, true, false);
        int value = c.value;
        out.SerializeInt(u"v", value);
        EXPECT_EQ(Bytes(stream), c.bytes) << c.value;
        stream.Seek(0, kSeekBegin);
        TStateArchive in(&stream, false, false);
        // No case uses this value, so a load that leaves its target alone is noticed.
        int back = 12345;
        in.SerializeInt(u"v", back);
        EXPECT_EQ(back, c.value);
    }
}

TEST(StateArchiveTest, FixedFormsRoundTrip) {
    TMemoryStream stream;
    TStateArchive out(&stream, true, false);
    uint8_t u8 = 0xAB;
    int s8 = -3, s16AsInt = 0x12345, i = 1000;
    int16_t s16 = -2;
    uint32_t u32 = 0xCAFEBABE, color = 0x80FF8040;
    float f = 1.5f;
    bool a = true, b = false, c = true;
    std::u16string text = u"ab", empty;
    TMemoryStream buffer;
    buffer.Write("xyz", 3);
    {
        // The scope stores one marker when it starts and one when it ends, so the bytes can be
        // checked only after this block has closed.
        TSectionScope scope(out, u"gGraphic");
        out.SerializeU8(u"u8", u8);
        out.SerializeS8(u"s8", s8);
        out.SerializeS16(u"s16", s16);
        out.SerializeS16AsInt(u"s16AsInt", s16AsInt);
        out.SerializeInt(u"i", i);
        out.SerializeU32(u"u32", u32);
        out.SerializeFloat(u"f", f);
        out.SerializeColor(u"color", color);
        out.SerializeBits(u"bits", &a, nullptr, &b, &c);
        out.SerializeString(u"text", text);
        out.SerializeString(u"empty", empty);
        out.SerializeBuffer(u"buffer", buffer);
        out.SerializeBytes(u"raw", u32 == 0 ? nullptr : &u8, 1);
    }
    EXPECT_FALSE(out.HasWriteError());
    const std::string bytes = Bytes(stream);
    // A marker is just the first unit of the section name, low byte first: "gGraphic" is stored as
    // 67 00 at both ends.
    EXPECT_EQ(bytes.substr(0, 2), std::string("g\0", 2));
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("g\0", 2));
    // The colour is stored as R, G, B, 0 and the string "ab" as its count and scrambled bytes.
    EXPECT_NE(bytes.find(std::string("\xFF\x80\x40\x00", 4)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x02\x00\x00\x00\x65\x05\x68\x07", 8)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8)),
              std::string::npos);                                      // 1.5 as double
    EXPECT_NE(bytes.find(std::string("\x05", 1)), std::string::npos);  // bits 0 and 3

    // Loading makes the same calls in the same order on the same stream. Another order would read
    // one value's bytes as another's.
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    // The targets start with values that differ from the stored ones, such as "x" for the empty
    // string, so one that is skipped shows up below.
    uint8_t u8b = 0;
    int s8b = 0, s16AsIntB = 0, ib = 0;
    int16_t s16b = 0;
    uint32_t u32b = 0, colorB = 0;
    float fb = 0;
    bool ab = false, bb = true, cb = false, untouched = true;
    std::u16string textB, emptyB = u"x";
    TMemoryStream bufferB;
    uint8_t raw = 0;
    {
        TSectionScope scope(in, u"gCore");  // only the first unit is compared
        in.SerializeU8(u"u8", u8b);
        in.SerializeS8(u"s8", s8b);
        in.SerializeS16(u"s16", s16b);
        in.SerializeS16AsInt(u"s16AsInt", s16AsIntB);
        in.SerializeInt(u"i", ib);
        in.SerializeU32(u"u32", u32b);
        in.SerializeFloat(u"f", fb);
        in.SerializeColor(u"color", colorB);
        // The second flag was stored from a null pointer. It keeps its place and loads as false,
        // so the flags behind it still line up.
        in.SerializeBits(u"bits", &ab, &untouched, &bb, &cb);
        in.SerializeString(u"text", textB);
        in.SerializeString(u"empty", emptyB);
        in.SerializeBuffer(u"buffer", bufferB);
        in.SerializeBytes(u"raw", &raw, 1);
    }
    EXPECT_EQ(u8b, 0xAB);
    EXPECT_EQ(s8b, -3);
    EXPECT_EQ(s16b, -2);
    EXPECT_EQ(s16AsIntB, 0x2345);  // only the low 16 bits are kept
    EXPECT_EQ(ib, 1000);
    EXPECT_EQ(u32b, 0xCAFEBABE);
    EXPECT_EQ(fb, 1.5f);
    EXPECT_EQ(colorB, 0xFFFF8040);  // alpha is not stored
    EXPECT_TRUE(ab && !bb && cb && !untouched);
    EXPECT_EQ(textB, u"ab");
    EXPECT_EQ(emptyB, u"");
    EXPECT_EQ(Bytes(bufferB), "xyz");
    EXPECT_EQ(raw, 0xAB);
}

TEST(StateArchiveTest, MarkerMismatchRaisesOnceAndSilencesLaterMarkers) {
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        TSectionScope scope(out, u"Thread");
        int value = 1;
        out.SerializeInt(u"v", value);
    }
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    // The data begins with T and the scope asks for g, so its constructor raises and the lines
    // behind it do not run.
    EXPECT_EQ(ErrorCode([&] {
                  TSectionScope outer(in, u"gCore");
                  FAIL() << "the opening marker should have raised";
              }),
              0x100D);
    EXPECT_TRUE(in.IsFailed());
    // Markers met after the first failure raise nothing more, so the first error is the one that
    // gets reported.
    in.Marker(u"gCore");  // silent once failed

    stream.Seek(0, kSeekBegin);
    // Init makes a failed archive usable again. The stream has been put back to its start before,
    // so the load begins at the opening marker.
    in.Init(&stream, false, false);
    EXPECT_FALSE(in.IsFailed());
    EXPECT_EQ(ErrorCode([&] {
                  // TextOutDwarf and Thread share their first letter, and no more is compared. Two
                  // sections that start alike are not told apart.
                  TSectionScope scope(in, u"TextOutDwarf");
                  int value = 0;
                  in.SerializeInt(u"v", value);
                  EXPECT_EQ(value, 1);
              }),
              0);

    // The closing marker of another section is checked too.
    stream.Seek(0, kSeekBegin);
    in.Init(&stream, false, false);
    EXPECT_EQ(ErrorCode([&] {
                  // The markers are called by hand here. The opening T and the value fit, and then
                  // x meets the stored closing T and raises.
                  in.Marker(u"T");
                  int value = 0;
                  in.SerializeInt(u"v", value);
                  in.Marker(u"x");
              }),
              0x100D);
}

// Damaged data: short reads and counts beyond the data fail the load instead of loading zeros.
TEST(StateArchiveTest, DamagedDataFailsTheLoad) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(TStateArchive&)> load;
    };
    // Each case ends too early: the short int announces four bytes and has one. Strings count
    // units of two bytes, so a count of 3 needs 6 bytes and finds 4, while the buffer's count of
    // 16 is in bytes. The literals are split after the count because the letters a to d would
    // otherwise be read as more hex digits of the escape.
    const Case cases[] = {
        {"short int", "\x80\x01", [](TStateArchive& a) { a.ReadInt(); }},
        {"short u32", "\x01\x02", [](TStateArchive& a) { a.ReadU32(); }},
        {"empty marker", "", [](TStateArchive& a) { a.Marker(u"g"); }},
        {"huge string",
         std::string("\xFF\xFF\xFF\x3F"
                     "ab",
                     6),
         [](TStateArchive& a) { a.ReadString(); }},
        {"string past end",
         std::string("\x03\x00\x00\x00"
                     "abcd",
                     8),
         [](TStateArchive& a) { a.ReadString(); }},
        {"buffer past end",
         std::string("\x10\x00\x00\x00"
                     "abcd",
                     8),
         [](TStateArchive& a) {
             TMemoryStream target;
             a.SerializeBuffer(u"b", target);
         }},
        {"bytes past end", "abc",
         [](TStateArchive& a) {
             char raw[4];
             a.ReadBytes(raw, 4);
         }},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        TStateArchive archive(&stream, false, false);
        // Data that ends too early raises 0x100C, unlike a marker that is there but differs, which
        // raises 0x100D.
        EXPECT_EQ(ErrorCode([&] { c.load(archive); }), 0x100C) << c.name;
        EXPECT_TRUE(archive.IsFailed()) << c.name;
    }
    // A negative count is an empty string, as stored by older writers.
    std::string negative("\xFF\xFF\xFF\xFF", 4);
    TMemoryStream stream(negative.data(), 4);
    // The count is -1 when signed. Taken as unsigned it would be a huge count and fail like the
    // cases above, so the sign has to be looked at first.
    TStateArchive archive(&stream, false, false);
    EXPECT_EQ(archive.ReadString(), u"");
}

TEST(StateArchiveTest, OwnershipAndWriteErrors) {
    // The last argument of the constructor hands the stream over to the archive, so the test does
    // not delete it.
    auto* owned = new TMemoryStream;
    TStateArchive archive(owned, true, true);
    EXPECT_TRUE(archive.IsStoring());
    EXPECT_FALSE(archive.IsLoading());
    archive.Init(new TMemoryStream, false, true);  // the first owned stream is deleted
    EXPECT_TRUE(archive.IsLoading());
    // Detaching gives the ownership back to the caller, hence the unique_ptr. The archive then
    // holds no stream, and closing it must still work.
    std::unique_ptr<TStream> detached(archive.DetachStream());
    EXPECT_NE(detached, nullptr);
    EXPECT_EQ(archive.GetStream(), nullptr);
    archive.Close();

    char small[2];
    TMemoryStream fixed;
    // The stream lies over two bytes and the number needs four. A write that does not fit raises
    // no error but sets a flag, so whoever stores has to ask for it afterwards.
    fixed.Attach(small, 2, false);
    TStateArchive out(&fixed, true, false);
    out.WriteU32(1);
    EXPECT_TRUE(out.HasWriteError());
}

}  // namespace

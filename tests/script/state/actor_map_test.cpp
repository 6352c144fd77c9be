/*
 * Checks the speaker map, whose records are created on first lookup, and the two byte forms it is
 * saved in. One form carries the names, colours and windows, the other the voice settings, and
 * both end in the id -1. The expected bytes are written out by hand and compared with what a map
 * stores; the stored bytes are then loaded into maps that already hold speakers. Loading merges by
 * id, touches just the fields its form carries, and takes effect once the whole section has been
 * read.
 */
#include "script/state/actor_map.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "tests/script/state/archive_bytes.h"
#include "tests/support/error_code.h"

namespace {

// Speaker 3 named "A" in 0xFF102030 in window 2 with its voice off at 128; speaker 0 untouched but
// present; speakers outside 0-32767.
ActorMap Speakers() {
    // Speaker 0 keeps its default fields, so the expected bytes also show how an untouched record
    // is stored.
    ActorMap map;
    map.FindOrAdd(0);
    TActor& three = map.FindOrAdd(3);
    three.Flag = true;
    three.Color = 0xFF102030;
    three.Name = u"A";
    three.FrameNo = 2;
    three.Voice = false;
    three.VoiceVolume = 128;
    // Ids are stored in 16 bits and -1 ends the list, so neither this speaker nor 32768 can be
    // written back as itself. Both must be missing from the stored bytes, though they stay in the
    // map.
    map.FindOrAdd(-5).Name = u"negative";
    map.FindOrAdd(32768).Name = u"too large";
    return map;
}

// Game form: "ActorMap", then per record ID (16-bit) and "Actor" with Flag (a byte of bits), Color
// (R, G, B, 0), Name (count, then each byte + its index + 2 x count), FrameNo (16-bit); ID -1.
const std::string kGameForm = std::string("A\0", 2) +  //
                              std::string(
                                  "\0\0"
                                  "A\0"
                                  "\0"
                                  "\0\0\0\0"
                                  "\0\0\0\0"
                                  "\xFF\xFF"
                                  "A\0",
                                  17) +  //
                              std::string(
                                  "\x03\0"
                                  "A\0"
                                  "\x01"
                                  "\x10\x20\x30\0"
                                  "\x01\0\0\0\x43\x03"
                                  "\x02\0"
                                  "A\0",
                                  19) +
                              std::string(
                                  "\xFF\xFF"
                                  "A\0",
                                  4);
// Common form: "ActorMap", then per record ID, Voice (a byte), VoiceVolume (16-bit); ID -1.
const std::string kCommonForm = std::string(
    "A\0"
    "\0\0\x01\xFF\0"
    "\x03\0\0\x80\0"
    "\xFF\xFF"
    "A\0",
    16);

// The archive's mode decides the direction, so the same SerializeGame call stores here and loads
// in the tests below. The name "A" shows the byte shift: with a count of 1, 0x41 + 0 + 2 gives
// 0x43 and 0 + 1 + 2 gives 3.
std::string StoredGame(ActorMap& map) {
    return StoredBytes([&](TStateArchive& archive) { map.SerializeGame(archive); });
}
std::string StoredCommon(ActorMap& map) {
    return StoredBytes([&](TStateArchive& archive) { map.SerializeCommon(archive); });
}

TEST(ActorMapTest, ANeverDefinedSpeakerHasItsVoiceAtFullVolumeAndWritesUncolouredInTheCurrentWindow) {
    ActorMap map;
    const TActor& actor = map.FindOrAdd(42);
    EXPECT_FALSE(actor.Flag);
    EXPECT_EQ(actor.Color, 0xFF000000u);
    EXPECT_EQ(actor.FrameNo, -1);
    EXPECT_TRUE(actor.Voice);
    EXPECT_EQ(actor.VoiceVolume, 255);
    EXPECT_EQ(actor.Name, u"");
    EXPECT_EQ(map.Actors().size(), 1u);
    // Looking the id up again must return the same record, not a second one or a reset one.
    EXPECT_EQ(&map.FindOrAdd(42), &actor) << "one record per id";
}

TEST(ActorMapTest, BothFormsStoreTheirFieldsInOrderAndOnlyIdsThatSurviveSaving) {
    ActorMap map = Speakers();
    // The literals are built with explicit lengths because they contain zero bytes, which would
    // otherwise end the string early.
    EXPECT_EQ(StoredGame(map), kGameForm);
    EXPECT_EQ(StoredCommon(map), kCommonForm);
}

TEST(ActorMapTest, EachFormLoadsOnlyItsOwnFields) {
    ActorMap stored = Speakers();
    // Game form: names, colours and windows come back; voices stay.
    ActorMap game;
    TActor& voiced = game.FindOrAdd(3);
    // These values differ from both the defaults and the stored 128, so a voice field that was
    // reset or loaded by mistake would be noticed.
    voiced.Voice = false;
    voiced.VoiceVolume = 7;
    voiced.Name = u"old";
    game.FindOrAdd(9).Name = u"absent from the save";
    LoadBytes(StoredGame(stored), [&](TStateArchive& archive) { game.SerializeGame(archive); });
    const TActor& three = game.FindOrAdd(3);
    EXPECT_TRUE(three.Flag);
    // The fourth colour byte is stored as 0, yet the colour comes back with alpha FF.
    EXPECT_EQ(three.Color, 0xFF102030u);
    EXPECT_EQ(three.Name, u"A");
    EXPECT_EQ(three.FrameNo, 2);
    EXPECT_FALSE(three.Voice);
    EXPECT_EQ(three.VoiceVolume, 7);
    // Speaker 9 is not in the stored bytes. FindOrAdd would create a nameless record if loading
    // had dropped it, so the name is what proves it stayed.
    EXPECT_EQ(game.FindOrAdd(9).Name, u"absent from the save");
    // Counted through Actors because FindOrAdd would itself add the missing id.
    EXPECT_EQ(game.Actors().count(0), 1u) << "a stored id is added";

    // Common form: voices come back; names and colours stay.
    ActorMap common;
    TActor& named = common.FindOrAdd(3);
    named.Name = u"kept";
    named.Flag = true;
    named.Color = 0xFF0000FF;
    LoadBytes(StoredCommon(stored), [&](TStateArchive& archive) { common.SerializeCommon(archive); });
    const TActor& loaded = common.FindOrAdd(3);
    EXPECT_FALSE(loaded.Voice);
    EXPECT_EQ(loaded.VoiceVolume, 128);
    EXPECT_EQ(loaded.Name, u"kept");
    EXPECT_TRUE(loaded.Flag);
    EXPECT_EQ(loaded.Color, 0xFF0000FFu);
    // The stored speaker had window 2, but this form does not carry it, so the default remains.
    EXPECT_EQ(loaded.FrameNo, -1);
    EXPECT_EQ(common.Actors().size(), 2u);
}

TEST(ActorMapTest, AMapCutShortChangesNoSpeaker) {
    ActorMap stored = Speakers();
    for (bool gameForm : {true, false}) {
        const std::string bytes = gameForm ? StoredGame(stored) : StoredCommon(stored);
        ActorMap map;
        map.FindOrAdd(0).Name = u"zero";
        // Both forms end in the same four bytes, FF FF and the marker, so one length suits both.
        // The records of speakers 0 and 3 are still complete.
        const std::string cut = bytes.substr(0, bytes.size() - 4);  // the end mark is missing
        EXPECT_EQ(ErrorCode([&] {
                      LoadBytes(cut, [&](TStateArchive& archive) {
                          gameForm ? map.SerializeGame(archive) : map.SerializeCommon(archive);
                      });
                  }),
                  kErrorArchiveShort)
            << gameForm;
        // Speaker 3 was read in full before the data ran out, but must not have been added.
        // Records therefore have to be held back until the end mark is seen.
        EXPECT_EQ(map.Actors().size(), 1u) << gameForm;
        EXPECT_EQ(map.FindOrAdd(0).Name, u"zero") << gameForm;
        EXPECT_TRUE(map.FindOrAdd(0).Voice) << gameForm;
    }
}

}  // namespace

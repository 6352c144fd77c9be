/*
 * Tests gMusic, which ties the effect channels, the voice channel, the music and the CD player to
 * a sound master and a set of mixer options. The fixture hands it a window and the master; tests
 * then play generated sounds and check volumes, mutes and captured output, or play in a fake CD
 * drive whose end of play arrives as a window message. The save tests build the expected bytes by
 * hand, compare them with what Serialize stores and load them back. TearDown releases the manager
 * before the base fixture takes down the rest.
 */
#include "sound_input/sound/audio_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_cd.h"
#include "tests/support/error_code.h"
#include "tests/support/sound_object_fixture.h"

namespace {

namespace cd = platform::cd;
using platform::headless::Audio;
using platform::headless::Cd;

// What `write` puts through a storing archive.
std::string Written(const std::function<void(TStateArchive&)>& write) {
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        write(out);
    }
    // An empty stream returns early, so its buffer pointer is not used.
    if (stream.Size() == 0) return {};
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

// The fields of a "gSe" or "gBgm" section, in their order.
struct PlayerFields {
    std::u16string name;
    int volume = 255;
    bool loop = false;
    int state = kSoundStopped;
};

void WriteSection(TStateArchive& out, char16_t marker, const PlayerFields& fields) {
    // The same marker opens and closes a section. Order and widths here must follow what the
    // players store, or the byte comparisons fail.
    out.WriteU16(marker);
    out.WriteString(fields.name);
    out.WriteS16(fields.volume);
    out.WriteU8(fields.loop ? 1 : 0);
    out.WriteS16(fields.state);
    out.WriteU16(marker);
}

// "gCd": track and volume as compact ints, then loop, playing and mute in bits 0-2.
void WriteCd(TStateArchive& out, int track, int volume, uint8_t bits) {
    out.WriteU16(u'g');
    // Track -1 means no track. Bits of 0x03 describe a player that loops, plays and is not muted.
    out.WriteInt(track);
    out.WriteInt(volume);
    out.WriteU8(bits);
    out.WriteU16(u'g');
}

// A whole "gMusic" section: the listed effect channels, "SEID" -1, the voice, the music, the CD.
std::string MusicSection(const std::vector<std::pair<int, PlayerFields>>& listed, const PlayerFields& voice,
                         const PlayerFields& bgm, int track = -1, int cdVolume = 255, uint8_t cdBits = 0) {
    return Written([&](TStateArchive& out) {
        out.WriteU16(u'g');
        for (const auto& [id, fields] : listed) {
            // Each entry is a channel id followed by its section, and -1 in place of an id ends
            // the list, so no count is stored.
            out.WriteS16(id);
            WriteSection(out, u'g', fields);
        }
        out.WriteS16(-1);
        WriteSection(out, u'g', voice);
        WriteSection(out, u'g', bgm);
        WriteCd(out, track, cdVolume, cdBits);
        out.WriteU16(u'g');
    });
}

// The master comes from the base fixture, so the base SetUp runs first and the base TearDown last.
// The fake drive is reached through a global function, and is reset on both sides to keep discs
// and plays from leaking between tests.
class AudioManagerTest : public fixtures::SoundObjectTest {
  protected:
    void SetUp() override {
        SoundObjectTest::SetUp();
        Cd().Reset();
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        music_.SetWindow(&window_);
        ASSERT_TRUE(music_.Init(&master_));
    }
    void TearDown() override {
        music_.Release();
        Cd().Reset();
        SoundObjectTest::TearDown();
    }

    // Storing is not a pure read: it sets the state of a sound that has ended to stopped, so the
    // manager is not const.
    std::string Stored(gMusic& music) {
        return Written([&](TStateArchive& out) { music.Serialize(out); });
    }
    static void Load(gMusic& music, const std::string& bytes) {
        TMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing leaves the position at the end; without the seek the archive would find nothing
        // to read.
        stream.Seek(0, kSeekBegin);
        TStateArchive in(&stream, false, false);
        music.Serialize(in);
    }
    // Tracks of 4:00:10, 2:00:05 and 0:30:00 in the fake drive.
    static void InsertDisc() {
        Cd().InsertDisc({cd::MakeMsf(4, 0, 10), cd::MakeMsf(2, 0, 5), cd::MakeMsf(0, 30, 0)});
    }
    // Dispatches until the queue is empty. The CD player learns of the end of a play by message,
    // so a looping track starts again only after this call.
    void Pump() {
        platform::Message m;
        while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
    }

    // The clocks and the headless backend come first, so they exist before the window and the
    // manager and are destroyed after them.
    platform::headless::ScopedFakeClocks clocks_;
    platform::headless::ScopedHeadless headless_;
    TWindow window_{u"AudioManagerWindow"};
    gMusic music_;
};

TEST_F(AudioManagerTest, ChannelsByIdWithTheVoiceAs255) {
    // Ids 0 to 254 belong to the bank of the volume group and 255 to the separate voice bank. Ids
    // outside 0 to 255 give null.
    for (int32_t id : {0, 128, 254}) {
        ASSERT_NE(music_.GetSeChannel(id), nullptr) << id;
        EXPECT_EQ(music_.GetSeChannel(id)->GetBank(), &music_.GetVolumeGroup()) << id;
    }
    EXPECT_EQ(music_.GetSeChannel(255), music_.GetVoiceChannel());
    EXPECT_EQ(music_.GetVoiceChannel(), music_.GetVoiceBank().GetChannel(0));
    EXPECT_EQ(music_.GetSeChannel(256), nullptr);
    EXPECT_EQ(music_.GetSeChannel(-1), nullptr);
    const gMusic& readOnly = music_;
    EXPECT_EQ(readOnly.GetSeChannel(255), music_.GetVoiceChannel());
}

// Init gives the master its own volume from "Volume"; each type's option reaches what the table
// says and nothing else.
TEST_F(AudioManagerTest, MixerTypesReadTheirOptionsAndReapplyAsTheirTableSays) {
    gMusic music;
    // Set before Init, so that Init has a value other than the full 255 to hand to the master.
    music.SetVolume(kMixerMaster, 128);
    TSoundMaster& master = master_;
    ASSERT_TRUE(music.Init(&master));
    EXPECT_EQ(master.GetVolume(false), 128) << "Init: the master's own volume is \"Volume\"";

    WriteSound("se.wav");
    WriteSound("bgm.wav", 44100);
    gSe& effect = *music.GetSeChannel(3);
    gSe& voice = *music.GetVoiceChannel();
    gBgm& bgm = music.GetBgm();
    ASSERT_TRUE(bgm.Open(u"bgm.wav"));
    ASSERT_TRUE(bgm.Play(true));
    // With everything else at 255, an option of 100 comes through as an effective 100 in the table
    // below.
    music.SetVolume(kMixerMaster, 255);
    ASSERT_EQ(master.GetVolume(false), 255);

    struct Case {
        int32_t type;
        int32_t effect, voice, bgm, master;  // effective volumes after SetVolume(type, 100)
    };
    // The master option reaches all four columns; the effect, voice and music options reach one
    // player each, and the CD option none of them.
    const Case cases[] = {
        {kMixerMaster, 100, 100, 100, 100}, {kMixerSe, 100, 255, 255, 255},
        {kMixerBgm, 255, 255, 100, 255},    {kMixerCd, 255, 255, 255, 255},
        {kMixerVoice, 255, 100, 255, 255},
    };
    for (const Case& c : cases) {
        music.SetVolume(c.type, 100);
        EXPECT_EQ(music.GetVolume(c.type), 100) << c.type;
        EXPECT_EQ(effect.GetVolume(true), c.effect) << c.type;
        EXPECT_EQ(voice.GetVolume(true), c.voice) << c.type;
        EXPECT_EQ(bgm.GetVolume(true), c.bgm) << c.type;
        EXPECT_EQ(master.GetVolume(false), c.master) << c.type;
        EXPECT_EQ(music.GetCd().GetVolume(), 255) << c.type << ": the CD player's own volume is not touched";
        // The list has one entry because only the music is playing. A volume of 100 becomes the
        // level -1220, on a scale where 255 is 0.
        if (c.bgm == 100) {
            EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{-1220}) << "the music takes 100 at once";
        }
        // Back to full volume, so that the next case measures its own option alone.
        music.SetVolume(c.type, 255);

        music.SetMute(c.type, true);
        EXPECT_TRUE(music.GetMute(c.type)) << c.type;
        EXPECT_EQ(effect.IsMuted(true), c.type == kMixerMaster || c.type == kMixerSe) << c.type;
        EXPECT_EQ(voice.IsMuted(true), c.type == kMixerMaster || c.type == kMixerVoice) << c.type;
        EXPECT_EQ(bgm.IsMuted(true), c.type == kMixerMaster || c.type == kMixerBgm) << c.type;
        // A muted music stops instead of running on silently, and unmuting starts it again, so
        // playing is the opposite of the effective mute.
        EXPECT_EQ(bgm.IsPlaying(), !bgm.IsMuted(true)) << c.type << ": a mute reaches the music at once";
        // The mute comes down from the options; the players' own flags, read with false, stay
        // clear.
        EXPECT_FALSE(effect.IsMuted(false) || voice.IsMuted(false) || bgm.IsMuted(false)) << c.type;
        music.SetMute(c.type, false);
        EXPECT_TRUE(bgm.IsPlaying()) << c.type;
    }

    // Any other type reads unmuted at volume 0 and is not stored.
    for (int32_t type : {-1, 5, 100}) {
        music.SetVolume(type, 7);
        music.SetMute(type, true);
        EXPECT_EQ(music.GetVolume(type), 0) << type;
        EXPECT_FALSE(music.GetMute(type)) << type;
    }
    // The refused writes must not have landed in the entry of a real type either.
    for (int32_t type = 0; type < kMixerTypes; ++type) {
        EXPECT_EQ(music.GetVolume(type), 255) << type;
        EXPECT_FALSE(music.GetMute(type)) << type;
    }
    bgm.Close();
    // This manager shares the master with the fixture's manager, so it is released here while the
    // master still exists.
    music.Release();
}

// Effect channels act on a change of their own values only: an option change reaches them at their
// next play.
TEST_F(AudioManagerTest, EffectVolumeZeroLeavesALoopSoundingAndSilencesTheNextPlay) {
    WriteSound("se.wav");
    gSe& effect = *music_.GetSeChannel(3);
    ASSERT_TRUE(effect.SetName(u"se.wav", true));
    ASSERT_TRUE(effect.Play(true));
    // These are levels of playing sounds, not option values: 0 is the full level and -10000 is
    // silence.
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{0});
    music_.SetVolume(kMixerSe, 0);
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{0}) << "the loop sounds on at its old level";
    // This play sounds beside the loop, hence two entries. It also applies the option to the loop,
    // which goes silent with it.
    ASSERT_TRUE(effect.Play(false));
    EXPECT_EQ(PlayingVolumes(), (std::vector<int32_t>{-10000, -10000}));
}

TEST_F(AudioManagerTest, TheSystemSoundBankFollowsTheEffectOptionsThroughTheVolumeGroup) {
    TChannelBank system;
    // The bank keeps its own full volume and hangs below the group, so the effective 128 and the
    // mute come from the effect options alone.
    system.SetParent(&music_.GetVolumeGroup());
    music_.SetVolume(kMixerSe, 128);
    EXPECT_EQ(system.GetVolume(true), 128);
    music_.SetMute(kMixerSe, true);
    EXPECT_TRUE(system.IsMuted(true));
}

// Re-applying a mute that did not change would play the music again from its start.
TEST_F(AudioManagerTest, AnUnchangedMuteDoesNotRestartTheMusic) {
    WriteSound("bgm.wav", 44100);
    gBgm& bgm = music_.GetBgm();
    ASSERT_TRUE(bgm.Open(u"bgm.wav"));
    const TStreamSound* stream = bgm.GetSound();
    // A worker fills the stream. Waiting until it is idle after each batch of events keeps the
    // captured samples the same in every run.
    Audio().SetAfterEventsHook([stream] { stream->WaitForWorkerIdle(); });
    ASSERT_TRUE(bgm.Play(true));
    Audio().Render(3000);
    music_.SetMute(kMixerMaster, false);
    Audio().Render(3000);
    music_.SetMute(kMixerBgm, false);
    Audio().Render(3000);
    EXPECT_TRUE(bgm.IsPlaying());
    // Three renders of 3000 must form one unbroken ramp of 9000. A restart would show as a jump
    // back to its beginning at 3000 or 6000.
    EXPECT_EQ(Audio().Captured(), fixtures::Ramp(9000, 2)) << "the music went on where it was";
    bgm.Close();
}

// A game started muted: "Mute" is the master's own mute too, so unmuting is a change that reaches
// the music.
TEST_F(AudioManagerTest, UnmutingAGameStartedMutedBringsTheMusicBack) {
    gMusic music;
    music.SetMute(kMixerMaster, true);
    ASSERT_TRUE(music.Init(&master_));
    WriteSound("bgm.wav", 44100);
    ASSERT_TRUE(music.GetBgm().Open(u"bgm.wav"));
    // Play succeeds although nothing sounds: the music remembers that it should play, and the
    // unmute below starts it.
    ASSERT_TRUE(music.GetBgm().Play(true));
    EXPECT_FALSE(music.GetBgm().IsPlaying());
    music.SetMute(kMixerMaster, false);
    EXPECT_TRUE(music.GetBgm().IsPlaying());
    music.Release();
}

TEST_F(AudioManagerTest, StopAllResetsEveryChannelTheMusicAndTheCd) {
    WriteSound("se.wav");
    gSe& effect = *music_.GetSeChannel(10);
    ASSERT_TRUE(effect.SetName(u"se.wav", true));
    // Volumes and mute are moved off their defaults first, so that a value StopAll fails to reset
    // shows up below.
    effect.SetVolume(40);
    effect.SetMute(true);
    music_.GetVoiceChannel()->SetName(u"se.wav", false);
    music_.GetBgm().SetVolume(12);
    InsertDisc();
    music_.GetCd().SetVolume(9);
    music_.GetCd().Play(2, true);

    music_.StopAll();
    // The two channels live in different banks, so the reset has to go through both.
    for (const gSe* channel : {&effect, music_.GetVoiceChannel()}) {
        EXPECT_EQ(channel->GetName(), u"");
        EXPECT_EQ(channel->GetSound(), nullptr);
        EXPECT_FALSE(channel->IsMuted(false));
        EXPECT_EQ(channel->GetVolume(false), 255);
    }
    EXPECT_EQ(music_.GetBgm().GetVolume(false), 255);
    EXPECT_EQ(music_.GetCdTrack(), -1);
    EXPECT_FALSE(music_.IsCdPlaying());
    EXPECT_FALSE(music_.IsCdLooping());
    EXPECT_EQ(music_.GetCdVolume(), 255);
    EXPECT_FALSE(Cd().IsPlaying());
}

// ---- the CD player ----

TEST_F(AudioManagerTest, CdPlaysOneTrackLoopsItAndAMutedPlayerOnlyRemembers) {
    InsertDisc();
    gCd& player = music_.GetCd();
    player.Play(2, true);
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_EQ(Cd().Plays().size(), 1u);
    // Track 2 lasts 2:00:05, or 9005 frames at 75 a second. The play stops 75 frames earlier, at
    // 8930, which is 1:59:05.
    EXPECT_EQ(Cd().Plays()[0].fromFrame, Cd().FrameAt(2, 0, 0, 0));
    EXPECT_EQ(Cd().Plays()[0].toFrame, Cd().FrameAt(2, 1, 59, 5)) << "one second before the track's end";
    // The end of the play reaches the player only when Pump dispatches its message, and the player
    // then starts the looping track again.
    ASSERT_TRUE(Cd().FinishPlay());
    Pump();
    EXPECT_EQ(Cd().Plays().size(), 2u) << "looping: the track again";

    // The mixer option and the player's own mute differ: the option leaves the drive running,
    // while the player's SetMute further down keeps Play from reaching the drive.
    music_.SetMute(kMixerCd, true);
    EXPECT_TRUE(Cd().IsPlaying()) << "the CD option is only stored";
    EXPECT_TRUE(music_.GetMute(kMixerCd));

    player.Stop();
    EXPECT_FALSE(Cd().IsPlaying());
    EXPECT_EQ(player.GetTrack(), -1);
    player.SetMute(true);
    player.Play(3, false);
    EXPECT_EQ(Cd().Plays().size(), 2u) << "muted: nothing sent to the drive";
    EXPECT_EQ(player.GetTrack(), 3);
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(AudioManagerTest, CdPlayWithoutADriveFailsQuietly) {
    gMusic music;
    Cd().SetDrive(-1);
    music.SetWindow(&window_);
    ASSERT_TRUE(music.Init(&master_));
    music.GetCd().Play(1, false);
    EXPECT_FALSE(music.GetCd().IsPlaying());
    // The requested track is remembered even though the play could not start, as with a muted
    // player.
    EXPECT_EQ(music.GetCdTrack(), 1);
    EXPECT_TRUE(headless_->MessageBoxes().empty()) << "no error box";
    music.Release();
}

// ---- the save sections ----

TEST_F(AudioManagerTest, NothingPlayingWritesTheEndOfTheListRightAfterTheMarker) {
    // Idle effect channels are left out of the list, but the voice, music and CD sections are
    // written even when idle.
    EXPECT_EQ(Stored(music_), MusicSection({}, {}, {}));
}

TEST_F(AudioManagerTest, AnEmptyChannelAtVolume128IsStoredAndRestored) {
    // A volume other than 255 is enough to list a channel without a sound. Channel 8 keeps its
    // default, is not listed and stays at 255 after the load.
    music_.GetSeChannel(7)->SetVolume(128);
    const std::string stored = Stored(music_);
    EXPECT_EQ(stored, MusicSection({{7, {u"", 128, false, kSoundStopped}}}, {}, {}));

    gMusic loaded;
    ASSERT_TRUE(loaded.Init(&master_));
    Load(loaded, stored);
    EXPECT_EQ(loaded.GetSeChannel(7)->GetVolume(false), 128);
    EXPECT_EQ(loaded.GetSeChannel(8)->GetVolume(false), 255);
    loaded.Release();
}

TEST_F(AudioManagerTest, PlayingSoundsAreStoredAndPlayAgainWhenLoaded) {
    WriteSound("se.wav");
    WriteSound("voice.wav");
    WriteSound("bgm.wav", 44100);
    gSe& effect = *music_.GetSeChannel(4);
    ASSERT_TRUE(effect.SetName(u"se.wav", true));
    effect.SetVolume(100);
    ASSERT_TRUE(effect.Play(true));
    ASSERT_TRUE(music_.GetVoiceChannel()->SetName(u"voice.wav", true));
    ASSERT_TRUE(music_.GetVoiceChannel()->Play(true));
    music_.GetBgm().SetVolume(200);
    ASSERT_TRUE(music_.GetBgm().Open(u"bgm.wav"));
    ASSERT_TRUE(music_.GetBgm().Play(true));
    const std::string stored = Stored(music_);
    // The effect is listed under its id 4, while the voice appears only in its own section and not
    // in the list as 255.
    EXPECT_EQ(stored,
              MusicSection({{4, {u"se.wav", 100, true, kSoundPlaying}}},
                           {u"voice.wav", 255, true, kSoundPlaying}, {u"bgm.wav", 200, true, kSoundPlaying}));
    // Everything is reset first, so whatever plays after Load comes from the stored bytes.
    music_.StopAll();

    Load(music_, stored);
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_TRUE(effect.IsLoop());
    EXPECT_EQ(effect.GetVolume(false), 100);
    EXPECT_TRUE(music_.GetVoiceChannel()->IsPlaying());
    EXPECT_EQ(music_.GetVoiceChannel()->GetName(), u"voice.wav");
    gBgm& bgm = music_.GetBgm();
    EXPECT_TRUE(bgm.IsPlaying()) << "a playing music is opened and played";
    EXPECT_TRUE(bgm.IsLoop());
    EXPECT_EQ(bgm.GetName(), u"bgm.wav");
    EXPECT_EQ(bgm.GetVolume(false), 200);
    bgm.Close();
}

TEST_F(AudioManagerTest, AFinishedSoundIsStoredAsStopped) {
    WriteSound("short.wav", 441);
    gSe& effect = *music_.GetSeChannel(2);
    ASSERT_TRUE(effect.SetName(u"short.wav", true));
    ASSERT_TRUE(effect.Play(false));
    // Rendering 4410 outlasts the sound of 441, which ends by itself without a call to stop it.
    Audio().Render(4410);
    ASSERT_FALSE(effect.IsPlaying());
    ASSERT_EQ(effect.GetState(), kSoundPlaying) << "a sound that ends by itself keeps its state";
    // Storing checks whether the sound still plays and writes stopped, so a load does not start it
    // again. The channel is still listed with its name, and its own state is corrected as well.
    EXPECT_EQ(Stored(music_), MusicSection({{2, {u"short.wav", 255, false, kSoundStopped}}}, {}, {}));
    EXPECT_EQ(effect.GetState(), kSoundStopped);
}

TEST_F(AudioManagerTest, ListedId255LoadsTheVoiceChannelAndIdsBeyondItFailTheLoad) {
    WriteSound("voice.wav");
    const PlayerFields voice{u"voice.wav", 90, true, kSoundPlaying};
    // The voice section after the list loads into the same channel as id 255, so both carry the
    // same fields; an idle section would replace what the list loaded.
    Load(music_, MusicSection({{255, voice}}, voice, {}));
    EXPECT_EQ(music_.GetVoiceChannel()->GetName(), u"voice.wav");
    EXPECT_EQ(music_.GetVoiceChannel()->GetVolume(false), 90);
    EXPECT_TRUE(music_.GetVoiceChannel()->IsPlaying());

    // 256 is the first id past the voice channel, and 32767 is the largest that the signed 16-bit
    // field can hold.
    for (int id : {256, 300, 32767}) {
        music_.StopAll();
        EXPECT_EQ(ErrorCode([&] {
                      Load(music_, MusicSection({{id, {}}}, {}, {}));
                  }),
                  kErrorArchiveMismatch)
            << id;
    }
}

TEST_F(AudioManagerTest, CdSectionKeepsItsPlayAndStoresAnEndedTrackAsNone) {
    InsertDisc();
    gCd& player = music_.GetCd();
    player.SetVolume(77);
    player.Play(3, true);
    const std::string stored = Stored(music_);
    EXPECT_EQ(stored, MusicSection({}, {}, {}, 3, 77, 0x03)) << "loop and playing set, not muted";

    music_.StopAll();
    Load(music_, stored);
    EXPECT_TRUE(player.IsPlaying()) << "loading a playing track plays it";
    EXPECT_EQ(player.GetTrack(), 3);
    EXPECT_EQ(player.GetVolume(), 77);

    // Stop clears the track but keeps the volume, unlike StopAll, so 77 is stored again below.
    player.Stop();
    // Without looping, the end message leaves the player with no track, which is stored as -1 with
    // all bits clear.
    player.Play(1, false);
    ASSERT_TRUE(Cd().FinishPlay());
    Pump();
    EXPECT_EQ(Stored(music_), MusicSection({}, {}, {}, -1, 77, 0x00)) << "the track ended before the save";
}

}  // namespace

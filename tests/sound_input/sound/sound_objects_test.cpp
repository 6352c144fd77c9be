/*
 * Plays channels, a channel bank and stream players on the headless output and compares the
 * voices' attenuations and the mixed samples with expected values. An object's effective volume is
 * its own value scaled by that of its parent, up to the master, and a change at the top comes down
 * as a repeated set of each object's own value. Whether an object should be playing is kept apart
 * from whether it is heard, which is how unmuting knows to start it again. The tests share the
 * fixture's master, file opener and temporary folder.
 */
#include "sound_input/sound/sound_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/fake_clock.h"
#include "platform/time/clock.h"
#include "sound_input/sound/channel_bank.h"
#include "sound_input/sound/volume_table.h"
#include "tests/support/ogg_fixtures.h"
#include "tests/support/sound_object_fixture.h"

namespace {

using platform::headless::Audio;

class SoundObjectsTest : public fixtures::SoundObjectTest {
  protected:
    // The stream follows the mix: each refill happens at a known point of the output.
    void Follow(const TStreamPlayer& player) {
        // Call this after a successful Open. The hook keeps the plain stream pointer, so the
        // player must not close or replace that stream while the mix is still being rendered.
        const TStreamSound* stream = player.GetSound();
        ASSERT_NE(stream, nullptr);
        Audio().SetAfterEventsHook([stream] { stream->WaitForWorkerIdle(); });
    }
    // The first `frames` frames of the ramp that WriteSound writes.
    static std::vector<int16_t> RampStart(uint32_t frames) { return fixtures::Ramp(frames, 2); }
    static std::vector<int16_t> Captured(size_t firstFrame, size_t frames) {
        const auto& all = Audio().Captured();
        // With too few captured frames the result is empty, so a comparison fails cleanly instead
        // of reading past the end. The factor 2 is for the two interleaved channels.
        if (all.size() < 2 * (firstFrame + frames)) return {};
        return {all.begin() + static_cast<std::ptrdiff_t>(2 * firstFrame),
                all.begin() + static_cast<std::ptrdiff_t>(2 * (firstFrame + frames))};
    }
};

TEST_F(SoundObjectsTest, VolumeChainFromMasterThroughBankToChannel) {
    WriteSound("se.wav");
    TChannelBank bank;
    // Bank 128 and channel 128 give 128 * 128 / 255 = 64, and level 64 is an attenuation of -1802.
    bank.SetVolume(128);
    ASSERT_EQ(bank.Load(3, u"se.wav", true), 3);
    TSoundChannel& channel = *bank.GetChannel(3);
    channel.SetVolume(128);
    EXPECT_EQ(channel.GetVolume(true), 64);
    EXPECT_EQ(channel.GetVolume(false), 128);
    EXPECT_EQ(channel.GetAttenuation(true), -1802);
    ASSERT_TRUE(channel.Play(false));
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{-1802}) << "the play is given the chained attenuation";

    // Volume 0 is silence, but the sound still plays.
    channel.SetVolume(0);
    EXPECT_EQ(channel.GetAttenuation(true), -10000);
    ASSERT_TRUE(channel.Play(false));
    EXPECT_TRUE(channel.IsPlaying());
    // There are two entries because the voice of the first play is still running. It has taken on
    // the new silence too.
    EXPECT_EQ(PlayingVolumes(), (std::vector<int32_t>{-10000, -10000}));

    // Without a bank the master is the parent.
    TSoundChannel alone;
    master_.SetVolume(128);
    alone.SetVolume(128);
    EXPECT_EQ(alone.GetVolume(true), 64);
    master_.SetMute(true);
    EXPECT_TRUE(alone.IsMuted(true));
    // The master's mute shows up in the effective answer, while the channel's own flag stays
    // untouched.
    EXPECT_FALSE(alone.IsMuted(false));
}

TEST_F(SoundObjectsTest, ChannelLoadsThroughTheOpenerAndKeepsItsState) {
    WriteSound("se.wav");
    TSoundChannel channel;
    EXPECT_TRUE(channel.SetName(u"se.wav", false)) << "a name is kept without loading";
    EXPECT_EQ(channel.GetSound(), nullptr);
    EXPECT_EQ(channel.GetState(), kSoundStopped);
    ASSERT_TRUE(channel.Play(true)) << "Play loads the named sound";
    // The opener notes how many voices it was asked for, which shows that Play went through it
    // rather than opening the file itself.
    EXPECT_EQ(opener_.lastVoices, TSoundChannel::kVoices);
    EXPECT_EQ(channel.GetState(), kSoundPlaying);
    EXPECT_TRUE(channel.IsLoop());
    EXPECT_TRUE(channel.IsPlaying());

    channel.Stop();
    EXPECT_EQ(channel.GetState(), kSoundStopped);
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_NE(channel.GetSound(), nullptr) << "Stop keeps the sound";

    // A sound that cannot be opened: Play answers false but the state is playing.
    EXPECT_FALSE(channel.SetName(u"missing.wav", true));
    EXPECT_EQ(channel.GetName(), u"missing.wav");
    EXPECT_FALSE(channel.Play(false));
    // The state records the wish to play, not success. Code that needs to know whether something
    // is heard must ask IsPlaying.
    EXPECT_EQ(channel.GetState(), kSoundPlaying);

    channel.SetMute(true);
    channel.SetVolume(9);
    channel.Reset();
    EXPECT_EQ(channel.GetName(), u"");
    EXPECT_FALSE(channel.IsLoop());
    EXPECT_FALSE(channel.IsMuted(false));
    EXPECT_EQ(channel.GetVolume(false), 255);
    EXPECT_EQ(channel.GetState(), kSoundStopped);
}

TEST_F(SoundObjectsTest, ChannelActsOnlyOnAChangeOfItsOwnValues) {
    WriteSound("loop.wav");
    TSoundChannel channel;
    ASSERT_TRUE(channel.SetName(u"loop.wav", true));
    ASSERT_TRUE(channel.Play(true));
    channel.SetVolume(128);
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{-898}) << "a volume change reaches the voices";

    channel.SetMute(true);
    EXPECT_FALSE(channel.IsPlaying()) << "muting fades the voices out";
    EXPECT_EQ(channel.GetState(), kSoundPlaying);
    // The opener's count must not move during the unmute: muting keeps the loaded sound, so
    // playing again needs no second load.
    const int32_t opens = opener_.opens;
    channel.SetMute(false);
    EXPECT_TRUE(channel.IsPlaying()) << "unmuting plays a channel in the playing state again";
    EXPECT_EQ(opener_.opens, opens);

    // The master's change gives each object its own value again: the channel keeps its level
    // until its next Play.
    master_.SetVolume(128);
    // The master's change sets the channel's own 128 once more. The channel sees no difference and
    // leaves its voices at -898, the value for 128 alone.
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{-898});
    ASSERT_TRUE(channel.Play(true));
    EXPECT_EQ(PlayingVolumes(), (std::vector<int32_t>{-1802, -1802}))
        << "the new play sets every voice to 128 × 128 ÷ 255";
}

TEST_F(SoundObjectsTest, MutingTheMusicFadesItOutAndUnmutingStartsItAgain) {
    // The fade waits on the tick clock. With the fake one the test can measure the 50 ms.
    platform::headless::ScopedFakeClocks clocks;
    WriteSound("bgm.wav", 44100);
    TStreamPlayer player;
    ASSERT_TRUE(player.Open(u"bgm.wav"));
    Follow(player);
    ASSERT_TRUE(player.Play(true));
    Audio().Render(3000);
    EXPECT_EQ(Captured(0, 3000), RampStart(3000));

    const uint32_t before = platform::TimeGetTime();
    player.SetMute(true);
    EXPECT_GE(platform::TimeGetTime() - before, 50u) << "a 50 ms fade";
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetState(), kSoundPlaying);

    // Clearing the capture makes frame 0 the first frame after the unmute, so a comparison with
    // the start of the ramp shows a restart and not a continuation.
    Audio().ClearCapture();
    player.SetMute(false);
    EXPECT_TRUE(player.IsPlaying());
    Audio().Render(3000);
    EXPECT_EQ(Captured(0, 3000), RampStart(3000)) << "from the beginning";
    player.Close();
}

TEST_F(SoundObjectsTest, MutedPlayerOpensNothingUntilItIsUnmuted) {
    TStreamPlayer player;
    player.SetMute(true);
    // A muted player merely notes the name, so a missing file goes unnoticed here. The same call
    // on an unmuted player fails at once, as the end of the test shows.
    EXPECT_TRUE(player.Open(u"later.wav")) << "the file does not exist yet";
    EXPECT_EQ(player.GetSound(), nullptr);
    EXPECT_TRUE(player.Play(true));
    EXPECT_EQ(player.GetSound(), nullptr);
    EXPECT_EQ(player.GetName(), u"later.wav");

    WriteSound("later.wav", 44100);
    // Both the playing state and the loop flag were remembered from the muted Play, so the unmute
    // opens the file and loops it without another call.
    player.SetMute(false);
    ASSERT_NE(player.GetSound(), nullptr) << "Play opens it once unmuted";
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(player.GetSound()->IsLoop());
    player.Close();

    EXPECT_FALSE(player.Open(u"missing.wav"));
    EXPECT_FALSE(player.Play(false));
    EXPECT_EQ(player.GetState(), kSoundPlaying);
}

TEST_F(SoundObjectsTest, PlayerTriesTheOtherKindAndPrefersWhatWorked) {
    WriteSound("bgm.wav", 44100);
    folder_.WriteHost("bgm.ogg",
                      fixtures::EncodeOgg(fixtures::SineFloats(44100, 2, 44100, 440, 0.5), 2, 44100));
    TStreamPlayer player;
    EXPECT_TRUE(player.IsOggFirst());
    ASSERT_TRUE(player.Open(u"bgm.ogg"));
    EXPECT_NE(dynamic_cast<TOggStreamSound*>(player.GetSound()), nullptr);
    EXPECT_TRUE(player.IsOggFirst());
    // The Ogg kind is tried first and can't open a wave file, so the other kind gets its turn and
    // becomes the first choice.
    ASSERT_TRUE(player.Open(u"bgm.wav"));
    EXPECT_NE(dynamic_cast<TAcmStreamSound*>(player.GetSound()), nullptr);
    EXPECT_FALSE(player.IsOggFirst()) << "the kind that worked is tried first from now on";
    // The text after the semicolon is not part of the file name. Here it moves the loop start to
    // sample 100.
    ASSERT_TRUE(player.Open(u"bgm.wav;is100"));
    EXPECT_EQ(player.GetSound()->GetLoopStartSamples(), 100u) << "the options reach the stream";
    ASSERT_TRUE(player.Open(u"bgm.ogg"));
    EXPECT_TRUE(player.IsOggFirst());
}

TEST_F(SoundObjectsTest, PlayerThatCannotStartAnswersFalse) {
    WriteSound("bgm.wav", 44100);
    TStreamPlayer player;
    ASSERT_TRUE(player.Open(u"bgm.wav"));
    // The switch is set after Open has succeeded, so the failure belongs to Play alone.
    Audio().Failures().notify = platform::audio::Result::InvalidCall;
    EXPECT_FALSE(player.Play(true));
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SoundObjectsTest, MasterAndGroupChangesReachTheMusicAtOnce) {
    WriteSound("a.wav", 44100);
    WriteSound("b.wav", 44100);
    TStreamPlayer lead;
    TStreamPlayer member;
    member.SetParent(&lead);
    ASSERT_TRUE(lead.Open(u"a.wav"));
    ASSERT_TRUE(member.Open(u"b.wav"));
    ASSERT_TRUE(lead.Play(true));
    ASSERT_TRUE(member.Play(true));

    master_.SetVolume(128);
    // Both players follow the master during play, unlike a channel, which waits for its next Play.
    // Their own and group levels are 255, so 128 remains, which is -898.
    EXPECT_EQ(PlayingVolumes(), (std::vector<int32_t>{-898, -898}));
    member.SetGroupVolume(128);  // goes to the lead's group
    EXPECT_EQ(lead.GetGroupVolume(false), 128);
    EXPECT_EQ(member.GetGroupVolume(true), 64);
    EXPECT_EQ(PlayingVolumes(), (std::vector<int32_t>{-1802, -1802}));

    member.SetGroupMute(true);
    EXPECT_FALSE(lead.IsPlaying());
    EXPECT_FALSE(member.IsPlaying());
    EXPECT_TRUE(member.IsMuted(true));
    EXPECT_FALSE(member.IsGroupMuted(false)) << "the member's own group field is not used";
    lead.SetGroupMute(false);
    EXPECT_TRUE(lead.IsPlaying());
    EXPECT_TRUE(member.IsPlaying());

    {
        TStreamPlayer moved;
        moved.SetParent(&lead);
        // Taking a new parent must remove the player from the old group. Otherwise the lead would
        // keep a pointer to an object destroyed at the end of this block.
        moved.SetParent(&member);
    }
    lead.SetGroupVolume(255);  // reaches its group: the player that moved on and went is not in it

    member.Reset();
    EXPECT_EQ(member.GetParent(), nullptr);
    // Its own group is at 255 and the master at 128, so 255 * 128 / 255 leaves 128.
    EXPECT_EQ(member.GetGroupVolume(true), 128) << "its own group under the master again";
    EXPECT_EQ(lead.GetGroupVolume(true), 128);
    lead.Close();
}

TEST_F(SoundObjectsTest, ObjectsRegisterWithTheMasterForTheirLifetime) {
    {
        TSoundChannel channel;
        TStreamPlayer player;
        EXPECT_TRUE(master_.IsRegistered(&channel));
        EXPECT_TRUE(master_.IsRegistered(&player));
        EXPECT_EQ(master_.RegisteredCount(), 2u);
    }
    // Destruction has to unregister, or the master's next change would call an object that is
    // gone.
    EXPECT_EQ(master_.RegisteredCount(), 0u);
}

}  // namespace

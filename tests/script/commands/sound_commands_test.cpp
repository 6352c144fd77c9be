// The sound and movie commands 0x1601-0x16A2 and the voice procedure, run from assembled listings
// by the headless engine's frames over the headless sound device, CD drive and movie decoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/movie_player.h"
#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_cd.h"
#include "platform/text/text.h"
#include "script/engine/dwarf.h"
#include "script/messages/backlog.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_device.h"
#include "tests/support/engine_frame_fixture.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/sound_fixtures.h"

namespace {

namespace audio = platform::audio;

// floor(3000 log10(v / 255)) for the volumes the tests use.
constexpr int32_t kAttenuation100 = -1220;
// The floor matters with negative results: 3000 x log10(128 / 255) is about -897.99, which becomes
// -898 and not -897. Full volume, 255, gives 0, so a list holding one 0 in the tests means one
// sound at full volume.
constexpr int32_t kAttenuation128 = -898;
constexpr int32_t kAttenuation200 = -317;

// Runs scripts against the headless devices. The audio clock is apart from the frame clock: frames
// move the engine on, while a started sound lasts until Advance renders the mix past its end. So
// the tests can run many frames with a 100 ms sound and still find it playing.
class SoundCommandsTest : public EngineFrameFixture {
  protected:
    // The order counts: the headless output is chosen before the sound device is created, and the
    // device and the disc are ready before the base fixture brings up the engine. The sound files
    // come last, because the folder they go into belongs to the base fixture. The resets clear
    // what an earlier test left in the shared headless devices.
    void SetUp() override {
        audio::SelectOutput(audio::OutputKind::Headless);
        platform::headless::Audio().Reset();
        platform::headless::Cd().Reset();
        // A disc of three tracks (3:00, 4:00, 2:30) in the drive the engine opens at its start.
        platform::headless::Cd().InsertDisc({platform::cd::MakeMsf(3, 0, 0), platform::cd::MakeMsf(4, 0, 0),
                                             platform::cd::MakeMsf(2, 30, 0)});
        ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
        EngineFrameFixture::SetUp();
        // Sounds of 100 ms; they play on until the test renders the mix past their end.
        for (const char* name : {"a.wav", "b.wav", "v.wav", "w.wav", "m.wav", "n.wav"})
            folder_.WriteHost(name, fixtures::PcmWave(fixtures::Ramp(4410, 2), 2, 44100));
    }
    // Undoes SetUp in reverse: the engine goes first, while the sound device it plays on still
    // exists, then the device, then the headless state. The output choice goes back to automatic
    // so that later tests in the same process do not inherit the headless one.
    void TearDown() override {
        EngineFrameFixture::TearDown();
        TSoundDevice::RequestShutdown();
        platform::headless::Audio().Reset();
        platform::headless::Cd().Reset();
        audio::SelectOutput(audio::OutputKind::Auto);
    }

    gMusic& Music() { return *engine_.GetMusic(); }
    // The pointer is dereferenced unchecked, so pass ids from 0 to 255 only; the tests give
    // scripts, not this helper, the numbers outside that range.
    gSe& Se(int32_t id) { return *Music().GetSeChannel(id); }
    gBgm& Bgm() { return Music().GetBgm(); }
    bool Listed(const Dwarf* dwarf) { return core_->GetDwarfList()->Contains(dwarf); }
    TMoviePlayer& Movie() { return engine_.GetGraphic()->GetMoviePlayer(); }
    std::u16string WindowText() { return std::u16string(Window().DocText()); }
    std::u16string LogText() { return std::u16string(engine_.GetDoc()->GetLog()->DocText()); }
    // The volumes of the device's buffers that play.
    static std::vector<int32_t> PlayingVolumes() {
        std::vector<int32_t> volumes;
        // Buffers that exist but are silent are left out. Comparing the result with a list of one
        // volume therefore checks two things at once: the attenuation, and that no second sound is
        // playing beside it.
        for (const auto& state : platform::headless::Audio().Buffers())
            if (state.playing) volumes.push_back(state.volume);
        return volumes;
    }
    // Ends the click wait the script stands at and runs the script to its next one. (While a fade or
    // a movie runs every pass of the engine is shown, so the script takes a frame per step.)
    bool NextStep() {
        Click();
        // False when the script does not come to another click wait within the frames FramesUntil
        // allows, so callers assert the result before looking at the state of the new step.
        return FramesUntil([&] { return Listed(core_->GetClickDwarf()); });
    }
    // Whether any effect channel or the voice plays.
    bool AnyChannelPlaying() {
        // The upper bound is inclusive because the voice is channel 255; stopping at 254 would
        // miss it.
        for (int32_t id = 0; id <= 255; ++id)
            if (Se(id).IsPlaying()) return true;
        return false;
    }
};

// Each click parks the script after one command, so the checks between two steps see the effect of
// that command alone.
TEST_F(SoundCommandsTest, SePlayStartsTheSoundAndFlag8LeavesTheSameNamePlaying) {
    Start(
        "    se.play 3, \"a.wav\"\n    click\n"
        "    se.play 3, \"A.WAV\", 8\n    click\n"
        "    se.play 3, \"a.wav\"\n    click\n"
        "    se.play 3, \"b.wav\", 9\n    click\n"
        "    se.play 255, \"w.wav\"\n    click\n");
    Frames(2);
    EXPECT_TRUE(Se(3).IsPlaying());
    EXPECT_EQ(Se(3).GetName(), u"a.wav");
    EXPECT_FALSE(Se(3).IsLoop());
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{0});
    // A mark on the playing sound: a new start plays at the channel's attenuation again.
    Se(3).GetSound()->SetVolume(-1234);

    ASSERT_TRUE(NextStep());
    EXPECT_TRUE(Se(3).IsPlaying()) << "flags 8: the same name (in any case) goes on";
    EXPECT_EQ(Se(3).GetSound()->GetVolume(), -1234) << "and is not started again";

    ASSERT_TRUE(NextStep());
    EXPECT_TRUE(Se(3).IsPlaying()) << "flags 0: started again";
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{0});

    // Flags 9 are 8 + 1: keep a sound of the same name, and loop. The names differ here, so the 8
    // has no effect and the new sound starts with its loop bit set.
    ASSERT_TRUE(NextStep());
    EXPECT_EQ(Se(3).GetName(), u"b.wav") << "flags 8 with another name plays it";
    EXPECT_TRUE(Se(3).IsLoop()) << "bit 0 loops";

    ASSERT_TRUE(NextStep());
    EXPECT_TRUE(Music().GetVoiceChannel()->IsPlaying()) << "channel 255 is the voice";
    EXPECT_EQ(Music().GetVoiceChannel()->GetName(), u"w.wav");
}

// The Store after each failing command is the proof that the script went on: A becomes 1 only if
// the command neither ended nor held the thread.
TEST_F(SoundCommandsTest, SoundsThatCannotBeOpenedWarnWithTheirNameAndTheScriptGoesOn) {
    const struct {
        const char* listing;
        const char* warning;
    } cases[] = {
        {"se.play 1, \"none.wav\"",
         "warning 0x1007: #se.play で指定された\"none.wav\"を開くことができません。"},
        {"voice.play \"none.wav\"",
         "warning 0x1008: #voice で指定された\"none.wav\"を開くことができません。"},
        {"bgm.play \"none.wav\"",
         "warning 0x1009: #bgm.play で指定された\"none.wav\"を開くことができません。"},
        {"actor.voice 2, \"none.wav\"",
         "warning 0x100b: #act.voice で指定された\"none.wav\"を開くことができません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        Start(std::string("    ") + c.listing + "\n" + Store("A", 1) + "    click\n");
        // Capturing begins after Start, so the text holds only what the running frames print, not
        // what starting the listing may print.
        testing::internal::CaptureStderr();
        Frames(2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        EXPECT_EQ(Int(u"A"), 1);
    }

    // A movie names the path it was looked for at.
    Start("    movie.play \"none.mpg\"\n" + Store("A", 1) + "    click\n");
    testing::internal::CaptureStderr();
    Frames(3);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string path = platform::Utf16ToUtf8(folder_.Win(u"none.mpg"));
    EXPECT_NE(err.find("warning 0x100a: #media.play で指定された\"" + path + "\"を開くことができません。"),
              std::string::npos)
        << err;
    EXPECT_EQ(Int(u"A"), 1) << "the wait for a movie that did not open ends at once";
    // A file that cannot be opened is reported on the error stream alone; a message box would stop
    // the player for a missing sound.
    EXPECT_TRUE(backend_->MessageBoxes().empty());
}

// The valid numbers are 0 to 255, and the cases lie just outside, at -1 and 256. Some carry fade
// flags or a wait, so a missing range check would show as a running fade or a held thread, not
// just as a sound.
TEST_F(SoundCommandsTest, ChannelNumbersOutsideTheChannelsDoNothing) {
    for (const char* listing : {"se.play 256, \"a.wav\"", "se.play -1, \"a.wav\", 2", "se.stop 256, 2",
                                "se.volume -1, 10, 2", "se.deftime 256, 500", "se.wait 256", "se.wait -1"}) {
        SCOPED_TRACE(listing);
        Start(std::string("    ") + listing + "\n" + Store("A", 1) + "    click\n");
        testing::internal::CaptureStderr();
        Frames(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Int(u"A"), 1);
        EXPECT_FALSE(AnyChannelPlaying());
        EXPECT_FALSE(Listed(core_->GetSoundWaitDwarf()));
        for (int32_t channel = 0; channel <= 255; ++channel) {
            // Looking at each channel's fade also catches a number cut down to eight bits: 256
            // would then land on channel 0 and -1 on channel 255.
            const SeFadeDwarf& fade = *core_->GetSeFadeDwarf(channel);
            EXPECT_FALSE(fade.IsActive()) << channel;
        }
    }
}

// Flag 2 asks for a fade and 6 = 2 + 4 also holds the thread until it ends. Each case asks for 50
// ms, below the minimum of 100, so a fade that really ran 50 ms would already be at its end value
// at the halfway check.
TEST_F(SoundCommandsTest, FadesLastAtLeast100MsAndHoldTheThreadOnlyWithFlags6) {
    const struct {
        const char* listing;
        bool music;
        bool holds;
        int32_t halfway;  // the volume 50 ms in
        int32_t end;      // the volume at the end
    } cases[] = {
        {"se.play 2, \"a.wav\", 6, 50", false, true, 127, 255},
        {"se.play 2, \"a.wav\", 2, 50", false, false, 127, 255},
        {"se.volume 2, 55, 6, 50", false, true, 155, 55},
        {"bgm.play \"m.wav\", 6, 50", true, true, 127, 255},
        {"bgm.volume 55, 2, 50", true, false, 155, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        Start(std::string("    ") + c.listing + "\n" + Store("A", 1) + "    click\n");
        // Both branches need a common base type for the conditional, hence the cast on one of
        // them. The result stays an lvalue, so the reference is bound to the engine's own Dwarf
        // and sees its later changes; the sound below is chosen the same way.
        TSoundFadeDwarf& fade =
            c.music ? static_cast<TSoundFadeDwarf&>(*core_->GetBgmFadeDwarf()) : *core_->GetSeFadeDwarf(2);
        TSoundObject& sound = c.music ? static_cast<TSoundObject&>(Bgm()) : Se(2);
        ASSERT_TRUE(FramesUntil([&] { return Listed(&fade); }));
        EXPECT_EQ(fade.GetTime(), 100) << "50 ms run 100";
        // Time is counted from the fade's own start and not from the test's, since the number of
        // frames before the fade is listed is not fixed.
        const uint32_t start = fade.GetStartTime();
        const auto elapsed = [&] { return core_->GetClock() - start; };
        while (elapsed() < 50) Frame(10);
        // The halfway volumes hold only at exactly 50 ms. Rising from 0: 255 x 50 / 100 = 127.5,
        // cut to 127. Falling from 255 to 55: 255 - 200 x 50 / 100 = 155.
        ASSERT_EQ(elapsed(), 50u);
        // This is the volume on the script's scale of 0 to 255, not the attenuation the device's
        // buffers show.
        EXPECT_EQ(sound.GetVolume(false), c.halfway);
        EXPECT_EQ(Int(u"A"), c.holds ? 0 : 1);
        while (elapsed() < 90) Frame(10);
        EXPECT_FALSE(fade.Finished());
        EXPECT_EQ(Int(u"A"), c.holds ? 0 : 1);
        // Goes from 90 ms to 120, past the end at 100, with frames to spare for a held thread to
        // wake and run its Store.
        Frames(3, 10);
        EXPECT_TRUE(fade.Finished());
        EXPECT_EQ(sound.GetVolume(false), c.end);
        EXPECT_EQ(Int(u"A"), 1);
    }
}

// The steps build on each other: the sounds loop from the first step, the second sets volumes at
// once, the third starts fades from these, and the fourth stops the sounds in mid-fade. Changing
// the listing means changing the checks of the later steps too.
TEST_F(SoundCommandsTest, StopsAndVolumesActAtOnceWithoutTheFadeFlagAndFinishARunningFadeFirst) {
    Start(
        "    se.play 4, \"a.wav\", 1\n    bgm.play \"m.wav\", 1\n    click\n"
        "    se.volume 4, 40\n    bgm.volume 60\n    click\n"
        "    se.volume 4, 200, 2, 1000\n    bgm.volume 210, 2, 1000\n    click\n"
        "    se.stop 4\n    bgm.stop\n    click\n"
        "    se.deftime 4, 700\n    bgm.deftime 800\n    click\n");
    Frames(2);
    EXPECT_TRUE(Se(4).IsPlaying());
    EXPECT_TRUE(Bgm().IsPlaying());
    EXPECT_TRUE(Bgm().IsLoop());
    ASSERT_TRUE(NextStep());
    EXPECT_EQ(Se(4).GetVolume(false), 40);
    EXPECT_EQ(Bgm().GetVolume(false), 60);
    ASSERT_TRUE(NextStep());
    // The fades take 1000 ms so that they are still under way when the next click brings the
    // stops. The volumes found afterwards, 200 and 210, are the targets and not values between,
    // such as one from 40 towards 200.
    EXPECT_TRUE(Listed(core_->GetSeFadeDwarf(4)));
    EXPECT_TRUE(Listed(core_->GetBgmFadeDwarf()));
    // The stops come while both fades still run: each fade ends at its target first.
    ASSERT_TRUE(NextStep());
    EXPECT_TRUE(core_->GetSeFadeDwarf(4)->Finished());
    EXPECT_TRUE(core_->GetBgmFadeDwarf()->Finished());
    EXPECT_EQ(Se(4).GetVolume(false), 200);
    EXPECT_EQ(Bgm().GetVolume(false), 210);
    EXPECT_EQ(Se(4).GetState(), kSoundStopped);
    EXPECT_EQ(Bgm().GetState(), kSoundStopped);
    ASSERT_TRUE(NextStep());
    // The default time is kept in the fade Dwarf itself, one for each effect channel and one for
    // the music, so setting channel 4's to 700 and the music's to 800 leaves two separate values.
    EXPECT_EQ(core_->GetSeFadeDwarf(4)->GetDefTime(), 700);
    EXPECT_EQ(core_->GetBgmFadeDwarf()->GetDefTime(), 800);
}

// The three repeated plays cover the ways a restart could show: flags 0 would clear the loop,
// flags 2 would start a fade, and flags 6 would hold the thread before A is stored.
TEST_F(SoundCommandsTest, BgmPlayOfTheMusicPlayingChangesNothingWhateverTheFlags) {
    Start(
        "    bgm.play \"m.wav\", 1\n    bgm.volume 100\n    click\n"
        "    bgm.play \"M.WAV\"\n    bgm.play \"m.wav\", 2, 500\n    bgm.play \"m.wav\", 6\n" +
        Store("A", 1) + "    click\n    bgm.play \"n.wav\"\n    click\n");
    Frames(2);
    ASSERT_TRUE(Bgm().IsPlaying());
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{kAttenuation100});
    Bgm().GetSound()->SetVolume(-1234);

    ASSERT_TRUE(NextStep());
    EXPECT_EQ(Int(u"A"), 1) << "flags 6 hold nothing: no fade started";
    EXPECT_FALSE(Listed(core_->GetBgmFadeDwarf()));
    EXPECT_TRUE(Bgm().IsPlaying());
    EXPECT_TRUE(Bgm().IsLoop());
    EXPECT_EQ(Bgm().GetVolume(false), 100);
    EXPECT_EQ(Bgm().GetSound()->GetVolume(), -1234) << "not started again";

    ASSERT_TRUE(NextStep());
    EXPECT_EQ(Bgm().GetName(), u"n.wav");
    EXPECT_FALSE(Bgm().IsLoop());
    // The volume of 100 set while the first music played still applies to the new one: it belongs
    // to the music channel, not to the sound loaded in it.
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{kAttenuation100});
}

// A wait is described by a type and an argument. Waiting for channel 255 by number stays an effect
// wait with argument 255, though that channel is the voice; only voice.wait uses the voice type,
// with argument 0.
TEST_F(SoundCommandsTest, SoundWaitsAndTheClickStopSwitchReachTheirDwarfs) {
    const struct {
        const char* listing;
        int32_t type;
        int32_t arg;
    } cases[] = {
        {"se.wait 7", SoundWaitDwarf::kTypeSe, 7},
        {"se.wait 255", SoundWaitDwarf::kTypeSe, 255},
        {"voice.wait", SoundWaitDwarf::kTypeVoice, 0},
        {"bgm.wait", SoundWaitDwarf::kTypeMusic, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        // A looping sound is not waited for: the sound plays but does not loop.
        Start("    se.play 7, \"a.wav\"\n    se.play 255, \"a.wav\"\n    bgm.play \"m.wav\"\n    " +
              std::string(c.listing) + "\n" + Store("A", 1) + "    click\n");
        const SoundWaitDwarf& wait = *core_->GetSoundWaitDwarf();
        ASSERT_TRUE(FramesUntil([&] { return Listed(&wait); }));
        EXPECT_EQ(wait.GetType(), c.type);
        EXPECT_EQ(wait.GetArg(), c.arg);
        // Nothing advances the headless mix here, so the sounds cannot end and A must still be 0
        // however many frames run.
        Frames(2);
        EXPECT_EQ(Int(u"A"), 0);
    }

    Start("    voice.clickstop.off\n    click\n    voice.clickstop.on\n    click\n");
    Frames(2);
    EXPECT_FALSE(core_->GetClickDwarf()->GetStopVoice());
    ASSERT_TRUE(NextStep());
    EXPECT_TRUE(core_->GetClickDwarf()->GetStopVoice());
}

TEST_F(SoundCommandsTest, TheVoicePlaysAtTheSpeakersVolumeAndMarksTheWindowAndTheBacklog) {
    Start(
        "    log.mode 7\n    voice.play \"v.wav\"\n    click\n"
        "    voice.play \"w.wav\", 16\n    click\n"
        "    actor.voice 5, \"v.wav\", 1\n    click\n"
        "    voice.play \"w.wav\"\n    click\n");
    // The speakers are set up after Start and before the first frame, so the values are in place
    // when the script's first command plays a voice.
    core_->SetActor(0);
    core_->GetActorRecord(0).VoiceVolume = 100;
    core_->GetActorRecord(5).VoiceVolume = 200;
    gSe& voice = *Music().GetVoiceChannel();
    Frames(2);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_EQ(voice.GetName(), u"v.wav");
    EXPECT_EQ(voice.GetVolume(false), 100);
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{kAttenuation100});
    EXPECT_EQ(WindowText(), u"\\v(v.wav)");
    EXPECT_EQ(LogText(), u"\\v(v.wav)");

    ASSERT_TRUE(NextStep());
    EXPECT_EQ(voice.GetName(), u"w.wav");
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_EQ(WindowText(), u"\\v(v.wav)") << "flag 0x10 writes no voice mark";
    EXPECT_EQ(LogText(), u"\\v(v.wav)");

    ASSERT_TRUE(NextStep());
    EXPECT_EQ(voice.GetName(), u"v.wav");
    EXPECT_TRUE(voice.IsLoop());
    EXPECT_EQ(voice.GetVolume(false), 200) << "speaker 5's volume";
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{kAttenuation200});
    // The marks add up, one for each voice played without flag 0x10, so the text tells how many
    // were written: v.wav twice, and w.wav not at all.
    EXPECT_EQ(WindowText(), u"\\v(v.wav)\\v(v.wav)");

    // The current speaker's voice is off: nothing plays, nothing is written, nothing is warned.
    core_->GetActorRecord(6).Voice = false;
    // voice.play names no speaker and takes the current one, so switching to speaker 6 here is
    // what silences the script's last command.
    core_->SetActor(6);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(NextStep());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(voice.GetState(), kSoundStopped) << "stopped by the click, not started again";
    // The name is the second sign that nothing was started: w.wav would have replaced v.wav on the
    // channel, even if it had been stopped again since.
    EXPECT_EQ(voice.GetName(), u"v.wav");
    EXPECT_EQ(WindowText(), u"\\v(v.wav)\\v(v.wav)");
    EXPECT_EQ(LogText(), u"\\v(v.wav)\\v(v.wav)");
}

TEST_F(SoundCommandsTest, TheAutomaticTextWaitsForTheVoiceAndAClickStopsIt) {
    settings_->status.autoText = true;
    settings_->status.autoTextTimeout = 100;
    settings_->status.autoTextTimeoutVoice = 50;
    gSe& voice = *Music().GetVoiceChannel();

    Start("    voice.play \"v.wav\"\n    click\n" + Store("A", 1) + "    click\n");
    Frames(10);
    ASSERT_TRUE(voice.IsPlaying());
    EXPECT_EQ(Int(u"A"), 0) << "the voice still speaks, long after the automatic-text delay";
    // Renders 200 ms, twice the length of the sound, to bring the voice to its end. Frames alone
    // would never do it.
    platform::headless::Audio().Advance(200);
    ASSERT_FALSE(voice.IsPlaying());
    // The 50 ms of silence are counted from the end of the voice: two frames stay short of them,
    // and the four after that go past.
    Frames(2);
    EXPECT_EQ(Int(u"A"), 0) << "the silence after the voice is not over yet";
    Frames(4);
    EXPECT_EQ(Int(u"A"), 1);

    // A looping voice counts as silent.
    Start("    voice.play \"v.wav\", 1\n    click\n" + Store("A", 1) + "    click\n");
    Frames(2);
    ASSERT_TRUE(voice.IsPlaying());
    Frames(8);
    EXPECT_EQ(Int(u"A"), 1);

    // The click that ends the wait stops the voice, unless the script turned that off.
    settings_->status.autoText = false;
    // The 100 ms wait keeps the script from starting w.wav straight after the click. Without it
    // the second voice could already be playing when the test looks for the first one to be
    // stopped.
    Start(
        "    voice.play \"v.wav\"\n    click\n    wait 100\n    voice.clickstop.off\n"
        "    voice.play \"w.wav\"\n    click\n");
    Frames(2);
    ASSERT_EQ(voice.GetState(), kSoundPlaying);
    Click();
    EXPECT_EQ(voice.GetState(), kSoundStopped);
    ASSERT_TRUE(FramesUntil([&] { return voice.GetName() == u"w.wav"; }));
    Click();
    EXPECT_EQ(voice.GetState(), kSoundPlaying);
    EXPECT_TRUE(voice.IsPlaying());
}

TEST_F(SoundCommandsTest, CdPlayStartsATrackOnceAndWithoutADriveTheScriptGoesOnQuietly) {
    Start(
        "    cd.play 2\n    click\n    cd.play 2\n    click\n    cd.play 3, 1\n    cd.volume 90\n"
        "    click\n    cd.stop\n    click\n");
    Frames(2);
    // A reference to the drive's own list of started plays, not a copy: its size grows as the
    // script runs, and the later checks rely on that.
    const auto& plays = platform::headless::Cd().Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].fromFrame, platform::headless::Cd().FrameAt(2, 0, 0, 0));
    EXPECT_EQ(Music().GetCdTrack(), 2);
    ASSERT_TRUE(NextStep());
    EXPECT_EQ(plays.size(), 1u) << "the track already playing is not started again";
    ASSERT_TRUE(NextStep());
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].fromFrame, platform::headless::Cd().FrameAt(3, 0, 0, 0));
    EXPECT_TRUE(Music().IsCdLooping());
    EXPECT_EQ(Music().GetCdVolume(), 90);
    ASSERT_TRUE(NextStep());
    EXPECT_FALSE(platform::headless::Cd().IsPlaying());
    EXPECT_EQ(Music().GetCdTrack(), -1);

    platform::headless::Cd().SetDrive(-1);
    Start("    cd.play 2\n" + Store("A", 1) + "    click\n");
    testing::internal::CaptureStderr();
    Frames(2);
    // A missing drive is treated unlike a missing file: no warning is printed, the script runs on,
    // and the list of plays stays at two.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Int(u"A"), 1);
    EXPECT_EQ(plays.size(), 2u);
    EXPECT_TRUE(backend_->MessageBoxes().empty());
}

TEST_F(SoundCommandsTest, AMoviePlaysThroughTheStagesPlayerAtTheMusicVolume) {
    ASSERT_EQ(fixtures::WriteClip(folder_.Host("clip.mpg"), fixtures::ColourClip(8, true)), "");
    // Set before the script runs, since the player's volume is checked as soon as the movie is
    // open: 128 of 255 comes out as -898, by the same formula as for the sounds.
    settings_->status.bgmVolume = 128;
    Start("    movie.play \"clip.mpg\"\n" + Store("A", 1) + "    movie.play \"clip.mpg\", 1\n" +
          Store("B", 1) + "    click\n    movie.stop\n    click\n");
    ASSERT_TRUE(FramesUntil([&] { return Listed(core_->GetMediaDwarf()); }));
    EXPECT_TRUE(Movie().IsOpen());
    EXPECT_TRUE(Movie().IsRunning());
    EXPECT_EQ(Movie().GetFileName(), folder_.Win(u"clip.mpg"));
    EXPECT_EQ(Movie().GetVolume(), kAttenuation128);
    Frames(2);
    EXPECT_EQ(Int(u"A"), 0) << "the script waits for the movie";
    // Closing the player by hand ends the script's wait without decoding the clip to its end, so
    // the test does not depend on the clip's length.
    Movie().Close();  // as the player does at the movie's end
    ASSERT_TRUE(FramesUntil([&] { return Int(u"A") == 1; }));

    // Flags 1: the script runs on while the movie plays.
    ASSERT_TRUE(FramesUntil([&] { return Int(u"B") == 1; }));
    EXPECT_TRUE(Movie().IsRunning());
    // The Dwarf stays listed for as long as the movie runs, even when flags 1 let the thread go
    // on; being listed does not mean that the script is held.
    EXPECT_TRUE(Listed(core_->GetMediaDwarf()));
    ASSERT_TRUE(NextStep());
    EXPECT_FALSE(Movie().IsOpen()) << "stopped and closed";
    // The stop closes the player at once, but the Dwarf leaves the list only when a frame finds
    // the movie gone, so one more frame is needed before the check.
    Frame();
    EXPECT_FALSE(Listed(core_->GetMediaDwarf())) << "the wait for it is over";
}

// A size left out of movie.rect keeps its former value. In the second case only the width is
// given, so 320 by 240 becomes 100 by 240; in the third the later command moves the rectangle and
// leaves it at 100 by 50.
TEST_F(SoundCommandsTest, TheMovieRectangleStartsAt320By240) {
    const struct {
        const char* listing;
        TPoint position;
        TPoint size;
    } cases[] = {
        {"movie.rect 10, 20", TPoint(10, 20), TPoint(320, 240)},
        {"movie.rect 1, 2, 100", TPoint(1, 2), TPoint(100, 240)},
        {"movie.rect 1, 2, 100, 50\n    movie.rect 5, 6", TPoint(5, 6), TPoint(100, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        // One player serves all the cases and keeps its rectangle from run to run, so it is put
        // back first; with sizes of -1, a movie.rect that gives only a position ends up at 320 by
        // 240.
        Movie().SetRect(0, 0, -1, -1);
        Start(std::string("    ") + c.listing + "\n    click\n");
        Frames(2);
        EXPECT_EQ(Movie().GetPosition(), c.position);
        EXPECT_EQ(Movie().GetSize(), c.size);
    }
}

}  // namespace

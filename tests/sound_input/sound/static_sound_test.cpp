/*
 * Plays short sounds held in memory on the headless output and compares return values, buffer
 * state and mixed samples with what was put in. Opening makes one buffer, duplicates it for
 * further voices and registers the sound with the device; each Play takes a voice and answers its
 * index. Volume, pan and frequency act on voices at once and are also kept for later plays. The
 * mix moves only when a test calls Render, so cursor positions are exact frame counts. A device
 * must exist before a sound is opened.
 */
#include "sound_input/sound/static_sound.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"
#include "platform/audio/audio.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/time/clock.h"
#include "sound_input/sound/ogg_source.h"
#include "sound_input/sound/ogg_static_sound.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/sound_factory.h"
#include "tests/support/ogg_fixtures.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

namespace audio = platform::audio;
using platform::headless::Audio;

// The pointer is borrowed from the string, which must stay alive and unchanged for as long as it
// is used.
const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}
uint32_t Size(const std::string& s) {
    return static_cast<uint32_t>(s.size());
}

// Reaches the voices' buffers.
class ProbeSound : public TStaticSound {
  public:
    // The index is not checked here, so it must be that of a voice the sound has opened.
    audio::Buffer* VoiceBuffer(int i) { return voices_[static_cast<size_t>(i)].buffer.get(); }
    // The position is in bytes. Tests multiply frame counts by 4, the size of a 16-bit stereo
    // frame.
    uint32_t Cursor(int i) {
        uint32_t play = 0;
        VoiceBuffer(i)->GetCurrentPosition(&play, nullptr);
        return play;
    }
    // This reads the buffer itself, whereas GetVolume(i) on the sound reports what the voice's
    // last Play applied. The two can differ after a SetVolume.
    int32_t BufferVolume(int i) {
        int32_t volume = 0;
        VoiceBuffer(i)->GetVolume(volume);
        return volume;
    }
};

// A headless sound device for each test; the mix is rendered only when the test pulls it.
class StaticSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        audio::SelectOutput(audio::OutputKind::Headless);
        Audio().Reset();
        ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
        ASSERT_NE(TSoundDevice::GetOutput(), nullptr);
    }
    // Sounds local to a test body are destroyed before this runs, so the registry is empty and the
    // request deletes the device at once.
    void TearDown() override {
        TSoundDevice::RequestShutdown();
        EXPECT_EQ(TSoundDevice::Get(), nullptr);
        Audio().Reset();
        audio::SelectOutput(audio::OutputKind::Auto);
    }

    // The left channel of the captured frames [first, first + count).
    static std::vector<int16_t> Left(size_t first, size_t count) {
        std::vector<int16_t> out;
        for (size_t i = first; i < first + count; ++i) out.push_back(Audio().Captured()[2 * i]);
        return out;
    }

    // Stereo ramp at 44100 Hz: one output frame per buffer frame, so the mix is the data itself.
    const std::vector<int16_t> samples_ = fixtures::Ramp(4410, 2);
    // This member must stay below samples_, because members are initialized in the order of
    // declaration and the wave file is built from those samples.
    const std::string wave_ = fixtures::PcmWave(samples_, 2, 44100);
};

TEST_F(StaticSoundTest, PlaysItsDataSampleExact) {
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    EXPECT_EQ(sound.GetOpenCount(), 8);
    EXPECT_EQ(sound.GetSourceKind(), TStaticSound::kSourceMemory);
    EXPECT_EQ(sound.GetLength(), samples_.size() * 2);
    // The 8820 samples are 17640 bytes, and at 176400 bytes per second they last 100 ms.
    EXPECT_EQ(sound.GetLengthMs(), 100u);
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 1u);
    audio::WaveFormat format;
    ASSERT_TRUE(sound.GetFormat(format));
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samplesPerSec, 44100u);

    EXPECT_EQ(sound.Play(false), 0);
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_TRUE(sound.IsPlaying(0));
    EXPECT_FALSE(sound.IsPlaying(1));
    // The render goes 590 frames past the 4410 of the sound, so the end and the silence behind it
    // fall into the capture.
    Audio().Render(5000);
    const std::vector<int16_t>& mixed = Audio().Captured();
    EXPECT_EQ(std::vector<int16_t>(mixed.begin(), mixed.begin() + 8820), samples_);
    // It ended by itself; silence after.
    EXPECT_EQ(Audio().Peak(4410, 590, 0), 0);
    EXPECT_FALSE(sound.IsPlaying());

    // A second open of an open sound fails; Close leaves the registry.
    EXPECT_FALSE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    sound.Close();
    EXPECT_FALSE(sound.IsOpen());
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 0u);
    // A closed sound answers -1, which can't be mistaken for a voice since voices count from 0.
    EXPECT_EQ(sound.Play(false), -1);
}

TEST_F(StaticSoundTest, NinthQuickPlayRestartsVoiceZero) {
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    // The plays start 100 frames apart and the sound has 4410 frames, so after the eighth round
    // all eight voices are still running and no free one is left.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sound.Play(false), i);
        Audio().Render(100);
    }
    EXPECT_EQ(sound.Cursor(0), 800u * 4);
    // The turn wraps to the oldest voice and rewinds it from frame 800 to 0. Voice 1 started 100
    // frames later and is left alone at frame 700.
    EXPECT_EQ(sound.Play(false), 0);
    EXPECT_EQ(sound.Cursor(0), 0u);
    EXPECT_TRUE(sound.IsPlaying(0));
    EXPECT_EQ(sound.Cursor(1), 700u * 4);
    EXPECT_EQ(sound.Play(false), 1);
}

TEST_F(StaticSoundTest, ChosenVoicesAndWrapping) {
    struct Case {
        int32_t voice;
        int32_t used;
        int32_t nextAfter;
    };
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    // The value -1 means the voice next in turn, and any other index outside 0 to 7 means voice 0.
    // After voice 7 the next voice reads 8, and the following -1 wraps to 0. The last row
    // separates the two rules: the turn stands at 1, yet -5 gives voice 0.
    for (const Case& c : {Case{12, 0, 1}, Case{3, 3, 4}, Case{-1, 4, 5}, Case{8, 0, 1}, Case{7, 7, 8},
                          Case{-1, 0, 1}, Case{-5, 0, 1}}) {
        SCOPED_TRACE(c.voice);
        EXPECT_EQ(sound.Play(true, c.voice), c.used);
        EXPECT_EQ(sound.GetNextVoice(), c.nextAfter);
        EXPECT_TRUE(sound.IsLoop(c.used));
    }
    // With 0 voices asked for, one voice serves every play.
    TStaticSound single;
    // A request for 0 voices is raised to 1, so a second play restarts the same buffer.
    ASSERT_TRUE(single.OpenMemory(Bytes(wave_), Size(wave_), 0));
    EXPECT_EQ(single.GetOpenCount(), 1);
    EXPECT_EQ(single.Play(false), 0);
    EXPECT_EQ(single.Play(false), 0);
}

TEST_F(StaticSoundTest, SetVolumeOnOneVoiceChangesItNowAndLaterPlays) {
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    for (int i = 0; i < 4; ++i) ASSERT_EQ(sound.Play(true), i);
    // Naming a voice limits the immediate change to its buffer. The value is still stored for the
    // whole sound, which is why the next play, on voice 4, starts at -2000.
    sound.SetVolume(-2000, 3);
    EXPECT_EQ(sound.BufferVolume(3), -2000);
    EXPECT_EQ(sound.BufferVolume(2), 0);
    EXPECT_EQ(sound.GetVolume(), -2000);
    EXPECT_EQ(sound.GetVolume(3), 0);  // the voice keeps what its last Play applied
    ASSERT_EQ(sound.Play(true), 4);
    EXPECT_EQ(sound.BufferVolume(4), -2000);
    EXPECT_EQ(sound.GetVolume(4), -2000);

    // Pan and frequency follow the same rule; out-of-range values stop at the limits.
    sound.SetPan(-20000, 1);
    EXPECT_EQ(sound.GetPan(), audio::kPanLeft);
    // Without a voice index the change reaches the buffers of all voices, so voice 0 can stand for
    // them here.
    sound.SetFrequency(22050);
    uint32_t hz = 0;
    sound.VoiceBuffer(0)->GetFrequency(hz);
    EXPECT_EQ(hz, 22050u);
    // Attenuation can't go above 0, so 500 is cut to 0. The buffer of voice 5, which has not been
    // played yet, gets it as well.
    sound.SetVolume(500);
    EXPECT_EQ(sound.GetVolume(), 0);
    EXPECT_EQ(sound.BufferVolume(5), 0);
}

TEST_F(StaticSoundTest, AttenuationIsHeard) {
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 2));
    sound.SetVolume(-2000);
    ASSERT_EQ(sound.Play(false), 0);
    Audio().Render(4410);
    // -20 dB is a tenth of the amplitude.
    EXPECT_NEAR(Audio().Peak(0, 4410, 0), 1000, 2);
}

TEST_F(StaticSoundTest, FailedDuplicatesLeaveFewerVoices) {
    // The first buffer is created normally and the copies for the other voices fail. Opening still
    // succeeds with the one voice there is.
    Audio().Failures().duplicate = audio::Result::OutOfMemory;
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    EXPECT_EQ(sound.GetOpenCount(), 1);
    EXPECT_EQ(sound.Play(false), 0);
    EXPECT_EQ(sound.Play(false), 0);
    // Voice 5 would be valid with eight voices. The range check goes by the voices really opened,
    // so it falls back to voice 0.
    EXPECT_EQ(sound.Play(false, 5), 0);
}

TEST_F(StaticSoundTest, BufferCreationFailureLeavesItClosed) {
    Audio().Failures().createBuffer = audio::Result::OutOfMemory;
    ProbeSound sound;
    EXPECT_FALSE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    EXPECT_FALSE(sound.IsOpen());
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 0u);
    // A failed open must leave neither a buffer nor a registry entry, as a leftover entry would
    // keep the device from shutting down.
    EXPECT_EQ(TSoundDevice::GetOutput()->BufferCount(), 0u);
}

TEST_F(StaticSoundTest, LostBufferIsRestoredAndPlays) {
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    // The loss happens during Play, which has to restore the buffer, fill it again and start it
    // before answering with the voice as usual.
    Audio().Failures().loseBufferOnNextPlay = true;
    EXPECT_EQ(sound.Play(false), 0);
    EXPECT_TRUE(sound.IsPlaying(0));
    Audio().Render(4410);
    // The data was written again: the mix is the sound itself.
    EXPECT_EQ(Audio().Captured(), samples_);
    EXPECT_EQ(sound.Play(false), 1);
}

TEST_F(StaticSoundTest, StopWithFadeStopsRewindsAndKeepsTheLevel) {
    platform::headless::ScopedFakeClocks clocks;
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    sound.SetVolume(-300);
    ASSERT_EQ(sound.Play(true), 0);
    ASSERT_EQ(sound.Play(true), 1);
    // This moves the cursors away from 0, so that the rewind after the fade can be told from a
    // voice that never moved.
    Audio().Render(1000);
    const uint32_t before = clocks.ticks.Now();
    EXPECT_TRUE(sound.StopWithFade(0));
    EXPECT_GE(clocks.ticks.Now() - before, TStaticSound::kFadeMs);
    EXPECT_FALSE(sound.IsPlaying(0));
    EXPECT_EQ(sound.Cursor(0), 0u);
    // The ramp lowers the buffer's own volume, so the level must be put back once the voice has
    // stopped.
    EXPECT_EQ(sound.BufferVolume(0), -300);
    EXPECT_TRUE(sound.IsPlaying(1));
    // The result tells whether a playing voice was faded. A voice already stopped answers false,
    // and so does index 8, one past the last.
    EXPECT_FALSE(sound.StopWithFade(0));
    EXPECT_FALSE(sound.StopWithFade(8));
    // Without an index the fade covers the voices still playing, here voice 1.
    EXPECT_TRUE(sound.StopWithFade());
    EXPECT_FALSE(sound.IsPlaying());

    // Stop keeps the position.
    ASSERT_EQ(sound.Play(true, 2), 2);
    Audio().Render(300);
    EXPECT_TRUE(sound.Stop(2));
    // The cursor stays at 300 * 4 = 1200 bytes, whereas StopWithFade puts it back to 0.
    EXPECT_EQ(sound.Cursor(2), 300u * 4);
    EXPECT_FALSE(sound.Stop(2));
    EXPECT_FALSE(sound.Stop(99));
}

// A tick clock that moves only by the sleeps on it; each sleep first runs `onSleep`.
class SteppingClock : public platform::TickClock {
  public:
    uint32_t Now() override { return now_; }
    // The callback runs before the time moves on, so it sees the level that the current fade step
    // has just set.
    void Sleep(uint32_t milliseconds) override {
        if (onSleep) onSleep();
        now_ += milliseconds;
    }
    std::function<void()> onSleep;

  private:
    uint32_t now_ = 5000;
};

TEST_F(StaticSoundTest, StopWithFadeRampsFromTheLevelHeardAndKeepsTheVolumeLastSet) {
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 2));
    ASSERT_EQ(sound.Play(true, 0), 0);
    ASSERT_EQ(sound.Play(true, 1), 1);
    // Set while both play: voice 0 is now heard at -2000; voice 1 keeps the 0 of its Play.
    sound.SetVolume(-2000, 0);

    // The fade's steps, one per millisecond: V - floor((V + 10000) / 25) * e for e = 0 ... 24.
    std::vector<int32_t> expected;
    // For V = -2000 the step is 8000 / 25 = 320, so the levels run from -2000 down to -2000 - 320
    // * 24 = -9680.
    for (int32_t e = 0; e < 25; ++e) expected.push_back(-2000 - 320 * e);
    std::vector<int32_t> ramp;
    SteppingClock clock;
    // Recording on each sleep also proves the number of steps: 25 sleeps make 25 entries, and one
    // more or less would break the comparison.
    clock.onSleep = [&] { ramp.push_back(sound.BufferVolume(0)); };
    platform::SetTickClock(&clock);
    const bool faded = sound.StopWithFade(0);
    // The replacement clock is global and this one is a local variable, so it must be taken out
    // before the test body ends.
    platform::SetTickClock(nullptr);
    EXPECT_TRUE(faded);
    EXPECT_EQ(ramp, expected);
    EXPECT_EQ(sound.BufferVolume(0), -2000);
    EXPECT_EQ(sound.GetVolume(), -2000);

    // Voice 1 fades from its own 0 and gets 0 back; later plays still take the -2000 set last.
    std::vector<int32_t> fromZero;
    // From V = 0 the step is 10000 / 25 = 400 and the last level is -9600. A fade that started
    // from the stored -2000 would give the first list again.
    for (int32_t e = 0; e < 25; ++e) fromZero.push_back(-400 * e);
    ramp.clear();
    clock.onSleep = [&] { ramp.push_back(sound.BufferVolume(1)); };
    platform::SetTickClock(&clock);
    EXPECT_TRUE(sound.StopWithFade(1));
    platform::SetTickClock(nullptr);
    EXPECT_EQ(ramp, fromZero);
    EXPECT_EQ(sound.BufferVolume(1), 0);
    EXPECT_EQ(sound.GetVolume(), -2000);
    ASSERT_EQ(sound.Play(false, 1), 1);
    // The fade gave this buffer 0 back, so the -2000 can only have come from the new Play.
    EXPECT_EQ(sound.BufferVolume(1), -2000);
}

TEST_F(StaticSoundTest, PauseAndResumeThroughTheDevice) {
    ProbeSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    ASSERT_EQ(sound.Play(true), 0);   // looping
    ASSERT_EQ(sound.Play(false), 1);  // ends after 4410 frames
    Audio().Render(4500);
    EXPECT_FALSE(sound.IsPlaying(1));
    const uint32_t cursor = sound.Cursor(0);
    // The loop starts again after 4410 frames, which leaves 90 frames, or byte 360.
    EXPECT_EQ(cursor, (4500u - 4410u) * 4);

    // The call reaches the sound through the registry that opening it had entered it in.
    TSoundDevice::Get()->PauseAll();
    EXPECT_FALSE(sound.IsPlaying());
    // Rendering while paused proves that the buffer really stands still and that the resume goes
    // on from the same byte.
    Audio().Render(100);
    EXPECT_EQ(sound.Cursor(0), cursor);
    TSoundDevice::Get()->ResumeAll();
    EXPECT_TRUE(sound.IsPlaying(0));
    EXPECT_TRUE(sound.IsLoop(0));  // its own flag, not that of the later one-shot play
    // Without an index the answer is the flag of the latest Play, which was the one-shot on voice
    // 1.
    EXPECT_FALSE(sound.IsLoop());
    EXPECT_FALSE(sound.IsPlaying(1));  // it had ended: not replayed
    uint32_t status = 0;
    ASSERT_EQ(sound.VoiceBuffer(0)->GetStatus(status), audio::Result::Ok);
    // The flag is checked on the buffer too, since a voice resumed without looping would sound
    // right until its first end.
    EXPECT_NE(status & audio::kStatusLooping, 0u);
    EXPECT_EQ(sound.Cursor(0), cursor);

    // An unmatched resume replays nothing that has ended or been stopped since.
    sound.Stop(0);
    TSoundDevice::Get()->ResumeAll();
    EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(StaticSoundTest, OpensFilesAndBoundData) {
    TempFolder temp;
    temp.WriteHost("se/Hit.wav", wave_);
    TStaticSound sound;
    ASSERT_TRUE(sound.OpenFile(temp.Win(u"se\\Hit.wav"), 8));
    EXPECT_EQ(sound.GetName(), temp.Win(u"se\\Hit.wav"));
    EXPECT_EQ(sound.GetSourceKind(), TStaticSound::kSourceFile);
    // An open sound refuses another open, so it is closed before each new source is tried.
    sound.Close();
    EXPECT_FALSE(sound.OpenFile(temp.Win(u"se\\none.wav"), 8));

    RegisterResourceData(u"WAVE", u"#101", std::vector<uint8_t>(wave_.begin(), wave_.end()));
    ASSERT_TRUE(sound.OpenResource(u"#101", 4));
    EXPECT_EQ(sound.GetSourceKind(), TStaticSound::kSourceResource);
    EXPECT_EQ(sound.GetOpenCount(), 4);
    sound.Close();
    // A missing resource fails before any buffer is made.
    EXPECT_FALSE(sound.OpenResource(u"#102", 4));
    // The zero also shows that the earlier closes released the buffers of the file and of the four
    // resource voices.
    EXPECT_EQ(TSoundDevice::GetOutput()->BufferCount(), 0u);
}

TEST_F(StaticSoundTest, RefusesDataItCannotPlay) {
    // These are 100 mono samples, 200 bytes, used as the data of the cases below.
    const std::string pcm = fixtures::Pcm16(fixtures::Ramp(100, 1));
    struct Case {
        const char* name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"not a wave file", std::string(100, 'x')},
        {"empty", std::string()},
        {"no data", fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 1, 22050, 16)}})},
        {"truncated data",
         fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 1, 22050, 16)}, {"data", pcm, 4000}})},
        {"ADPCM",
         fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(0x11, 1, 22050, 4, 20, 256, 11100, "\xf9\x01")},
                             {"data", std::string(256, '\0')}})},
        {"byte rate 0",
         fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 1, 22050, 16, 16, 2, 1)}, {"data", pcm}})},
        {"three channels",
         fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 3, 22050, 16)}, {"data", pcm}})},
        {"14-byte fmt",
         fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 1, 22050, 16, 14)}, {"data", pcm}})},
        {"empty data", fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 1, 22050, 16)}, {"data", ""}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStaticSound sound;
        // Both kinds of sound get the same bytes, since the factory may hand either of them a file
        // meant for neither.
        EXPECT_FALSE(sound.OpenMemory(Bytes(c.file), Size(c.file), 8));
        EXPECT_FALSE(sound.IsOpen());
        TOggStaticSound ogg;
        EXPECT_FALSE(ogg.OpenMemory(Bytes(c.file), Size(c.file), 8));
    }
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 0u);
    EXPECT_EQ(TSoundDevice::GetOutput()->BufferCount(), 0u);

    // A partial last frame is left out rather than refused.
    const std::string odd =
        fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 2, 44100, 16)}, {"data", pcm + "x"}});
    TStaticSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(odd), Size(odd), 1));
    // The data has 201 bytes and a stereo frame takes 4, so 50 whole frames, or 200 bytes, are
    // kept.
    EXPECT_EQ(sound.GetLength(), 200u);
}

TEST_F(StaticSoundTest, OggSoundPlaysItsDecodedSamples) {
    const std::string ogg = fixtures::EncodeOgg(fixtures::SineFloats(4000, 1, 44100, 440, 0.5), 1, 44100);
    TMemoryStream stream(ogg.data(), Size(ogg));
    TOggDecoder decoder;
    decoder.Bind(&stream);
    ASSERT_TRUE(decoder.Init());
    // The codec is lossy, so the original sine can't serve as the expected result. A separate
    // decoder run supplies the samples to compare with.
    std::vector<int16_t> decoded(4000);
    ASSERT_EQ(decoder.Read(decoded.data(), 8000), 8000u);

    TOggStaticSound sound;
    ASSERT_TRUE(sound.OpenMemory(Bytes(ogg), Size(ogg), 8));
    EXPECT_EQ(sound.GetLength(), 8000u);
    audio::WaveFormat format;
    ASSERT_TRUE(sound.GetFormat(format));
    EXPECT_EQ(format.channels, 1);
    ASSERT_EQ(sound.Play(false), 0);
    Audio().Render(4000);
    // The mono sound runs at the output's rate and full volume, so the left channel carries the
    // decoded samples unchanged.
    EXPECT_EQ(Left(0, 4000), decoded);
}

TEST_F(StaticSoundTest, WithoutDeviceEverythingFails) {
    // No sound is registered yet, so the device goes at once. The second request in TearDown then
    // does nothing.
    TSoundDevice::RequestShutdown();
    ASSERT_EQ(TSoundDevice::Get(), nullptr);
    TStaticSound sound;
    EXPECT_FALSE(sound.OpenMemory(Bytes(wave_), Size(wave_), 8));
    EXPECT_EQ(sound.Play(false), -1);
    EXPECT_FALSE(sound.Stop());
    EXPECT_FALSE(sound.StopWithFade());
    EXPECT_FALSE(sound.IsPlaying());
    audio::WaveFormat format;
    EXPECT_FALSE(sound.GetFormat(format));
    TSoundFactory factory;
    // The factory reports failure with a null pointer and does not throw, so callers have to test
    // what they get.
    EXPECT_EQ(factory.OpenMemory(Bytes(wave_), Size(wave_)), nullptr);
}

TEST_F(StaticSoundTest, FactoryPrefersTheKindThatOpenedLast) {
    TempFolder temp;
    const std::string ogg = fixtures::EncodeOgg(fixtures::SineFloats(2000, 2, 22050, 440, 0.5), 2, 22050);
    temp.WriteHost("a.ogg", ogg);
    temp.WriteHost("a.wav", wave_);
    temp.WriteHost("a.txt", "not a sound");
    struct Case {
        bool oggFirst;
        const char16_t* file;
        const std::string* data;
        bool opens;
        bool isOgg;
        // The preference moves to the kind that opened the data. If neither can, as with the text
        // file, it stays as it was.
        bool oggFirstAfter;
    };
    const std::string junk = "not a sound";
    for (const Case& c :
         {Case{true, u"a.ogg", &ogg, true, true, true}, Case{true, u"a.wav", &wave_, true, false, false},
          Case{false, u"a.wav", &wave_, true, false, false}, Case{false, u"a.ogg", &ogg, true, true, true},
          Case{true, u"a.txt", &junk, false, false, true},
          Case{false, u"a.txt", &junk, false, false, false}}) {
        // Each name has exactly 5 characters, so the range covers the whole name. A longer one
        // would be cut in the trace.
        SCOPED_TRACE(std::string(c.file, c.file + 5) + (c.oggFirst ? " ogg first" : " wave first"));
        for (bool memory : {false, true}) {
            // A new factory for each round keeps the preference learned from memory or file from
            // leaking into the other.
            TSoundFactory factory;
            factory.SetOggFirst(c.oggFirst);
            std::unique_ptr<TStaticSound> sound = memory ? factory.OpenMemory(Bytes(*c.data), Size(*c.data))
                                                         : factory.OpenFile(temp.Win(c.file));
            ASSERT_EQ(sound != nullptr, c.opens);
            EXPECT_EQ(factory.IsOggFirst(), c.oggFirstAfter);
            // A row that should not open has nothing more to check, and the lines below use the
            // pointer.
            if (!sound) continue;
            // Ogg sounds derive from the plain kind, so the cast is null exactly when the sound is
            // not an Ogg one.
            EXPECT_EQ(dynamic_cast<TOggStaticSound*>(sound.get()) != nullptr, c.isOgg);
            EXPECT_EQ(sound->GetOpenCount(), TSoundFactory::kVoices);
        }
    }
    EXPECT_TRUE(TSoundFactory().IsOggFirst());
}

}  // namespace

#include "sound_input/sound/stream_sound.h"

#include <gtest/gtest.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_audio.h"
#include "sound_input/sound/sound_device.h"
#include "tests/support/ogg_fixtures.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

namespace audio = platform::audio;
using platform::headless::Audio;
using Samples = std::vector<int16_t>;

constexpr uint32_t kBlockFrames = 8192;  // 44100 Hz, 16-bit stereo: 32768-byte blocks
constexpr uint32_t kRingFrames = 16 * kBlockFrames;

// Stereo frames whose every sample differs from its neighbours' and from those one loop away, so that
// a wrong loop point or a dropped frame cannot match by chance.
Samples Source(uint32_t frames) {
    Samples out;
    out.reserve(size_t{frames} * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t h = i * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        out.push_back(static_cast<int16_t>(h >> 16));
        out.push_back(static_cast<int16_t>(h & 0xFFFF));
    }
    return out;
}

Samples Slice(const Samples& samples, size_t firstFrame, size_t frames) {
    if (2 * (firstFrame + frames) > samples.size()) return {};
    return Samples(samples.begin() + static_cast<std::ptrdiff_t>(2 * firstFrame),
                   samples.begin() + static_cast<std::ptrdiff_t>(2 * (firstFrame + frames)));
}

Samples Mixed(size_t firstFrame, size_t frames) {
    return Slice(Audio().Captured(), firstFrame, frames);
}

bool SilentFrom(size_t firstFrame, size_t frames) {
    return Audio().Peak(firstFrame, frames, 0) == 0 && Audio().Peak(firstFrame, frames, 1) == 0;
}

// A stream whose source is held in memory and can be told to fail at a byte offset.
class ScriptedSound : public TStreamSound {
  public:
    ScriptedSound(Samples samples, uint32_t failAtBytes)
        : samples_(std::move(samples)), failAt_(failAtBytes) {}
    ~ScriptedSound() override { Close(); }

    // Runs at the end of every read, before it returns, with the byte position the read started at.
    std::function<void(uint32_t)> afterRead;

  protected:
    int32_t SourceOpen(std::u16string_view) override {
        format_ = TWaveFormat::Pcm(44100, 16, 2);
        length_ = static_cast<uint32_t>(samples_.size() * 2);
        lengthMs_ = length_ / 176;
        position_ = 0;
        return 0;
    }
    bool SourceSeek(uint32_t frames) override {
        if (uint64_t{frames} * 4 > length_) return false;
        position_ = frames * 4;
        return true;
    }
    int32_t SourceRead(uint8_t* buffer, uint32_t bytes, uint32_t& count) override {
        const uint32_t end = std::min(length_, failAt_);
        count = std::min(bytes, end - std::min(end, position_));
        std::memcpy(buffer, reinterpret_cast<const uint8_t*>(samples_.data()) + position_, count);
        const uint32_t before = position_;
        position_ += count;
        if (afterRead) afterRead(before);
        return count < bytes && position_ == failAt_ ? kReadFailed : kReadOk;
    }
    void SourceClose() override {}

  private:
    Samples samples_;
    uint32_t failAt_;
    uint32_t position_ = 0;
};

// A headless device per test; the mixer runs only when the test pulls frames, and after every mix
// step that set an event the stream's worker finishes its refill before the next step is mixed.
class StreamSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        audio::SelectOutput(audio::OutputKind::Headless);
        Audio().Reset();
        ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
        ASSERT_NE(TSoundDevice::GetOutput(), nullptr);
    }
    void TearDown() override {
        Audio().SetAfterEventsHook(nullptr);
        TSoundDevice::RequestShutdown();
        EXPECT_EQ(TSoundDevice::Get(), nullptr);
        Audio().Reset();
        audio::SelectOutput(audio::OutputKind::Auto);
    }

    std::u16string WriteWave(const std::string& file, const Samples& samples) {
        folder_.WriteHost(file, fixtures::PcmWave(samples, 2, 44100));
        return folder_.Win(std::u16string(file.begin(), file.end()));
    }
    static void Follow(const TStreamSound& sound) {
        Audio().SetAfterEventsHook([&sound] { sound.WaitForWorkerIdle(); });
    }

    TempFolder folder_;
};

TEST_F(StreamSoundTest, LoopsToTheStartNamedInTheFileName) {
    struct Case {
        const char16_t* options;
        uint32_t frames;
        uint32_t loopFrame;
    };
    // Longer than the ring (the loop is taken by a refill) and shorter (by the priming fill, several
    // times over for the last case).
    const Case cases[] = {
        {u";is44100", 176400, 44100},
        {u";it1500", 110250, 66150},
        {u";is1000", 5000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options, c.options + std::char_traits<char16_t>::length(c.options)));
        const Samples source = Source(c.frames);
        const std::u16string name = WriteWave("music.wav", source);
        TAcmStreamSound sound;
        ASSERT_TRUE(sound.OpenFile(name + c.options, 8));
        EXPECT_EQ(sound.GetName(), name);
        EXPECT_EQ(sound.GetLoopStartSamples(), c.loopFrame);
        EXPECT_EQ(sound.GetLoopStartBytes(), c.loopFrame * 4);
        EXPECT_EQ(sound.GetLength(), c.frames * 4);
        EXPECT_EQ(sound.GetBufferSize(), kRingFrames * 4);
        Follow(sound);
        Audio().ClearCapture();

        ASSERT_EQ(sound.Play(true), 0);
        const uint32_t span = c.frames - c.loopFrame;
        const uint32_t rendered = c.frames + 2 * span + 777;
        Audio().Render(rendered);
        EXPECT_EQ(Mixed(0, c.frames), source);
        const uint32_t check = std::min<uint32_t>(span, 20000);
        EXPECT_EQ(Mixed(c.frames, check), Slice(source, c.loopFrame, check));
        EXPECT_EQ(Mixed(c.frames + span, check), Slice(source, c.loopFrame, check));
        EXPECT_TRUE(sound.IsPlaying());
        EXPECT_TRUE(sound.IsLoop());

        // The position folds the played frames into the loop.
        EXPECT_TRUE(sound.Stop());
        EXPECT_EQ(sound.GetPosition(), (c.loopFrame + (rendered - c.loopFrame) % span) * 4);
        Audio().SetAfterEventsHook(nullptr);
    }
}

TEST_F(StreamSoundTest, OptionListOfTheName) {
    struct Case {
        const char16_t* options;
        uint32_t samples;
        uint32_t ms;
    };
    const Case cases[] = {
        {u";x5", 0, 0},
        {u";is", 0, 0},
        {u";is12a;it5", 12, 0},
        {u";is5;it20", 882, 20},
        {u";it1500;q;is7", 66150, 1500},
        {u";;is7", 0, 0},
        {u"", 0, 0},
    };
    const std::u16string name = WriteWave("a.wav", Source(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options, c.options + std::char_traits<char16_t>::length(c.options)));
        TAcmStreamSound sound;
        ASSERT_TRUE(sound.OpenFile(name + c.options, 1));
        EXPECT_EQ(sound.GetName(), name);
        EXPECT_EQ(sound.GetLoopStartSamples(), c.samples);
        EXPECT_EQ(sound.GetLoopStartMs(), c.ms);
    }
}

TEST_F(StreamSoundTest, OpenFailuresLeaveNothingOpen) {
    const std::u16string wave = WriteWave("a.wav", Source(100));
    folder_.WriteHost("junk.ogg", "OggS but nothing more");
    TAcmStreamSound missing;
    EXPECT_FALSE(missing.OpenFile(folder_.Win(u"none.wav;is5"), 1));
    TAcmStreamSound notWave;
    EXPECT_FALSE(notWave.OpenFile(folder_.Win(u"junk.ogg"), 1));
    TOggStreamSound notOgg;
    EXPECT_FALSE(notOgg.OpenFile(wave, 1));
    EXPECT_EQ(notOgg.Play(false), -1);
    // A stream is made from files only.
    const std::string bytes = fixtures::PcmWave(Source(100), 2, 44100);
    TAcmStreamSound memory;
    EXPECT_FALSE(memory.OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()), 1));
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 0u);
    EXPECT_EQ(TSoundDevice::GetOutput()->BufferCount(), 0u);

    TAcmStreamSound open;
    ASSERT_TRUE(open.OpenFile(wave, 1));
    EXPECT_FALSE(open.OpenFile(wave, 1));
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 1u);
    open.Close();
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 0u);
}

TEST_F(StreamSoundTest, ANonLoopingSoundPlaysToItsEndAndStopsItself) {
    // Shorter than one block, and longer.
    for (const uint32_t frames : {3000u, 12000u}) {
        SCOPED_TRACE(frames);
        const Samples source = Source(frames);
        TAcmStreamSound sound;
        ASSERT_TRUE(sound.OpenFile(WriteWave("short.wav", source), 1));
        Follow(sound);
        Audio().ClearCapture();
        ASSERT_EQ(sound.Play(false), 0);
        Audio().Render(3 * kBlockFrames);
        EXPECT_EQ(Mixed(0, frames), source);
        EXPECT_TRUE(SilentFrom(frames, 3 * kBlockFrames - frames));
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_FALSE(Audio().Buffers().at(0).playing);
        // The worker ended by itself; the next stop joins it.
        EXPECT_TRUE(sound.HasWorker());
        EXPECT_FALSE(sound.Stop());
        EXPECT_FALSE(sound.HasWorker());

        // Played to its end, it starts again at the beginning.
        Audio().ClearCapture();
        ASSERT_EQ(sound.Play(false), 0);
        Audio().Render(1000);
        EXPECT_EQ(Mixed(0, 1000), Slice(source, 0, 1000));
        Audio().SetAfterEventsHook(nullptr);
    }
}

TEST_F(StreamSoundTest, ALoopThatYieldsNothingEndsTheSound) {
    // The loop start lies at the end of the data, or beyond it: the ring would otherwise keep
    // cycling what it holds.
    const Samples source = Source(12000);
    for (const char16_t* options : {u";is12000", u";is99999"}) {
        TAcmStreamSound sound;
        ASSERT_TRUE(sound.OpenFile(WriteWave("end.wav", source) + options, 1));
        Follow(sound);
        Audio().ClearCapture();
        ASSERT_EQ(sound.Play(true), 0);
        Audio().Render(kRingFrames);
        EXPECT_EQ(Mixed(0, 12000), source);
        EXPECT_TRUE(SilentFrom(12000, kRingFrames - 12000));
        EXPECT_FALSE(sound.IsPlaying());
        Audio().SetAfterEventsHook(nullptr);
    }
}

TEST_F(StreamSoundTest, FailedNotificationsFailPlayAndALostRingIsPrimedAgain) {
    const Samples source = Source(50000);
    TAcmStreamSound sound;
    ASSERT_TRUE(sound.OpenFile(WriteWave("music.wav", source), 1));
    Audio().Failures().notify = audio::Result::Generic;
    EXPECT_EQ(sound.Play(true), -1);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(sound.HasWorker());

    Audio().Failures().notify = audio::Result::Ok;
    Audio().Failures().loseBufferOnNextPlay = true;
    Follow(sound);
    Audio().ClearCapture();
    ASSERT_EQ(sound.Play(true), 0);
    Audio().Render(20000);
    EXPECT_EQ(Mixed(0, 20000), Slice(source, 0, 20000));
    Audio().SetAfterEventsHook(nullptr);
}

TEST_F(StreamSoundTest, AConvertedWaveIsMeasuredInOutputFrames) {
    // Half a second of 22050 Hz mono becomes half a second of 44100 Hz stereo.
    folder_.WriteHost("low.wav", fixtures::PcmWave(Samples(11025, 8000), 1, 22050));
    TAcmStreamSound sound;
    ASSERT_TRUE(sound.OpenFile(folder_.Win(u"low.wav"), 1));
    EXPECT_EQ(sound.GetLength(), 22050u * 4);
    EXPECT_EQ(sound.GetLengthMs(), 500u);
    Follow(sound);
    Audio().ClearCapture();
    ASSERT_EQ(sound.Play(false), 0);
    Audio().Render(4 * kBlockFrames);
    EXPECT_EQ(Mixed(0, 22000), Samples(44000, 8000));
    EXPECT_TRUE(SilentFrom(22060, 4 * kBlockFrames - 22060));
    EXPECT_FALSE(sound.IsPlaying());
    Audio().SetAfterEventsHook(nullptr);
}

TEST_F(StreamSoundTest, PlayAfterStopContinuesAndAfterStopWithFadeStartsOver) {
    platform::headless::ScopedFakeClocks clocks;
    const Samples source = Source(176400);
    TAcmStreamSound sound;
    ASSERT_TRUE(sound.OpenFile(WriteWave("music.wav", source), 1));
    sound.SetVolume(-1500);
    sound.SetVolume(0);
    Follow(sound);
    ASSERT_EQ(sound.Play(true), 0);
    Audio().Render(50001);
    EXPECT_TRUE(sound.Stop());
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(sound.HasWorker());
    EXPECT_EQ(sound.GetPosition(), 50001u * 4);
    EXPECT_FALSE(sound.Stop());
    Audio().Render(500);
    EXPECT_TRUE(SilentFrom(50001, 500));

    Audio().ClearCapture();
    ASSERT_EQ(sound.Play(true), 0);
    Audio().Render(kBlockFrames * 2);
    EXPECT_EQ(Mixed(0, kBlockFrames * 2), Slice(source, 50001, kBlockFrames * 2));

    const uint32_t before = clocks.ticks.Now();
    EXPECT_TRUE(sound.StopWithFade());
    EXPECT_GE(clocks.ticks.Now() - before, TStreamSound::kStreamFadeMs);
    EXPECT_FALSE(sound.HasWorker());
    EXPECT_EQ(sound.GetPosition(), 0u);
    // The level is back for the next Play, which starts at the beginning.
    EXPECT_EQ(sound.GetVolume(), 0);
    Audio().ClearCapture();
    ASSERT_EQ(sound.Play(true), 0);
    Audio().Render(3000);
    EXPECT_EQ(Mixed(0, 3000), Slice(source, 0, 3000));
    Audio().SetAfterEventsHook(nullptr);
}

TEST_F(StreamSoundTest, FocusLossStopsTheWorkerAndFocusBackResumesInPlace) {
    const Samples source = Source(176400);
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        TAcmStreamSound sound;
        ASSERT_TRUE(sound.OpenFile(WriteWave("music.wav", source), 1));
        Follow(sound);
        Audio().ClearCapture();
        ASSERT_EQ(sound.Play(loop), 0);
        Audio().Render(70001);
        TSoundDevice::Get()->PauseAll();
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_FALSE(sound.HasWorker());
        Audio().Render(1000);
        EXPECT_TRUE(SilentFrom(70001, 1000));
        TSoundDevice::Get()->ResumeAll();
        EXPECT_TRUE(sound.IsPlaying());
        EXPECT_EQ(sound.IsLoop(), loop);
        Audio().Render(kBlockFrames * 2);
        EXPECT_EQ(Mixed(71001, kBlockFrames * 2), Slice(source, 70001, kBlockFrames * 2));
        Audio().SetAfterEventsHook(nullptr);
    }
}

TEST_F(StreamSoundTest, ADecoderFailingMidStreamStopsTheSound) {
    // The failure comes during the priming fill, and during a refill; the sound loops, so treating
    // the failure as the end of the data would cycle what the ring holds.
    for (const uint32_t failFrame : {20000u, 150001u}) {
        SCOPED_TRACE(failFrame);
        const Samples source = Source(200000);
        ScriptedSound sound(source, failFrame * 4);
        ASSERT_TRUE(sound.OpenFile(u"scripted;is0", 1));
        Follow(sound);
        Audio().ClearCapture();
        ASSERT_EQ(sound.Play(true), 0);
        const uint32_t rendered = failFrame + kRingFrames;
        Audio().Render(rendered);
        EXPECT_EQ(Mixed(0, failFrame), Slice(source, 0, failFrame));
        EXPECT_TRUE(SilentFrom(failFrame, rendered - failFrame));
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_FALSE(Audio().Buffers().at(0).playing);
        Audio().SetAfterEventsHook(nullptr);
    }
}

TEST_F(StreamSoundTest, OggStreamLoopsSampleExactToItsDecodedData) {
    const std::vector<float> floats = fixtures::NoiseFloats(70000, 2, 0.5);
    folder_.WriteHost("music.ogg", fixtures::EncodeOgg(floats, 2, 44100));
    // The reference: the whole file decoded in one pass.
    Samples reference;
    {
        OggVorbis_File file;
        ASSERT_EQ(ov_fopen(folder_.Host("music.ogg").c_str(), &file), 0);
        char piece[4096];
        int link = 0;
        long got = 0;
        while ((got = ov_read(&file, piece, sizeof piece, 0, 2, 1, &link)) > 0) {
            const auto* s = reinterpret_cast<const int16_t*>(piece);
            reference.insert(reference.end(), s, s + got / 2);
        }
        ov_clear(&file);
    }
    const uint32_t frames = static_cast<uint32_t>(reference.size() / 2);
    ASSERT_EQ(frames, 70000u);

    TOggStreamSound sound;
    ASSERT_TRUE(sound.OpenFile(folder_.Win(u"music.ogg;is30000"), 1));
    EXPECT_EQ(sound.GetLength(), frames * 4);
    EXPECT_EQ(sound.GetLoopStartBytes(), 30000u * 4);
    Follow(sound);
    Audio().ClearCapture();
    ASSERT_EQ(sound.Play(true), 0);
    Audio().Render(frames + 12000);
    EXPECT_EQ(Mixed(0, frames), reference);
    EXPECT_EQ(Mixed(frames, 12000), Slice(reference, 30000, 12000));
    Audio().SetAfterEventsHook(nullptr);
}

// The mixer runs on a thread of its own, as a real output's callback does, while the main thread
// plays, stops, fades and pauses a stream and a static sound and holds the sound lock: nothing may
// wait for anything that waits for it.
TEST_F(StreamSoundTest, RefillsFadesAndTheMixerNeverWaitForEachOther) {
    const Samples source = Source(100000);
    TAcmStreamSound sound;
    ASSERT_TRUE(sound.OpenFile(WriteWave("music.wav", source) + u";is2000", 1));
    const std::string effectBytes = fixtures::PcmWave(Source(4000), 2, 44100);
    TStaticSound effect;
    ASSERT_TRUE(effect.OpenMemory(reinterpret_cast<const uint8_t*>(effectBytes.data()),
                                  static_cast<uint32_t>(effectBytes.size()), 2));

    std::atomic<bool> quit{false};
    std::atomic<uint64_t> mixed{0};
    std::thread output([&] {
        while (!quit) {
            mixed += Audio().Render(kBlockFrames / 4);
            Audio().ClearCapture();
        }
    });

    auto waitForMix = [&](uint64_t frames) {
        const uint64_t start = mixed;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mixed < start + frames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return mixed >= start + frames;
    };

    for (int round = 0; round < 12; ++round) {
        ASSERT_EQ(sound.Play(round % 2 == 0), 0);
        effect.Play(true);
        EXPECT_TRUE(waitForMix(kBlockFrames * 3));
        switch (round % 4) {
            case 0:
                EXPECT_TRUE(sound.Stop());
                break;
            case 1:
                effect.StopWithFade();
                EXPECT_TRUE(sound.StopWithFade());
                break;
            case 2:
                TSoundDevice::Get()->PauseAll();
                TSoundDevice::Get()->ResumeAll();
                EXPECT_EQ(sound.Play(true), 0);  // restarts a running stream
                break;
            default: {
                // The mixer goes on while the sound lock is held.
                TSoundDeviceLock lock;
                EXPECT_TRUE(waitForMix(kBlockFrames));
            }
        }
    }
    sound.Close();
    effect.Close();
    quit = true;
    output.join();
    EXPECT_FALSE(sound.HasWorker());
}

// The output laps the worker: while the first refill is still being read from the source, the mixer
// (on a thread of its own, as a real output's callback) plays the whole ring over, the block being
// refilled included. The refill is handed over whole when it is done: nothing of it is heard before,
// all of it after. Under ThreadSanitizer this is the case that shows a write into the ring racing the
// mixer's read.
TEST_F(StreamSoundTest, AMixerLappingTheWorkerHearsARefillOnlyWhenItIsHandedOver) {
    constexpr int16_t kLoud = 12000;
    // The priming fill (the first ring) is silence; the refills after it are loud.
    Samples source(size_t{4} * kRingFrames, 0);
    std::fill(source.begin() + 2 * kRingFrames, source.end(), kLoud);
    ScriptedSound sound(source, UINT32_MAX);
    ASSERT_TRUE(sound.OpenFile(u"lapped", 1));

    constexpr uint64_t kMixLimit = 8 * uint64_t{kRingFrames};
    std::atomic<uint64_t> mixed{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> holding{false};
    std::atomic<uint64_t> heldFrom{0};
    std::atomic<uint64_t> heldTo{0};
    auto waitForMix = [&](uint64_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (mixed < frames && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return mixed >= frames;
    };
    // The first refill, once its data is read, waits until the mixer has played a whole ring and a
    // block more.
    sound.afterRead = [&](uint32_t position) {
        if (position != kRingFrames * 4) return;
        heldFrom = mixed.load();
        holding = true;
        waitForMix(heldFrom + kRingFrames + kBlockFrames);
        heldTo = mixed.load();
    };

    Audio().ClearCapture();
    ASSERT_EQ(sound.Play(false), 0);
    // The output runs as fast as it can, but not past two rings before the worker reaches its first
    // refill: on a busy machine it would otherwise mix up to its limit before the worker ran at all.
    std::thread output([&] {
        while (!quit && mixed < kMixLimit) {
            if (!holding && mixed >= 2 * uint64_t{kRingFrames}) {
                std::this_thread::yield();
                continue;
            }
            mixed += Audio().Render(1024);
            // Once the hold is over the worker needs a turn to hand its refill over before the
            // mixer laps it again.
            if (heldTo != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (heldTo == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // The worker hands the refill over after the hold ends: the loud data are heard within the rings
    // that follow.
    constexpr uint64_t kAfter = 3 * uint64_t{kRingFrames};
    const bool lappedAfter = waitForMix(heldTo + kAfter);
    sound.Stop();
    quit = true;
    output.join();

    ASSERT_GE(heldTo - heldFrom, uint64_t{kRingFrames});
    ASSERT_TRUE(lappedAfter);
    EXPECT_EQ(Audio().Peak(heldFrom, heldTo - heldFrom, 0), 0);
    EXPECT_EQ(Audio().Peak(heldTo, kAfter, 0), kLoud);
}

}  // namespace

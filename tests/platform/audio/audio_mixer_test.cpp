// The software mixer behind the sound buffers, on the headless output: samples are pulled from the
// mixer and compared exactly with the gain law, pan, rate conversion and formats; cursors, looping,
// notifications, duplicates, locks and every failure switch are checked on the buffers.

#include "platform/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"

namespace platform::audio {
namespace {

// Position notification is left out; tests that need it add the flag themselves.
constexpr uint32_t kAllControls = kBufferCtrlVolume | kBufferCtrlPan | kBufferCtrlFrequency;

class AudioMixerTest : public ::testing::Test {
  protected:
    // The headless output must be selected before the device is created, so that Render can pull
    // the samples. It is one object shared by the tests, hence the reset both before and after
    // each of them.
    void SetUp() override {
        SelectOutput(OutputKind::Headless);
        headless::Audio().Reset();
        ASSERT_EQ(Device::Create(nullptr, device_), Result::Ok);
    }
    void TearDown() override {
        headless::Audio().Reset();
        SelectOutput(OutputKind::Auto);
    }

    // A buffer holding the bytes given, in the format given.
    std::unique_ptr<Buffer> MakeBuffer(const WaveFormat& format, const std::vector<uint8_t>& bytes,
                                       uint32_t flags = kAllControls) {
        BufferDesc desc;
        desc.flags = flags;
        desc.bufferBytes = static_cast<uint32_t>(bytes.size());
        desc.format = format;
        std::unique_ptr<Buffer> buffer;
        EXPECT_EQ(device_->CreateBuffer(desc, buffer), Result::Ok);
        // A failed EXPECT does not leave the function, so a missing buffer has to be caught here
        // before it is used.
        if (!buffer) return nullptr;
        LockedRegions regions;
        // With kLockEntireBuffer the byte count of 0 is ignored. From offset 0 the lock does not
        // wrap, so the first region holds the whole buffer and one copy fills it.
        EXPECT_EQ(buffer->Lock(0, 0, regions, kLockEntireBuffer), Result::Ok);
        std::memcpy(regions.first, bytes.data(), bytes.size());
        EXPECT_EQ(buffer->Unlock(regions), Result::Ok);
        return buffer;
    }

    // 16-bit samples (mono, or interleaved stereo) as a buffer.
    std::unique_ptr<Buffer> Make16(const std::vector<int16_t>& samples, uint16_t channels = 1,
                                   uint32_t rate = 44100, uint32_t flags = kAllControls) {
        std::vector<uint8_t> bytes(samples.size() * 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            // Samples are stored low byte first. Going through the unsigned type keeps the bit
            // pattern of negative values: -300 is 0xFED4 and becomes D4 FE.
            const auto v = static_cast<uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        return MakeBuffer(MakePcmFormat(rate, 16, channels), bytes, flags);
    }

    // Renders `frames` frames and answers them (interleaved left, right).
    std::vector<int16_t> Pull(size_t frames) {
        // Clearing first makes index 0 the first frame of this call: frame i is at 2i (left) and
        // 2i + 1 (right). Buffers keep their cursors between calls, so successive pulls hear
        // consecutive parts of a sound.
        headless::Audio().ClearCapture();
        EXPECT_EQ(headless::Audio().Render(frames), frames);
        return headless::Audio().Captured();
    }

    std::unique_ptr<Device> device_;
};

// Attenuation is in hundredths of a decibel, so 2000 steps are a factor of ten: 10000 at -600 is
// 10000 x 10^-0.3 = 5011.9, rounded to 5012. At -10000 the law would still give a factor of
// 0.00001, but the mixer treats that value as silence.
int16_t Expected(double sample, int32_t attenuation) {
    if (attenuation <= -10000) return 0;
    return static_cast<int16_t>(std::lround(sample * std::pow(10.0, attenuation / 2000.0)));
}

TEST_F(AudioMixerTest, VolumeFollowsTheGainLawOnBothChannels) {
    struct Case {
        int32_t volume;
        int16_t heard;
    };
    // 10^(att/2000): -600 is about half, -2000 a tenth, -10000 silence.
    const Case cases[] = {{0, 10000}, {-600, 5012}, {-2000, 1000}, {-6000, 10}, {-9999, 0}, {-10000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        // The buffer goes away at the end of each pass, so one case is never mixed into the next.
        auto buffer = Make16(std::vector<int16_t>(64, 10000));
        ASSERT_EQ(buffer->SetVolume(c.volume), Result::Ok);
        ASSERT_EQ(buffer->Play(true), Result::Ok);
        const auto out = Pull(8);
        EXPECT_EQ(out[0], c.heard);
        EXPECT_EQ(out[1], c.heard);
        EXPECT_EQ(out[14], c.heard);
        // Checks the written table against the formula too, so that a typing error in either shows
        // up.
        EXPECT_EQ(c.heard, Expected(10000, c.volume));
    }
}

TEST_F(AudioMixerTest, PanAttenuatesOnlyTheOppositeChannel) {
    struct Case {
        int32_t volume;
        int32_t pan;
        int16_t left;
        int16_t right;
    };
    // Negative pan lowers the right channel, positive pan the left, and the pan's attenuation is
    // added to the volume's. With volume -2000 and pan 2000 the left gets -4000, a hundredth of
    // 20000 = 200, while the right gets just the volume's tenth, 2000.
    const Case cases[] = {
        {0, 0, 20000, 20000},
        {0, -2000, 20000, 2000},
        {0, 2000, 2000, 20000},
        {0, -10000, 20000, 0},
        {0, 10000, 0, 20000},
        {-2000, 2000, 200, 2000},
        {-600, -600, Expected(20000, -600), Expected(20000, -1200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        auto buffer = Make16(std::vector<int16_t>(64, 20000));
        ASSERT_EQ(buffer->SetVolume(c.volume), Result::Ok);
        ASSERT_EQ(buffer->SetPan(c.pan), Result::Ok);
        ASSERT_EQ(buffer->Play(true), Result::Ok);
        const auto out = Pull(4);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
    }
}

TEST_F(AudioMixerTest, EightAndSixteenBitMonoAndStereoSourcesReachBothChannels) {
    struct Case {
        uint16_t bits;
        uint16_t channels;
        std::vector<uint8_t> frame;
        int16_t left;
        int16_t right;
    };
    // 8-bit samples are unsigned around 0x80 and are scaled by 256: 0xC0 is 64 above the middle
    // and gives 16384, 0xFF gives 127 x 256 = 32512. 16-bit samples are signed and pass unchanged.
    // A mono source is heard at full level on both sides.
    const Case cases[] = {
        {8, 1, {0xC0}, 16384, 16384},
        {8, 1, {0x80}, 0, 0},
        {8, 2, {0x00, 0xFF}, -32768, 32512},
        {16, 1, {0xD4, 0xFE}, -300, -300},
        {16, 2, {0xD2, 0x04, 0x1F, 0xEF}, 1234, -4321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
        auto buffer = MakeBuffer(MakePcmFormat(44100, c.bits, c.channels), bytes);
        ASSERT_EQ(buffer->Play(false), Result::Ok);
        const auto out = Pull(16);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        // Index 30 is the left sample of frame 15, the last one in the buffer, so the frame size
        // must have been right all the way through.
        EXPECT_EQ(out[30], c.left);
        EXPECT_EQ(out[31], c.right);
    }
}

TEST_F(AudioMixerTest, VoicesAddUpAndSaturateAtSixteenBits) {
    struct Case {
        int16_t a;
        int16_t b;
        int16_t sum;
    };
    // Sums that do not fit are held at the limit: 30000 + 30000 is heard as 32767. Wrapping round
    // would give -5536.
    const Case cases[] = {{1000, -250, 750}, {30000, 30000, 32767}, {-30000, -30000, -32768}};
    for (const Case& c : cases) {
        auto first = Make16(std::vector<int16_t>(32, c.a));
        auto second = Make16(std::vector<int16_t>(32, c.b));
        first->Play(true);
        second->Play(true);
        const auto out = Pull(4);
        EXPECT_EQ(out[0], c.sum);
        EXPECT_EQ(out[7], c.sum);
    }
}

TEST_F(AudioMixerTest, FrequencyResamplesWithLinearInterpolation) {
    struct Case {
        uint32_t formatRate;
        uint32_t frequency;  // 0: the format's
        std::vector<int16_t> heard;
        uint32_t reported;
    };
    // A ramp 0, 1000, 2000, ...: every output sample lies on the line between two source samples.
    const Case cases[] = {
        {44100, 0, {0, 1000, 2000, 3000, 4000}, 44100},
        {22050, 0, {0, 500, 1000, 1500, 2000}, 22050},
        {44100, 22050, {0, 500, 1000, 1500, 2000}, 22050},
        {44100, 11025, {0, 250, 500, 750, 1000}, 11025},
        {44100, 88200, {0, 2000, 4000, 6000, 8000}, 88200},
        {22050, 44100, {0, 1000, 2000, 3000, 4000}, 44100},
    };
    // 32 steps of 1000 end at 31000, still inside 16 bits.
    std::vector<int16_t> ramp(32);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formatRate << " played at " << c.frequency);
        auto buffer = Make16(ramp, 1, c.formatRate);
        // The source step per output frame is the frequency over the output's 44100 Hz. At 22050
        // it is 0.5, so each second output frame is the mean of two neighbours; at 88200 it is 2
        // and every other source frame is passed over. Zero goes back to the rate of the format.
        ASSERT_EQ(buffer->SetFrequency(c.frequency), Result::Ok);
        uint32_t hz = 0;
        ASSERT_EQ(buffer->GetFrequency(hz), Result::Ok);
        EXPECT_EQ(hz, c.reported);
        ASSERT_EQ(buffer->Play(false), Result::Ok);
        const auto out = Pull(c.heard.size());
        for (size_t i = 0; i < c.heard.size(); ++i) EXPECT_EQ(out[2 * i], c.heard[i]) << "frame " << i;
    }
}

TEST_F(AudioMixerTest, ALoopInterpolatesAcrossItsSeamAndAOneShotHoldsItsLastFrame) {
    const std::vector<int16_t> four = {0, 1000, 2000, 3000};
    auto loop = Make16(four, 1, 22050);
    ASSERT_EQ(loop->Play(true), Result::Ok);
    // Output frame 7 stands at source position 3.5. The loop takes the mean of the last frame and
    // the first, (3000 + 0) / 2 = 1500.
    const std::vector<int16_t> looped = {0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0, 500};
    auto out = Pull(looped.size());
    for (size_t i = 0; i < looped.size(); ++i) EXPECT_EQ(out[2 * i], looped[i]) << "frame " << i;
    // The loop would go on sounding and be mixed into the one-shot below.
    loop.reset();

    auto once = Make16(four, 1, 22050);
    ASSERT_EQ(once->Play(false), Result::Ok);
    // At position 3.5 a one-shot has no next frame, so the last one is held at 3000. Eight output
    // frames are the full length of four source frames, and silence follows.
    const std::vector<int16_t> played = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0, 0};
    out = Pull(played.size());
    for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(out[2 * i], played[i]) << "frame " << i;
}

TEST_F(AudioMixerTest, RateConversionKeepsTheLengthOfTheSound) {
    // 100 source frames at 11025 Hz last 400 output frames; the cursor stands at 0 afterwards.
    auto buffer = Make16(std::vector<int16_t>(100, 1000), 1, 11025);
    ASSERT_EQ(buffer->Play(false), Result::Ok);
    // One frame short of the end: output frame 398 stands at source position 99.5, past the last
    // source frame, but the sound still counts as playing.
    auto out = Pull(399);
    uint32_t status = 0;
    buffer->GetStatus(status);
    EXPECT_EQ(status, kStatusPlaying);
    EXPECT_EQ(out[2 * 398], 1000);
    // The first of these is output frame 399, the last of the sound; the second is already
    // silence.
    out = Pull(2);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[2], 0);
    buffer->GetStatus(status);
    EXPECT_EQ(status, 0u);
}

// Frame i holds i + 1, so a sample names the frame it came from and no frame can be mistaken for
// silence.
std::vector<int16_t> Ramp(size_t frames) {
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(i + 1);
    return samples;
}

TEST_F(AudioMixerTest, AOneShotStopsAtItsEndAndRewinds) {
    auto buffer = Make16(Ramp(100));
    ASSERT_EQ(buffer->Play(false), Result::Ok);
    uint32_t status = 0;
    buffer->GetStatus(status);
    EXPECT_EQ(status, kStatusPlaying);
    const auto out = Pull(150);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], static_cast<int16_t>(i + 1));
    for (size_t i = 100; i < 150; ++i) ASSERT_EQ(out[2 * i], 0);
    buffer->GetStatus(status);
    EXPECT_EQ(status, 0u);
    // The starting values of 99 show that both cursors are really written as 0.
    uint32_t play = 99;
    uint32_t write = 99;
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
}

TEST_F(AudioMixerTest, ALoopWrapsAndStopKeepsItsPosition) {
    auto buffer = Make16(Ramp(100));
    ASSERT_EQ(buffer->Play(true), Result::Ok);
    auto out = Pull(250);
    // After 250 frames the loop has gone round twice and stands at frame 50, which is byte 100.
    for (size_t i = 0; i < 250; ++i) ASSERT_EQ(out[2 * i], static_cast<int16_t>(i % 100 + 1)) << i;
    uint32_t status = 0;
    buffer->GetStatus(status);
    EXPECT_EQ(status, kStatusPlaying | kStatusLooping);
    uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 100u) << "50 frames of 2 bytes";

    ASSERT_EQ(buffer->Stop(), Result::Ok);
    buffer->GetStatus(status);
    EXPECT_EQ(status, 0u);
    // A stopped buffer is silent and its cursor stays where it is while others would be mixed, so
    // frame 50 is still next when it plays again.
    out = Pull(4);
    EXPECT_EQ(out[0], 0);
    ASSERT_EQ(buffer->Play(true), Result::Ok);
    out = Pull(1);
    EXPECT_EQ(out[0], 51) << "play after stop continues where it stopped";

    ASSERT_EQ(buffer->SetCurrentPosition(21), Result::Ok);  // rounded down to frame 10
    out = Pull(1);
    EXPECT_EQ(out[0], 11);
    // Offset 200 is one past the last byte. The refusal leaves the cursor alone: after frame 10
    // was heard, frame 11 with the value 12 comes next.
    EXPECT_EQ(buffer->SetCurrentPosition(200), Result::InvalidParam);

    // Play on a playing buffer changes only the looping flag.
    ASSERT_EQ(buffer->Play(false), Result::Ok);
    out = Pull(1);
    EXPECT_EQ(out[0], 12);
    buffer->GetStatus(status);
    EXPECT_EQ(status, kStatusPlaying);
}

TEST_F(AudioMixerTest, NotificationsSetTheirEventsWhenTheCursorPassesAndOnStop) {
    Event start;
    Event middle;
    Event last;
    Event stopped;
    auto buffer = Make16(Ramp(1000), 1, 44100, kAllControls | kBufferCtrlPositionNotify);
    // Positions are byte offsets: 1000 is the start of frame 500, and 1999 is the second byte of
    // frame 999, the last one. kOffsetStop is no place in the data but stands for the stop itself.
    const NotifyPosition positions[] = {{0, &start}, {1000, &middle}, {1999, &last}, {kOffsetStop, &stopped}};
    ASSERT_EQ(buffer->SetNotificationPositions(positions), Result::Ok);
    ASSERT_EQ(buffer->Play(true), Result::Ok);

    EXPECT_EQ(buffer->SetNotificationPositions(positions), Result::InvalidCall) << "not while playing";

    Pull(500);  // frames 0 ... 499
    // Wait(0) returns at once and uses up the signal, so each check also clears the event for the
    // next one.
    EXPECT_TRUE(start.Wait(0));
    EXPECT_FALSE(start.Wait(0)) << "auto-reset";
    EXPECT_FALSE(middle.Wait(0));
    Pull(1);  // frame 500 = byte 1000
    EXPECT_TRUE(middle.Wait(0));
    Pull(499);  // up to frame 999, which holds byte 1999
    EXPECT_TRUE(last.Wait(0));
    EXPECT_FALSE(start.Wait(0));
    Pull(1);  // wrapped to frame 0
    EXPECT_TRUE(start.Wait(0));
    EXPECT_FALSE(stopped.Wait(0));

    // The whole buffer passes within one block: every position is set once.
    Pull(3000);
    EXPECT_TRUE(start.Wait(0));
    EXPECT_TRUE(middle.Wait(0));
    EXPECT_TRUE(last.Wait(0));

    ASSERT_EQ(buffer->Stop(), Result::Ok);
    EXPECT_TRUE(stopped.Wait(0));
    ASSERT_EQ(buffer->Stop(), Result::Ok);
    EXPECT_FALSE(stopped.Wait(0)) << "stopping a stopped buffer sets nothing";

    // A one-shot that reaches its end sets the stop event too.
    ASSERT_EQ(buffer->SetCurrentPosition(1800), Result::Ok);
    ASSERT_EQ(buffer->Play(false), Result::Ok);
    Pull(200);
    EXPECT_TRUE(stopped.Wait(0));
    const BufferState state = buffer->State();
    // One for the call to Stop and one for reaching the end; the Stop on the stopped buffer was
    // not counted.
    EXPECT_EQ(state.stopsSet, 2u);
    EXPECT_FALSE(state.playing);
}

TEST_F(AudioMixerTest, NotificationPositionsAreChecked) {
    Event event;
    auto plain = Make16(Ramp(10));
    const NotifyPosition one[] = {{0, &event}};
    EXPECT_EQ(plain->SetNotificationPositions(one), Result::ControlUnavailable);
    auto buffer = Make16(Ramp(10), 1, 44100, kBufferCtrlPositionNotify);
    // Ten frames are 20 bytes, so offset 20 is the first one outside the buffer.
    const NotifyPosition beyond[] = {{20, &event}};
    EXPECT_EQ(buffer->SetNotificationPositions(beyond), Result::InvalidParam);
    const NotifyPosition noEvent[] = {{0, nullptr}};
    EXPECT_EQ(buffer->SetNotificationPositions(noEvent), Result::InvalidParam);
    // An empty list is valid and needs no event.
    EXPECT_EQ(buffer->SetNotificationPositions({}), Result::Ok);
}

TEST_F(AudioMixerTest, DuplicatesShareTheDataButNotCursorVolumePanOrFrequency) {
    auto original = Make16(Ramp(100));
    ASSERT_EQ(original->SetVolume(-2000), Result::Ok);
    std::unique_ptr<Buffer> duplicate;
    // Settings are copied at this moment. Later changes to one buffer do not reach the other, as
    // the volume and pan set on the duplicate below show.
    ASSERT_EQ(device_->DuplicateBuffer(*original, duplicate), Result::Ok);
    EXPECT_EQ(device_->BufferCount(), 2u);
    int32_t volume = 0;
    duplicate->GetVolume(volume);
    EXPECT_EQ(volume, -2000) << "the duplicate starts with the original's settings";

    // Data written through the original is heard from the duplicate.
    LockedRegions regions;
    ASSERT_EQ(original->Lock(0, 2, regions), Result::Ok);
    // Low byte first: 0x2710 is 10000. Just frame 0 changes; the others keep their ramp values.
    regions.first[0] = 0x10;
    regions.first[1] = 0x27;  // 10000
    original->Unlock(regions);

    // With full pan the duplicate is heard on the right alone, so the left channel carries the
    // original by itself once both play.
    ASSERT_EQ(duplicate->SetVolume(0), Result::Ok);
    ASSERT_EQ(duplicate->SetPan(10000), Result::Ok);
    ASSERT_EQ(duplicate->Play(false), Result::Ok);
    auto out = Pull(1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 10000);
    ASSERT_EQ(original->Play(false), Result::Ok);
    out = Pull(1);
    // The original's frame 0 (10000 at -20 dB) on both sides, the duplicate's frame 1 on the right.
    EXPECT_EQ(out[0], 1000);
    // The duplicate has already played frame 0, so it adds frame 1 of the ramp, with the value 2.
    // The original starts at frame 0 at a tenth of its level.
    EXPECT_EQ(out[1], 1000 + 2);
    // Own cursors: the duplicate is one frame ahead.
    uint32_t a = 0;
    uint32_t b = 0;
    original->GetCurrentPosition(&a, nullptr);
    duplicate->GetCurrentPosition(&b, nullptr);
    // One 16-bit mono frame is 2 bytes.
    EXPECT_EQ(a + 2, b);

    original.reset();
    out = Pull(1);
    EXPECT_EQ(out[1], 3) << "the duplicate keeps the data after the original is gone";
    EXPECT_EQ(device_->BufferCount(), 1u);
}

TEST_F(AudioMixerTest, LockWrapsIntoASecondRegion) {
    auto buffer = Make16(Ramp(100));  // 200 bytes
    uint8_t* base = nullptr;
    struct Case {
        uint32_t offset;
        uint32_t bytes;
        uint32_t flags;
        Result result;
        uint32_t firstAt;
        uint32_t firstBytes;
        uint32_t secondBytes;
    };
    // A lock that runs past the end goes on at the start of the data: 100 bytes from 150 give 50
    // up to the end and 50 from the base. The whole buffer from offset 10 gives 190 and 10.
    // Without that flag a length of 0 is refused, as are a length above 200 and an offset of 200.
    const Case cases[] = {
        {0, 200, 0, Result::Ok, 0, 200, 0},
        {150, 100, 0, Result::Ok, 150, 50, 50},
        {10, 0, kLockEntireBuffer, Result::Ok, 10, 190, 10},
        {0, 20, kLockFromWriteCursor, Result::Ok, 0, 20, 0},
        {200, 4, 0, Result::InvalidParam, 0, 0, 0},
        {0, 201, 0, Result::InvalidParam, 0, 0, 0},
        {0, 0, 0, Result::InvalidParam, 0, 0, 0},
    };
    LockedRegions all;
    // Taken to learn where the data begins, so the regions below can be compared with it. It stays
    // open, and the locks in the table succeed all the same.
    ASSERT_EQ(buffer->Lock(0, 0, all, kLockEntireBuffer), Result::Ok);
    base = all.first;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.bytes);
        LockedRegions regions;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, regions, c.flags), c.result);
        if (c.result != Result::Ok) continue;
        EXPECT_EQ(regions.first, base + c.firstAt);
        EXPECT_EQ(regions.firstBytes, c.firstBytes);
        EXPECT_EQ(regions.secondBytes, c.secondBytes);
        // Without a wrap the second region is null, not an empty region at the base.
        EXPECT_EQ(regions.second, c.secondBytes ? base : nullptr);
        EXPECT_EQ(buffer->Unlock(regions), Result::Ok);
    }
    // The region begins inside the data but ends at 210, past the 200 bytes of the buffer, so
    // Unlock does not accept it.
    LockedRegions foreign{all.first + 190, 20, nullptr, 0};
    EXPECT_EQ(buffer->Unlock(foreign), Result::InvalidParam);
}

TEST_F(AudioMixerTest, ControlsAndRangesAreChecked) {
    auto buffer = Make16(Ramp(10));
    // The values here lie one step outside the range. The volume can only lower the sound, so 1 is
    // already too high.
    EXPECT_EQ(buffer->SetVolume(1), Result::InvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), Result::InvalidParam);
    EXPECT_EQ(buffer->SetPan(10001), Result::InvalidParam);
    EXPECT_EQ(buffer->SetPan(-10001), Result::InvalidParam);
    EXPECT_EQ(buffer->SetFrequency(99), Result::InvalidParam);
    EXPECT_EQ(buffer->SetFrequency(200001), Result::InvalidParam);
    int32_t volume = 5;
    buffer->GetVolume(volume);
    EXPECT_EQ(volume, 0) << "a refused volume changes nothing";

    // No control flags at all. The values tried are in range, so the refusals come from the
    // missing flags.
    auto bare = Make16(Ramp(10), 1, 44100, 0);
    EXPECT_EQ(bare->SetVolume(-100), Result::ControlUnavailable);
    EXPECT_EQ(bare->SetPan(100), Result::ControlUnavailable);
    EXPECT_EQ(bare->SetFrequency(22050), Result::ControlUnavailable);

    WaveFormat format;
    ASSERT_EQ(buffer->GetFormat(format), Result::Ok);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.blockAlign, 2);
    // 44100 frames of 2 bytes each.
    EXPECT_EQ(format.avgBytesPerSec, 88200u);
}

TEST_F(AudioMixerTest, BuffersRefuseBadFormatsAndSizes) {
    struct Case {
        WaveFormat format;
        uint32_t bytes;
        Result result;
    };
    WaveFormat adpcm = MakePcmFormat(22050, 16, 2);
    adpcm.formatTag = 2;
    WaveFormat wrongAlign = MakePcmFormat(22050, 16, 2);
    // 16-bit stereo needs 4 bytes per frame, so a block size of 2 contradicts the other fields.
    wrongAlign.blockAlign = 2;
    // Each refused case has one thing wrong: the 120 bytes, for example, are a whole number of
    // 6-byte frames, so the sample width or channel count is to blame. The last case has 2 bytes,
    // less than one 4-byte frame, and counts as a wrong size, not as a wrong format.
    const Case cases[] = {
        {MakePcmFormat(22050, 8, 1), 100, Result::Ok},
        {adpcm, 100, Result::BadFormat},
        {MakePcmFormat(22050, 24, 2), 120, Result::BadFormat},
        {MakePcmFormat(22050, 16, 3), 120, Result::BadFormat},
        {MakePcmFormat(50, 16, 2), 100, Result::BadFormat},
        {wrongAlign, 100, Result::BadFormat},
        {MakePcmFormat(22050, 16, 2), 0, Result::InvalidParam},
        {MakePcmFormat(22050, 16, 2), 2, Result::InvalidParam},
    };
    for (const Case& c : cases) {
        BufferDesc desc{kAllControls, c.bytes, c.format};
        std::unique_ptr<Buffer> buffer;
        EXPECT_EQ(device_->CreateBuffer(desc, buffer), c.result);
        // A refused call must leave the pointer empty, so callers can test either the result or
        // the pointer.
        EXPECT_EQ(buffer != nullptr, c.result == Result::Ok);
    }
    // A new 8-bit buffer holds silence (0x80), not full negative swing.
    BufferDesc desc{kAllControls, 64, MakePcmFormat(44100, 8, 1)};
    std::unique_ptr<Buffer> buffer;
    ASSERT_EQ(device_->CreateBuffer(desc, buffer), Result::Ok);
    buffer->Play(true);
    // Bytes left at zero would be heard as -32768.
    EXPECT_EQ(Pull(8)[0], 0);
}

TEST_F(AudioMixerTest, FailureSwitchesFailTheirStep) {
    auto& failures = headless::Audio().Failures();
    // A switch holds the result its step is to return, and Result::Ok turns it off. It stays on
    // until it is changed.
    failures.cooperativeLevel = Result::Allocated;
    EXPECT_EQ(device_->SetCooperativeLevel(nullptr), Result::Allocated);
    failures.cooperativeLevel = Result::Ok;
    EXPECT_EQ(device_->CreatePrimaryBuffer(), Result::Ok);
    // The failed call above set no cooperative level, so the primary format is still refused; this
    // result comes from the device's own rule and not from a switch.
    EXPECT_EQ(device_->SetPrimaryFormat(MakePcmFormat(44100, 16, 2)), Result::PriorityLevelNeeded);
    ASSERT_EQ(device_->SetCooperativeLevel(nullptr), Result::Ok);
    failures.setFormat = Result::BadFormat;
    EXPECT_EQ(device_->SetPrimaryFormat(MakePcmFormat(44100, 16, 2)), Result::BadFormat);
    failures.setFormat = Result::Ok;
    ASSERT_EQ(device_->SetPrimaryFormat(MakePcmFormat(22050, 8, 1)), Result::Ok);
    EXPECT_EQ(device_->PrimaryFormat().samplesPerSec, 22050u);

    // Made before the createBuffer switch is turned on below, as MakeBuffer would fail after it.
    auto buffer = Make16(Ramp(10), 1, 44100, kAllControls | kBufferCtrlPositionNotify);
    failures.duplicate = Result::OutOfMemory;
    std::unique_ptr<Buffer> duplicate;
    EXPECT_EQ(device_->DuplicateBuffer(*buffer, duplicate), Result::OutOfMemory);
    EXPECT_EQ(duplicate, nullptr);
    failures.notify = Result::Unsupported;
    Event event;
    const NotifyPosition positions[] = {{0, &event}};
    // The buffer has the notify flag and the offset is valid, so the switch is the one reason left
    // for a refusal.
    EXPECT_EQ(buffer->SetNotificationPositions(positions), Result::Unsupported);
    failures.createBuffer = Result::OutOfMemory;
    std::unique_ptr<Buffer> other;
    EXPECT_EQ(device_->CreateBuffer(BufferDesc{0, 100, MakePcmFormat(44100, 16, 1)}, other),
              Result::OutOfMemory);

    failures.create = Result::Allocated;
    std::unique_ptr<Device> second;
    EXPECT_EQ(Device::Create(nullptr, second), Result::Allocated);
    EXPECT_EQ(second, nullptr);
}

TEST_F(AudioMixerTest, ALostBufferRefusesPlayAndLockUntilRestored) {
    auto buffer = Make16(std::vector<int16_t>(10, 700));
    // Unlike the other switches, this one turns itself off once a Play has used it.
    headless::Audio().Failures().loseBufferOnNextPlay = true;
    EXPECT_EQ(buffer->Play(false), Result::BufferLost);
    uint32_t status = 0;
    buffer->GetStatus(status);
    EXPECT_EQ(status, kStatusBufferLost);
    LockedRegions regions;
    // The lost state belongs to the buffer, not to the switch, so Lock and a second Play are
    // refused as well.
    EXPECT_EQ(buffer->Lock(0, 2, regions), Result::BufferLost);
    EXPECT_EQ(buffer->Play(false), Result::BufferLost) << "lost until restored";
    EXPECT_FALSE(headless::Audio().Failures().loseBufferOnNextPlay) << "the switch fires once";
    ASSERT_EQ(buffer->Restore(), Result::Ok);
    ASSERT_EQ(buffer->Play(false), Result::Ok);
    // The samples are still there after Restore; nothing has to be written again.
    EXPECT_EQ(Pull(1)[0], 700);
}

TEST_F(AudioMixerTest, TheHookRunsAfterEachStepThatSetAnEvent) {
    Event refill;
    auto buffer = Make16(Ramp(1000), 1, 44100, kBufferCtrlPositionNotify);
    // Both positions share one event. The Wait in the hook uses up the first signal, so the second
    // call finds it set again only if the second position was really passed.
    const NotifyPosition positions[] = {{0, &refill}, {1000, &refill}};
    ASSERT_EQ(buffer->SetNotificationPositions(positions), Result::Ok);
    int calls = 0;
    headless::Audio().SetAfterEventsHook([&] {
        ++calls;
        EXPECT_TRUE(refill.Wait(0)) << "the event is set before the hook runs";
    });
    buffer->Play(true);
    // Position 0 falls in the step of frames 0 to 255, and byte 1000, which is frame 500, in that
    // of 256 to 511. The remaining steps set no event, so the hook is not called for them.
    headless::Audio().Render(1000);  // steps of 256: positions 0 and 500 fall in two of them
    EXPECT_EQ(calls, 2);
    // 10 ms at 44100 Hz are 441 frames. The loop is back at frame 0 here and passes position 0
    // again, which is why the calls are counted before this.
    EXPECT_EQ(headless::Audio().Advance(10), 441u);
}

TEST(AudioGain, GainOfAttenuation) {
    // The two ends must be exact: full volume leaves samples unchanged and the lowest value is
    // true silence. The values between come from a power of ten, so they are compared with a
    // tolerance.
    EXPECT_EQ(GainOfAttenuation(0), 1.0f);
    EXPECT_EQ(GainOfAttenuation(-10000), 0.0f);
    EXPECT_NEAR(GainOfAttenuation(-2000), 0.1f, 1e-7);
    EXPECT_NEAR(GainOfAttenuation(-4000), 0.01f, 1e-8);
}

}  // namespace
}  // namespace platform::audio

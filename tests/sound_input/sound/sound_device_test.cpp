// TSoundDevice on the headless sound output: one device per process, its opening steps and their
// result codes, the registry that keeps a device asked to shut down alive, and nested pausing.

#include "sound_input/sound/sound_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"

namespace {

using platform::audio::Result;

// A registered sound that counts what the device asks of it.
class CountingSound final : public TDeviceSound {
  public:
    void Pause() override { ++pauses; }
    void Resume() override { ++resumes; }
    int pauses = 0;
    int resumes = 0;
};

// Every test starts and ends without a device. The headless output is reset on both sides, so
// captured audio and failure switches from one test can't reach the next one.
class SoundDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::audio::SelectOutput(platform::audio::OutputKind::Headless);
        platform::headless::Audio().Reset();
        ASSERT_EQ(TSoundDevice::Get(), nullptr);
    }
    void TearDown() override {
        // Unregistering comes before the shutdown request because a registered sound keeps the
        // device alive, and the check below would then fail. For a sound that was not registered
        // the call changes nothing.
        for (CountingSound& sound : sounds_) TSoundDevice::UnregisterSound(&sound);
        TSoundDevice::RequestShutdown();
        EXPECT_EQ(TSoundDevice::Get(), nullptr);
        platform::headless::Audio().Reset();
        platform::audio::SelectOutput(platform::audio::OutputKind::Auto);
    }

    static int32_t CreateDevice() { return TSoundDevice::Create(nullptr, nullptr, 44100, 16, true); }

    // The vector gets its three elements at once and is not resized, since the registry holds
    // plain pointers to them.
    std::vector<CountingSound> sounds_ = std::vector<CountingSound>(3);
};

TEST_F(SoundDeviceTest, ASecondCreateKeepsTheFirstDeviceAndItsFormat) {
    ASSERT_EQ(CreateDevice(), 0);
    TSoundDevice* first = TSoundDevice::Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(TSoundDevice::GetOutput(), nullptr);
    EXPECT_EQ(TSoundDevice::GetOutput()->PrimaryFormat().samplesPerSec, 44100u);

    // Asking again with another format still answers 0, so a caller can't tell from the result
    // that its 22050 Hz, 8-bit request was ignored. It has to read the format back.
    EXPECT_EQ(TSoundDevice::Create(nullptr, nullptr, 22050, 8, false), 0);
    EXPECT_EQ(TSoundDevice::Get(), first);
    const platform::audio::WaveFormat& format = first->GetPrimaryFormat();
    EXPECT_EQ(format.samplesPerSec, 44100u);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.channels, 2);
    // Two channels of 16 bits make 2 * 2 = 4 bytes per frame, and 44100 frames of 4 bytes make the
    // 176400 bytes per second below.
    EXPECT_EQ(format.blockAlign, 4);
    EXPECT_EQ(format.avgBytesPerSec, 176400u);
    EXPECT_EQ(first->Init(nullptr, nullptr, 22050, 8, false), 0) << "an open output is not opened again";
    EXPECT_EQ(first->GetPrimaryFormat().samplesPerSec, 44100u);
}

TEST_F(SoundDeviceTest, ShutdownWaitsForTheLastOpenSound) {
    ASSERT_EQ(CreateDevice(), 0);
    for (CountingSound& sound : sounds_) TSoundDevice::RegisterSound(&sound);
    // Had the duplicate been counted, the count would be 4 and the three unregister calls further
    // down would leave the device alive.
    TSoundDevice::RegisterSound(&sounds_[0]);  // once only
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 3u);

    TSoundDevice::RequestShutdown();
    ASSERT_NE(TSoundDevice::Get(), nullptr);
    EXPECT_TRUE(TSoundDevice::Get()->IsShutdownRequested());
    // The count goes from 3 to 2 to 1 here. The pending shutdown takes effect when it reaches 0,
    // not on the first sound that leaves.
    TSoundDevice::UnregisterSound(&sounds_[0]);
    TSoundDevice::UnregisterSound(&sounds_[1]);
    ASSERT_NE(TSoundDevice::Get(), nullptr);
    {
        // The last sound may close under the sound lock: the lock survives the device.
        TSoundDeviceLock lock;
        // The device is deleted inside this call, while the guard is still held. The guard's
        // destructor runs afterwards, so the mutex must not be a member of the device.
        TSoundDevice::UnregisterSound(&sounds_[2]);
        EXPECT_EQ(TSoundDevice::Get(), nullptr);
    }

    // Afterwards every sound operation does nothing.
    EXPECT_EQ(TSoundDevice::GetOutput(), nullptr);
    TSoundDevice::RegisterSound(&sounds_[0]);
    TSoundDevice::UnregisterSound(&sounds_[0]);
    TSoundDevice::RequestShutdown();
    TSoundDeviceLock lock;
    EXPECT_EQ(TSoundDevice::Get(), nullptr);
}

TEST_F(SoundDeviceTest, ShutdownWithoutSoundsDeletesAtOnce) {
    ASSERT_EQ(CreateDevice(), 0);
    // With an empty registry the request deletes the device before it returns, so a pointer taken
    // from Get earlier must not be used after it.
    TSoundDevice::RequestShutdown();
    EXPECT_EQ(TSoundDevice::Get(), nullptr);
    ASSERT_EQ(CreateDevice(), 0) << "a new device may be made after the old one went";
    EXPECT_NE(TSoundDevice::Get(), nullptr);
}

TEST_F(SoundDeviceTest, PauseAllTwiceNeedsResumeAllTwice) {
    ASSERT_EQ(CreateDevice(), 0);
    TSoundDevice* device = TSoundDevice::Get();
    for (CountingSound& sound : sounds_) TSoundDevice::RegisterSound(&sound);

    // The two pauses bring the counter to 2 and the one resume brings it back to 1. The sounds
    // hear of the first pause and of the resume that reaches 0, not of the steps between.
    device->PauseAll();
    device->PauseAll();
    device->ResumeAll();
    for (const CountingSound& sound : sounds_) {
        EXPECT_EQ(sound.pauses, 1);
        EXPECT_EQ(sound.resumes, 0);
    }
    EXPECT_TRUE(device->IsPaused());
    device->ResumeAll();
    for (const CountingSound& sound : sounds_) EXPECT_EQ(sound.resumes, 1);
    EXPECT_FALSE(device->IsPaused());

    // Unclamped: an unmatched resume resumes again and lets the next pause pause.
    device->ResumeAll();
    // A resume at count 0 is still passed on, which takes resumes from 1 to 2. A sound must
    // therefore tolerate a Resume that no Pause came before.
    EXPECT_EQ(device->GetPauseCount(), -1);
    EXPECT_EQ(sounds_[0].resumes, 2);
    device->PauseAll();
    EXPECT_EQ(sounds_[0].pauses, 2);
}

TEST_F(SoundDeviceTest, WithoutAnOutputTheSoundsAreNotTold) {
    // The switch has to be set before CreateDevice, because the output is opened within that call.
    platform::headless::Audio().Failures().create = Result::Generic;
    EXPECT_EQ(CreateDevice(), TSoundDevice::kCreateFailed);
    TSoundDevice* device = TSoundDevice::Get();
    ASSERT_NE(device, nullptr) << "the device stays, without output";
    EXPECT_FALSE(device->HasOutput());
    EXPECT_EQ(TSoundDevice::GetOutput(), nullptr);
    // Registration works without an output. What is missing is the forwarding: both counters stay
    // 0 although the device is paused and resumed.
    TSoundDevice::RegisterSound(&sounds_[0]);
    device->PauseAll();
    device->ResumeAll();
    EXPECT_EQ(sounds_[0].pauses, 0);
    EXPECT_EQ(sounds_[0].resumes, 0);
}

TEST_F(SoundDeviceTest, EachOpeningStepReportsItsCode) {
    using platform::audio::FailureSwitches;
    struct Case {
        // A pointer to member lets each row name the opening step that should fail, so one loop
        // covers all four switches.
        Result FailureSwitches::*step;
        Result failure;
        int32_t code;
        // This is false just for a failing create. When a later step fails, the output that was
        // already made stays open and usable despite the error code.
        bool hasOutput;
    };
    const Case cases[] = {
        {&FailureSwitches::create, Result::Generic, 0x3004301, false},
        {&FailureSwitches::create, Result::Allocated, 0x3004304, false},
        {&FailureSwitches::cooperativeLevel, Result::Generic, 0x3004314, true},
        {&FailureSwitches::cooperativeLevel, Result::InvalidParam, 0x3004312, true},
        {&FailureSwitches::primaryBuffer, Result::Generic, 0x3004302, true},
        {&FailureSwitches::primaryBuffer, Result::OutOfMemory, 0x3004315, true},
        // SetFormat: a failure without a code of its own is the step's code.
        {&FailureSwitches::setFormat, Result::Generic, 0x3004303, true},
        {&FailureSwitches::setFormat, Result::BufferLost, 0x3004303, true},
        {&FailureSwitches::setFormat, Result::BadFormat, 0x3004308, true},
        {&FailureSwitches::setFormat, Result::Unsupported, 0x3004311, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The reset clears the switch of the previous row. Otherwise an earlier step could fail
        // first and hide the code under test.
        platform::headless::Audio().Reset();
        platform::headless::Audio().Failures().*c.step = c.failure;
        EXPECT_EQ(CreateDevice(), c.code);
        ASSERT_NE(TSoundDevice::Get(), nullptr);
        EXPECT_EQ(TSoundDevice::Get()->HasOutput(), c.hasOutput);
        platform::headless::Audio().Reset();
        // Init again: an open output answers 0 at once; without one it is opened now.
        EXPECT_EQ(TSoundDevice::Get()->Init(nullptr, nullptr, 44100, 16, true), 0);
        EXPECT_TRUE(TSoundDevice::Get()->HasOutput());
        // Without this the next row would find the device already open, and Create would answer 0
        // instead of the failure code.
        TSoundDevice::RequestShutdown();
    }
}

TEST_F(SoundDeviceTest, TheOutputMixesWhileTheSoundLockIsHeld) {
    ASSERT_EQ(CreateDevice(), 0);
    std::unique_ptr<platform::audio::Buffer> buffer;
    {
        TSoundDeviceLock lock;
        // The buffer is 400 bytes, or 100 frames of 4 bytes, so the looping play wraps many times
        // during the render below.
        const platform::audio::BufferDesc desc{platform::audio::kBufferCtrlVolume, 400,
                                               platform::audio::MakePcmFormat(44100, 16, 2)};
        ASSERT_EQ(TSoundDevice::GetOutput()->CreateBuffer(desc, buffer), Result::Ok);
        ASSERT_EQ(buffer->Play(true), Result::Ok);
    }
    // A caller holding the sound lock through a fade must not stall the mix on another thread.
    TSoundDeviceLock lock;
    // This thread holds the sound lock while it waits in join. If Render took the same lock,
    // neither thread could go on and the test would hang.
    std::thread output([] { platform::headless::Audio().Render(4410); });
    output.join();
    EXPECT_EQ(platform::headless::Audio().Captured().size(), 2u * 4410);
    // 4410 frames are 44 rounds of 100 frames plus 10, and 10 * 4 puts the cursor at byte 40.
    EXPECT_EQ(buffer->State().playCursor, 4410 % 100 * 4u);
}

// MapError is static and needs no device, hence no fixture. The fallback 0x1234 differs from the
// listed codes, so getting it back proves that the result has no code of its own.
TEST(SoundDeviceMapError, EveryListedResultHasItsCode) {
    struct Case {
        Result result;
        int32_t code;
    };
    const Case cases[] = {
        {Result::Allocated, 0x3004304},
        {Result::ControlUnavailable, 0x3004305},
        {Result::NoAggregation, 0x3004306},
        {Result::Uninitialized, 0x3004307},
        {Result::BadFormat, 0x3004308},
        {Result::InvalidCall, 0x3004309},
        {Result::PriorityLevelNeeded, 0x3004310},
        {Result::Unsupported, 0x3004311},
        {Result::InvalidParam, 0x3004312},
        {Result::OutOfMemory, 0x3004315},
        {Result::BufferLost, 0x1234},
        {Result::NoDriver, 0x1234},
        {Result::Generic, 0x1234},
    };
    for (const Case& c : cases) EXPECT_EQ(TSoundDevice::MapError(c.result, 0x1234), c.code);
}

}  // namespace

// The SDL sound output for real: with SDL's disk audio driver (the test selects it and names the
// capture file through SDL_AUDIODRIVER and SDL_DISKAUDIOFILE) a 440 Hz tone played through a device buffer
// must come out of the file at 440 Hz and at the level it was given. No sound card is needed.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"

namespace platform::audio {
namespace {

constexpr double kTone = 440.0;
constexpr int16_t kAmplitude = 16000;

// One second of the tone, 16-bit mono: 440 whole periods, so it loops without a seam.
std::vector<uint8_t> ToneBytes() {
    std::vector<uint8_t> bytes(kMixRate * 2);
    for (uint32_t i = 0; i < kMixRate; ++i) {
        const double v = kAmplitude * std::sin(2 * std::numbers::pi * kTone * i / kMixRate);
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
        bytes[2 * i] = static_cast<uint8_t>(s & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    return bytes;
}

std::vector<int16_t> ReadCapture(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

TEST(SdlAudio, AToneComesOutAtItsFrequencyAndLevel) {
    const std::string capturePath = ::testing::TempDir() + "sdl_audio_capture.raw";
    const char* capture = capturePath.c_str();
    setenv("TESSALY_PLATFORM", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture, 1);
    std::remove(capture);

    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::Create(nullptr, device), Result::Ok) << "SDL's disk driver did not open";
    ASSERT_EQ(device->SetCooperativeLevel(nullptr), Result::Ok);
    ASSERT_EQ(device->CreatePrimaryBuffer(), Result::Ok);
    ASSERT_EQ(device->SetPrimaryFormat(MakePcmFormat(44100, 16, 2)), Result::Ok);

    const std::vector<uint8_t> tone = ToneBytes();
    BufferDesc desc{kBufferCtrlVolume | kBufferCtrlPan, static_cast<uint32_t>(tone.size()),
                    MakePcmFormat(44100, 16, 1)};
    std::unique_ptr<Buffer> buffer;
    ASSERT_EQ(device->CreateBuffer(desc, buffer), Result::Ok);
    LockedRegions regions;
    ASSERT_EQ(buffer->Lock(0, 0, regions, kLockEntireBuffer), Result::Ok);
    std::memcpy(regions.first, tone.data(), tone.size());
    buffer->Unlock(regions);
    // -6 dB: the level heard must follow the gain law.
    ASSERT_EQ(buffer->SetVolume(-600), Result::Ok);
    ASSERT_EQ(buffer->Play(true), Result::Ok);

    // The disk driver writes in real time; wait until half a second of tone is in the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    uint32_t played = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        buffer->GetCurrentPosition(&played, nullptr);
        if (played >= kMixRate) break;  // half a second of 2-byte frames
    }
    ASSERT_GE(played, kMixRate) << "the output did not advance";
    buffer.reset();
    device.reset();  // closes the output and flushes the file

    const std::vector<int16_t> samples = ReadCapture(capture);
    std::remove(capture);
    // Skip the silence written before Play, then look at 0.25 s of tone.
    size_t first = 0;
    while (first + 1 < samples.size() && samples[first] == 0 && samples[first + 1] == 0) first += 2;
    constexpr size_t kWindow = kMixRate / 4;
    ASSERT_GE(samples.size(), first + 2 * kWindow + 2 * 1000) << "too little captured";
    first += 2 * 1000;  // past the start, well inside the tone

    int crossings = 0;
    double sumLeft = 0;
    double sumRight = 0;
    for (size_t i = 0; i < kWindow; ++i) {
        const int16_t left = samples[first + 2 * i];
        const int16_t right = samples[first + 2 * i + 1];
        sumLeft += double(left) * left;
        sumRight += double(right) * right;
        if (i > 0 && (samples[first + 2 * (i - 1)] < 0) != (left < 0)) ++crossings;
    }
    const double frequency = crossings / 2.0 / (double(kWindow) / kMixRate);
    EXPECT_NEAR(frequency, kTone, 8.0);
    const double expectedRms = kAmplitude * std::pow(10.0, -600 / 2000.0) / std::sqrt(2.0);
    EXPECT_NEAR(std::sqrt(sumLeft / kWindow), expectedRms, expectedRms * 0.02);
    EXPECT_NEAR(std::sqrt(sumRight / kWindow), expectedRms, expectedRms * 0.02);
}

}  // namespace
}  // namespace platform::audio

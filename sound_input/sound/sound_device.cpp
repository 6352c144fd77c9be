#include "sound_input/sound/sound_device.h"

#include <memory>

namespace {
std::unique_ptr<TSoundDevice> gDevice;
}

TSoundDevice::~TSoundDevice() = default;

bool TSoundDevice::Create(platform::WindowHandle /*window*/, const void* /*deviceId*/,
                          int32_t /*samplesPerSecond*/, int32_t /*bitsPerSample*/, bool /*stereo*/) {
    // A second Create keeps the first device and its format.
    if (gDevice) return true;
    return false;
}

TSoundDevice* TSoundDevice::Get() {
    return gDevice.get();
}

void TSoundDevice::RequestShutdown() {
    // No sound registers with the device yet, so nothing keeps it alive past the request.
    gDevice.reset();
}

void TSoundDevice::PauseAll() {
    if (pauseCount_ <= 0) paused_ = true;
    ++pauseCount_;
}

void TSoundDevice::ResumeAll() {
    --pauseCount_;
    if (pauseCount_ <= 0) paused_ = false;
}

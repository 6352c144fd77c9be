#include "sound_input/sound/sound_device.h"

#include <algorithm>
#include <utility>

namespace {

using platform::audio::Result;

// The process's device (the first one constructed) and the one Create made, which the device
// family deletes itself once shutdown was asked for and no sound needs it any more.
TSoundDevice* gDevice = nullptr;

// Held by a plain pointer on purpose: a device still alive at exit is left to the system rather
// than closing the audio output from a static destructor.
TSoundDevice* gCreated = nullptr;

// The sound lock outlives every device (see TSoundDevice::Lock); a function-local static so that
// no static initialisation order matters.
platform::CriticalSection& SoundLock() {
    static platform::CriticalSection lock;
    return lock;
}

// Deletes the process's device when Create made it; a device someone else owns is left to them.
void DeleteDevice() {
    if (!gCreated || gCreated != gDevice) return;
    std::unique_ptr<TSoundDevice> created(gCreated);
    gCreated = nullptr;
}

}  // namespace

TSoundDevice::TSoundDevice() {
    if (!gDevice) gDevice = this;
}

TSoundDevice::~TSoundDevice() {
    // The output stops before anything else goes; the registered sounds are not touched.
    output_.reset();
    // Cleared by the device it names, so the pointer never outlives the device it points to.
    if (gDevice == this) gDevice = nullptr;
}

int32_t TSoundDevice::Create(platform::WindowHandle window, const void* deviceId, int32_t samplesPerSecond,
                             int32_t bitsPerSample, bool stereo) {
    // A second Create keeps the first device and its format.
    if (gDevice) return 0;
    gCreated = new TSoundDevice();
    return gCreated->Init(window, deviceId, samplesPerSecond, bitsPerSample, stereo);
}

int32_t TSoundDevice::Init(platform::WindowHandle window, const void* deviceId, int32_t samplesPerSecond,
                           int32_t bitsPerSample, bool stereo) {
    if (output_) return 0;
    window_ = window;
    primaryFormat_ = platform::audio::MakePcmFormat(static_cast<uint32_t>(samplesPerSecond),
                                                    static_cast<uint16_t>(bitsPerSample), stereo ? 2 : 1);
    TSoundDeviceLock lock;
    Result result = platform::audio::Device::Create(deviceId, output_);
    if (result != Result::Ok) return MapError(result, kCreateFailed);
    result = output_->SetCooperativeLevel(window);
    if (result != Result::Ok) return MapError(result, kCooperativeLevelFailed);
    result = output_->CreatePrimaryBuffer();
    if (result != Result::Ok) return MapError(result, kPrimaryFailed);
    result = output_->SetPrimaryFormat(primaryFormat_);
    if (result != Result::Ok) return MapError(result, kSetFormatFailed);
    return 0;
}

TSoundDevice* TSoundDevice::Get() {
    return gDevice;
}

platform::audio::Device* TSoundDevice::GetOutput() {
    return gDevice ? gDevice->output_.get() : nullptr;
}

void TSoundDevice::RequestShutdown() {
    if (!gDevice) return;
    gDevice->shutdownRequested_ = true;
    if (gDevice->registry_.empty()) DeleteDevice();
}

void TSoundDevice::RegisterSound(TDeviceSound* sound) {
    if (!gDevice || !sound) return;
    std::vector<TDeviceSound*>& registry = gDevice->registry_;
    if (std::find(registry.begin(), registry.end(), sound) == registry.end()) registry.push_back(sound);
}

void TSoundDevice::UnregisterSound(TDeviceSound* sound) {
    if (!gDevice) return;
    std::erase(gDevice->registry_, sound);
    if (gDevice->shutdownRequested_ && gDevice->registry_.empty()) DeleteDevice();
}

void TSoundDevice::Lock() {
    SoundLock().Enter();
}

void TSoundDevice::Unlock() {
    SoundLock().Leave();
}

int32_t TSoundDevice::MapError(Result result, int32_t callerCode) {
    switch (result) {
        case Result::Allocated:
            return kAllocated;
        case Result::ControlUnavailable:
            return kControlUnavailable;
        case Result::NoAggregation:
            return kNoAggregation;
        case Result::Uninitialized:
            return kUninitialized;
        case Result::BadFormat:
            return kBadFormat;
        case Result::InvalidCall:
            return kInvalidCall;
        case Result::PriorityLevelNeeded:
            return kPriorityLevelNeeded;
        case Result::Unsupported:
            return kUnsupported;
        case Result::InvalidParam:
            return kInvalidParam;
        case Result::OutOfMemory:
            return kOutOfMemory;
        default:
            return callerCode;
    }
}

void TSoundDevice::PauseAll() {
    const bool first = pauseCount_ <= 0;
    ++pauseCount_;
    if (!first) return;
    paused_ = true;
    if (!output_) return;
    // A copy: a sound may close itself while pausing. No lock is held around the calls: each sound
    // takes the sound lock itself, and a streaming sound must be able to leave it fully while it
    // waits for its worker.
    const std::vector<TDeviceSound*> sounds = registry_;
    for (TDeviceSound* sound : sounds) sound->Pause();
}

void TSoundDevice::ResumeAll() {
    --pauseCount_;
    if (pauseCount_ > 0) return;
    paused_ = false;
    if (!output_) return;
    const std::vector<TDeviceSound*> sounds = registry_;
    for (TDeviceSound* sound : sounds) sound->Resume();
}

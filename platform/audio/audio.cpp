/*
 * Implements sound buffers and the device that creates them as thin handles on voices that a
 * shared mixer plays. A Device starts an output that pulls from its mixer; each Buffer attaches
 * its voice on construction and detaches it on destruction. Buffer calls change or read that voice
 * under the mixer's lock, so a change never lands in the middle of another locked step. Several
 * operations first ask the mixer's switches for a forced failure and return it before changing any
 * stored state. A primary format can be set only after both the primary buffer and the cooperative
 * level.
 */
#include "platform/audio/audio.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/audio/audio_mixer.h"

namespace platform::audio {

namespace {

// The function-local static is initialised on first use, so a selection made during another file's
// static initialisation still works.
std::atomic<OutputKind>& SelectedOutput() {
    static std::atomic<OutputKind> kind{OutputKind::Auto};
    return kind;
}

// The headless window back end is chosen by TESSALY_PLATFORM; sound follows the same switch so
// that a headless run never opens a real sound card.
OutputKind ResolveOutput() {
    // A forced kind wins over the environment. The variable is read again for each device, so
    // changing it affects later devices only.
    const OutputKind kind = SelectedOutput().load();
    if (kind != OutputKind::Auto) return kind;
    const char* env = std::getenv("TESSALY_PLATFORM");
    if (env && std::string_view(env) == "headless") return OutputKind::Headless;
    return OutputKind::Sdl;
}

// 8-bit PCM is unsigned and rests at its midpoint, 0x80; 16-bit PCM is signed and rests at zero.
uint8_t SilenceByte(const WaveFormat& format) {
    return format.bitsPerSample == 8 ? 0x80 : 0x00;
}

constexpr uint32_t kMinBufferBytes = 4;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

}  // namespace

// Derives the two dependent fields: 44100 Hz, 16 bits and 2 channels give a block align of 16 / 8
// * 2 = 4 and a byte rate of 44100 * 4 = 176400.
WaveFormat MakePcmFormat(uint32_t samplesPerSec, uint16_t bitsPerSample, uint16_t channels) {
    WaveFormat format;
    format.formatTag = kFormatPcm;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = bitsPerSample;
    format.blockAlign = static_cast<uint16_t>(bitsPerSample / 8 * channels);
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    format.extraSize = 0;
    return format;
}

bool IsPlayableFormat(const WaveFormat& format) {
    if (format.formatTag != kFormatPcm) return false;
    if (format.channels != 1 && format.channels != 2) return false;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
    if (format.samplesPerSec < kFrequencyMin || format.samplesPerSec > kFrequencyMax) return false;
    // The derived fields must agree with the basic ones, because cursor and frame calculations
    // elsewhere divide and multiply by blockAlign without checking it again.
    if (format.blockAlign != format.bitsPerSample / 8 * format.channels) return false;
    return format.avgBytesPerSec == format.samplesPerSec * format.blockAlign;
}

// Attenuation is an amplitude ratio: -2000 (20 dB down) gives 10^-1 = 0.1. The bottom of the range
// is cut to exact silence, where the formula would still give 0.00001, and positive values never
// amplify.
float GainOfAttenuation(int32_t hundredthsOfDb) {
    if (hundredthsOfDb <= kVolumeMin) return 0.0f;
    if (hundredthsOfDb >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

void SelectOutput(OutputKind kind) {
    SelectedOutput().store(kind);
}

// ---- Buffer ----

Buffer::Buffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice)
    : mixer_(std::move(mixer)), voice_(std::move(voice)) {
    // The voice must be completely filled in before this point, since the mixer can reach it once
    // it is attached.
    mixer_->Attach(voice_);
}

Buffer::~Buffer() {
    mixer_->Detach(voice_.get());
}

// The regions are cleared first, so a failed call leaves both empty. The mutex covers only the
// calculation of the pointers; it is not held until Unlock.
Result Buffer::Lock(uint32_t offset, uint32_t bytes, LockedRegions& regions, uint32_t flags) {
    regions = LockedRegions{};
    const uint32_t size = Size();
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    if (voice_->lost) return Result::BufferLost;
    if (flags & kLockFromWriteCursor) offset = voice_->frame * voice_->format.blockAlign;
    if (flags & kLockEntireBuffer) bytes = size;
    // Limiting bytes to the buffer size keeps a wrapped range from overlapping itself.
    if (offset >= size || bytes == 0 || bytes > size) return Result::InvalidParam;
    uint8_t* base = voice_->data->data();
    regions.first = base + offset;
    // With a size of 1000, an offset of 900 and 300 bytes, the first region gets min(300, 100) =
    // 100 bytes and the second gets the other 200 from the start of the buffer.
    regions.firstBytes = std::min(bytes, size - offset);
    if (regions.firstBytes < bytes) {
        regions.second = base;
        regions.secondBytes = bytes - regions.firstBytes;
    }
    return Result::Ok;
}

// The caller wrote straight into the voice's data, so nothing is copied back here; the call only
// checks that both regions lie within it.
Result Buffer::Unlock(const LockedRegions& regions) {
    const uint8_t* begin = voice_->data->data();
    const uint8_t* end = begin + voice_->data->size();
    auto inside = [&](const uint8_t* p, uint32_t n) {
        // A null region is valid only when empty, as the second one is when the range did not
        // wrap. Testing p against end first keeps end - p from going negative.
        if (!p) return n == 0;
        return p >= begin && p <= end && n <= static_cast<size_t>(end - p);
    };
    if (!inside(regions.first, regions.firstBytes) || !inside(regions.second, regions.secondBytes)) {
        return Result::InvalidParam;
    }
    return Result::Ok;
}

Result Buffer::Play(bool loop) {
    if (mixer_->TakeBufferLoss()) {
        std::lock_guard<std::mutex> lock(mixer_->Lock());
        // The loss is recorded in the voice, so later Lock and Play calls keep failing until
        // Restore clears it.
        voice_->lost = true;
        voice_->playing = false;
        return Result::BufferLost;
    }
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    if (voice_->lost) return Result::BufferLost;
    voice_->looping = loop;
    voice_->playing = true;
    return Result::Ok;
}

Result Buffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    // Stopping an idle buffer succeeds without setting its stop events a second time.
    if (!voice_->playing) return Result::Ok;
    voice_->playing = false;
    std::vector<Event*> events;
    Mixer::CollectStopEvents(*voice_, events);
    for (Event* event : events) event->Set();
    return Result::Ok;
}

Result Buffer::SetCurrentPosition(uint32_t offset) {
    if (offset >= Size()) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    // Integer division drops a partial frame: offset 10 with a block align of 4 gives frame 2.
    voice_->frame = offset / voice_->format.blockAlign;
    // An offset in a trailing partial frame passes the size check but lies past the last whole
    // frame. With 10 bytes and a block align of 4 there are 2 frames, so offset 9 gives frame 2
    // and wraps to 0.
    if (voice_->frame >= voice_->frames) voice_->frame = 0;
    voice_->fraction = 0;
    return Result::Ok;
}

Result Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    const uint32_t cursor = voice_->frame * voice_->format.blockAlign;
    if (play) *play = cursor;
    if (write) *write = cursor;
    return Result::Ok;
}

Result Buffer::GetStatus(uint32_t& status) const {
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    status = 0;
    if (voice_->playing) status |= kStatusPlaying;
    // The looping flag survives a Stop, so it is reported only while the buffer plays.
    if (voice_->playing && voice_->looping) status |= kStatusLooping;
    if (voice_->lost) status |= kStatusBufferLost;
    return Result::Ok;
}

Result Buffer::SetVolume(int32_t hundredthsOfDb) {
    if (!(voice_->flags & kBufferCtrlVolume)) return Result::ControlUnavailable;
    if (hundredthsOfDb < kVolumeMin || hundredthsOfDb > kVolumeMax) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    voice_->volume = hundredthsOfDb;
    // The gains are recalculated under the same lock as the stored volume, so the mixer cannot see
    // one without the other. SetPan does the same.
    Mixer::UpdateGains(*voice_);
    return Result::Ok;
}

Result Buffer::GetVolume(int32_t& hundredthsOfDb) const {
    if (!(voice_->flags & kBufferCtrlVolume)) return Result::ControlUnavailable;
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    hundredthsOfDb = voice_->volume;
    return Result::Ok;
}

Result Buffer::SetPan(int32_t pan) {
    if (!(voice_->flags & kBufferCtrlPan)) return Result::ControlUnavailable;
    if (pan < kPanLeft || pan > kPanRight) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    voice_->pan = pan;
    Mixer::UpdateGains(*voice_);
    return Result::Ok;
}

Result Buffer::GetPan(int32_t& pan) const {
    if (!(voice_->flags & kBufferCtrlPan)) return Result::ControlUnavailable;
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    pan = voice_->pan;
    return Result::Ok;
}

Result Buffer::SetFrequency(uint32_t hz) {
    if (!(voice_->flags & kBufferCtrlFrequency)) return Result::ControlUnavailable;
    // kFrequencyOriginal is 0, below the minimum, so it needs its own exception to the range test.
    if (hz != kFrequencyOriginal && (hz < kFrequencyMin || hz > kFrequencyMax)) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    voice_->frequency = hz;
    return Result::Ok;
}

Result Buffer::GetFrequency(uint32_t& hz) const {
    if (!(voice_->flags & kBufferCtrlFrequency)) return Result::ControlUnavailable;
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    // A stored 0 stands for the format's own rate, so the caller gets the actual rate and not the
    // marker.
    hz = voice_->frequency ? voice_->frequency : voice_->format.samplesPerSec;
    return Result::Ok;
}

Result Buffer::GetFormat(WaveFormat& format) const {
    format = voice_->format;
    return Result::Ok;
}

Result Buffer::SetNotificationPositions(std::span<const NotifyPosition> positions) {
    if (!(voice_->flags & kBufferCtrlPositionNotify)) return Result::ControlUnavailable;
    const Result injected = mixer_->Switches().notify;
    if (injected != Result::Ok) return injected;
    // The whole list is checked before anything is stored, so one bad entry leaves the previous
    // notifications in place. kOffsetStop is larger than any buffer size and has to be let through
    // explicitly.
    for (const NotifyPosition& n : positions) {
        if (!n.event) return Result::InvalidParam;
        if (n.offset != kOffsetStop && n.offset >= Size()) return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    if (voice_->playing) return Result::InvalidCall;
    voice_->notifications.assign(positions.begin(), positions.end());
    return Result::Ok;
}

// Only the lost flag is cleared; playback does not resume until Play is called again.
Result Buffer::Restore() {
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    voice_->lost = false;
    return Result::Ok;
}

uint32_t Buffer::Size() const {
    return static_cast<uint32_t>(voice_->data->size());
}

uint32_t Buffer::Flags() const {
    return voice_->flags;
}

BufferState Buffer::State() const {
    std::lock_guard<std::mutex> lock(mixer_->Lock());
    return Mixer::StateOf(*voice_);
}

// ---- Device ----

Device::Device(std::shared_ptr<Mixer> mixer, std::unique_ptr<OutputBackend> output)
    : mixer_(std::move(mixer)), output_(std::move(output)) {}

// The output stops before the mixer it pulls from can go; buffers still alive keep the mixer.
Device::~Device() {
    output_.reset();
}

Result Device::Create(const void* /*deviceId*/, std::unique_ptr<Device>& device) {
    device.reset();
    std::unique_ptr<OutputBackend> output =
        ResolveOutput() == OutputKind::Headless ? CreateHeadlessOutput() : CreateSdlOutput();
    if (!output) return Result::NoDriver;
    auto mixer = std::make_shared<Mixer>();
    // The output starts before the Device exists. If that fails, the local output and mixer are
    // released on return and the caller's pointer stays null.
    const Result started = output->Start(mixer);
    if (started != Result::Ok) return started;
    device.reset(new Device(std::move(mixer), std::move(output)));
    return Result::Ok;
}

Result Device::SetCooperativeLevel(WindowHandle /*window*/) {
    const Result injected = mixer_->Switches().cooperativeLevel;
    if (injected != Result::Ok) return injected;
    cooperative_ = true;
    return Result::Ok;
}

Result Device::CreatePrimaryBuffer() {
    const Result injected = mixer_->Switches().primaryBuffer;
    if (injected != Result::Ok) return injected;
    primary_ = true;
    return Result::Ok;
}

Result Device::SetPrimaryFormat(const WaveFormat& format) {
    // When both preparations are missing, the missing primary buffer is the one reported.
    if (!primary_) return Result::InvalidCall;
    if (!cooperative_) return Result::PriorityLevelNeeded;
    const Result injected = mixer_->Switches().setFormat;
    if (injected != Result::Ok) return injected;
    if (!IsPlayableFormat(format)) return Result::BadFormat;
    primaryFormat_ = format;
    return Result::Ok;
}

Result Device::CreateBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>& buffer) {
    buffer.reset();
    const Result injected = mixer_->Switches().createBuffer;
    if (injected != Result::Ok) return injected;
    if (!IsPlayableFormat(desc.format)) return Result::BadFormat;
    // The 4-byte minimum holds one frame of the largest playable format, 16-bit stereo, so a voice
    // always has at least one frame.
    if (desc.bufferBytes < kMinBufferBytes || desc.bufferBytes > kMaxBufferBytes) return Result::InvalidParam;
    if (desc.bufferBytes < desc.format.blockAlign) return Result::InvalidParam;
    auto voice = std::make_shared<Voice>();
    voice->data = std::make_shared<std::vector<uint8_t>>(desc.bufferBytes, SilenceByte(desc.format));
    voice->format = desc.format;
    voice->flags = desc.flags;
    // A trailing part of a frame is never played.
    voice->frames = desc.bufferBytes / desc.format.blockAlign;
    // The gains must be set before the Buffer constructor attaches the voice to the mixer.
    Mixer::UpdateGains(*voice);
    buffer.reset(new Buffer(mixer_, std::move(voice)));
    return Result::Ok;
}

Result Device::DuplicateBuffer(const Buffer& original, std::unique_ptr<Buffer>& duplicate) {
    duplicate.reset();
    const Result injected = mixer_->Switches().duplicate;
    if (injected != Result::Ok) return injected;
    auto voice = std::make_shared<Voice>();
    {
        // Another thread may be changing the original's volume, pan or frequency, so they are
        // copied together under its mixer's lock. The block releases that lock before the new
        // Buffer attaches its voice.
        std::lock_guard<std::mutex> lock(original.mixer_->Lock());
        const Voice& source = *original.voice_;
        // Only the pointer is copied, so data written through either buffer is heard in both.
        // Cursor, playing state, lost flag and notifications are not copied and keep a new voice's
        // defaults.
        voice->data = source.data;
        voice->format = source.format;
        voice->flags = source.flags;
        voice->frames = source.frames;
        voice->volume = source.volume;
        voice->pan = source.pan;
        voice->frequency = source.frequency;
        voice->gainLeft = source.gainLeft;
        voice->gainRight = source.gainRight;
    }
    // The duplicate joins the original's mixer, which need not be this device's own.
    duplicate.reset(new Buffer(original.mixer_, std::move(voice)));
    return Result::Ok;
}

size_t Device::BufferCount() const {
    return mixer_->VoiceCount();
}

}  // namespace platform::audio

/*
 * Loads a complete wave image and plays it through one filled buffer and its duplicates. The open
 * functions gather the bytes and hand them to Finish, which runs Parse, CreateBuffers and
 * WriteData in turn and registers the sound once at least one buffer exists. The image stays in
 * memory while the sound is open, because Restore fills a lost buffer from it. The pan, volume and
 * frequency members are defaults that Play copies into a voice's record and buffer, while
 * openCount_ above zero is what marks the sound as open. Pause and Resume are built on Stop and
 * Play and depend on Stop keeping the play position.
 */
#include "sound_input/sound/static_sound.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "foundation/core/stream.h"
#include "platform/time/clock.h"

namespace audio = platform::audio;

namespace {

// Copies the four characters in memory order, without the terminating null, so the value compared
// must hold its bytes in that same order.
bool IsTagValue(uint32_t value, const char (&tag)[5]) {
    uint32_t expected = 0;
    std::memcpy(&expected, tag, 4);
    return value == expected;
}

bool IsPlayingStatus(uint32_t status) {
    return (status & (audio::kStatusPlaying | audio::kStatusLooping)) != 0;
}

// Whether the buffer's status can be read and shows it playing.
bool BufferPlays(const audio::Buffer* buffer) {
    if (buffer == nullptr) return false;
    uint32_t status = 0;
    return buffer->GetStatus(status) == audio::Result::Ok && IsPlayingStatus(status);
}

int32_t ClampPan(int32_t pan) {
    return std::clamp(pan, audio::kPanLeft, audio::kPanRight);
}
int32_t ClampVolume(int32_t attenuation) {
    return std::clamp(attenuation, audio::kVolumeMin, audio::kVolumeMax);
}
uint32_t ClampFrequency(uint32_t hz) {
    // The original-rate value has to bypass the clamp: 0 would otherwise become the lowest rate,
    // 100 Hz.
    if (hz == audio::kFrequencyOriginal) return hz;
    return std::clamp(hz, audio::kFrequencyMin, audio::kFrequencyMax);
}

}  // namespace

audio::WaveFormat ToOutputFormat(const TWaveFormat& format) {
    audio::WaveFormat out;
    out.formatTag = format.formatTag;
    out.channels = format.channels;
    out.samplesPerSec = format.samplesPerSec;
    out.avgBytesPerSec = format.avgBytesPerSec;
    out.blockAlign = format.blockAlign;
    out.bitsPerSample = format.bitsPerSample;
    out.extraSize = 0;
    return out;
}

// Frequency, pan and volume control are requested because Play sets all three on the buffer.
// CreateBuffers merges both masks into the buffer description.
TStaticSound::TStaticSound()
    : controlFlags_(audio::kBufferCtrlFrequency | audio::kBufferCtrlPan | audio::kBufferCtrlVolume),
      focusFlags_(audio::kBufferGlobalFocus) {}

TStaticSound::~TStaticSound() {
    // Inside a destructor the call cannot reach a derived class's Close, so a derived kind has to
    // release its own parts before this runs.
    Close();
}

bool TStaticSound::HasOutput() {
    // The lock ends with this call, so the answer may be out of date afterwards; code that needs
    // the output itself fetches it again under its own lock.
    TSoundDeviceLock lock;
    return TSoundDevice::Get() != nullptr && TSoundDevice::GetOutput() != nullptr;
}

// ---- opening ----

bool TStaticSound::CheckFormat(TStream& stream) {
    const uint32_t riff = stream.ReadU32();
    // The size field is read only to move past it. The check consumes twelve bytes in all.
    stream.ReadU32();
    const uint32_t wave = stream.ReadU32();
    return !stream.IsEof() && IsTagValue(riff, "RIFF") && IsTagValue(wave, "WAVE");
}

bool TStaticSound::OpenFile(std::u16string_view name, int32_t voices) {
    if (IsOpen() || !HasOutput()) return false;
    TFileStream file;
    if (!file.Open(name, TFileStream::kModeRead | TFileStream::kModeOpenExisting)) return false;
    if (!CheckFormat(file)) return false;
    std::vector<uint8_t> image(file.Size());
    // CheckFormat has moved the stream past the header, and the image must include it, since Parse
    // walks the image from its first byte.
    if (!file.Seek(0, kSeekBegin)) return false;
    if (!image.empty() && file.Read(image.data(), static_cast<uint32_t>(image.size())) != image.size())
        return false;
    file.Close();
    return Finish(std::move(image), name, kSourceFile, voices);
}

bool TStaticSound::OpenResource(std::u16string_view name, int32_t voices) {
    if (IsOpen() || !HasOutput()) return false;
    const std::span<const uint8_t> data = FindResourceData(u"WAVE", name);
    if (name.empty() || data.empty()) return false;
    // A copy: the bound data may be replaced while the sound lives, and Restore writes from it.
    return Finish(std::vector<uint8_t>(data.begin(), data.end()), name, kSourceResource, voices);
}

bool TStaticSound::OpenMemory(const uint8_t* data, uint32_t size, int32_t voices) {
    if (IsOpen() || !HasOutput() || data == nullptr) return false;
    TMemoryStream stream(data, size);
    if (!CheckFormat(stream)) return false;
    return Finish(std::vector<uint8_t>(data, data + size), u"", kSourceMemory, voices);
}

// The voices are sized before Parse runs, because CreateBuffers fills existing slots and gives up
// when there are none. The image is moved in first as well, since the later steps read it from the
// member.
bool TStaticSound::Finish(std::vector<uint8_t> image, std::u16string_view name, int32_t kind,
                          int32_t voices) {
    sourceKind_ = kind;
    voicesWanted_ = voices > 0 ? voices : 1;
    name_ = std::u16string(name);
    voices_.clear();
    voices_.resize(static_cast<size_t>(voicesWanted_));
    nextVoice_ = 0;
    image_ = std::move(image);
    openCount_ = Parse();
    if (openCount_ > 0) {
        Register();
        return true;
    }
    // Cleaned up by hand: Close returns at once while openCount_ is 0 and would free nothing.
    openCount_ = 0;
    voices_.clear();
    image_.clear();
    image_.shrink_to_fit();
    length_ = 0;
    return false;
}

int32_t TStaticSound::Parse() {
    const uint8_t* format = nullptr;
    uint32_t formatSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    if (!WalkWaveImage(image_.data(), static_cast<uint32_t>(image_.size()), &format, &formatSize, &data,
                       &dataSize)) {
        return 0;
    }
    const TWaveFormat parsed = TWaveFormat::FromBytes(format, formatSize);
    if (!parsed.IsPlausible()) return 0;
    // Kept as an offset so that WriteData can find the samples from image_ at any later time;
    // samples starting at byte 44 of the image give 44.
    pcmOffset_ = static_cast<uint32_t>(data - image_.data());
    length_ = dataSize;
    return CreateBuffers(parsed);
}

// Fills the whole buffer from image_. The caller holds the sound lock and has set pcmOffset_ and
// length_ to a range inside the image.
bool TStaticSound::WriteData(audio::Buffer& buffer) {
    audio::LockedRegions regions;
    if (buffer.Lock(0, length_, regions, audio::kLockEntireBuffer) != audio::Result::Ok) return false;
    const uint8_t* pcm = image_.data() + pcmOffset_;
    if (regions.firstBytes > 0) std::memcpy(regions.first, pcm, regions.firstBytes);
    // The second region continues where the first ended: with 1000 bytes split 600 and 400, it
    // receives source bytes 600 to 999.
    if (regions.secondBytes > 0) std::memcpy(regions.second, pcm + regions.firstBytes, regions.secondBytes);
    return buffer.Unlock(regions) == audio::Result::Ok;
}

int32_t TStaticSound::CreateBuffers(const TWaveFormat& format) {
    for (TVoice& voice : voices_) voice.buffer.reset();
    // Both format values are divisors further down, so zero has to be refused here.
    if (voices_.empty() || format.blockAlign == 0 || format.avgBytesPerSec == 0) return 0;
    // A last frame cut short by the end of the data is not played: a buffer holds whole frames.
    length_ -= length_ % format.blockAlign;
    // The offset is tested first so that the unsigned subtraction cannot wrap. Together the tests
    // keep WriteData's reads inside the image.
    if (pcmOffset_ > image_.size() || length_ > image_.size() - pcmOffset_) return 0;

    TSoundDeviceLock lock;
    audio::Device* output = TSoundDevice::GetOutput();
    if (output == nullptr) return 0;
    audio::BufferDesc desc;
    desc.flags = audio::kBufferStatic | controlFlags_ | focusFlags_;
    desc.bufferBytes = length_;
    desc.format = ToOutputFormat(format);
    // Declared after the lock, so on a failed return the buffer is destroyed while the lock is
    // still held.
    std::unique_ptr<audio::Buffer> owner;
    if (output->CreateBuffer(desc, owner) != audio::Result::Ok || !owner) return 0;
    if (!WriteData(*owner)) return 0;

    voices_[0].buffer = std::move(owner);
    int32_t duplicates = 0;
    // Duplicates are optional: one that fails leaves its slot without a buffer and lowers the
    // count returned, but the sound still opens. Code that walks voices_ must therefore test each
    // pointer.
    for (size_t i = 1; i < voices_.size(); ++i) {
        if (output->DuplicateBuffer(*voices_[0].buffer, voices_[i].buffer) == audio::Result::Ok &&
            voices_[i].buffer) {
            ++duplicates;
        } else {
            voices_[i].buffer.reset();
        }
    }
    // Multiplied in 64 bits, since length times 1000 passes 32 bits from about 4.3 million bytes
    // on. For example, 176400 bytes at 88200 bytes per second give 2000 ms.
    lengthMs_ = static_cast<uint32_t>(uint64_t{length_} * 1000 / format.avgBytesPerSec);
    return 1 + duplicates;
}

void TStaticSound::Register() {
    TSoundDevice::RegisterSound(this);
    registered_ = true;
}

void TStaticSound::Unregister() {
    registered_ = false;
    TSoundDevice::UnregisterSound(this);
}

void TStaticSound::ReleaseBuffers() {
    {
        // The buffers are stopped and destroyed inside this scope, so clearing the vector
        // afterwards touches no buffer outside the lock.
        TSoundDeviceLock lock;
        for (TVoice& voice : voices_) {
            if (voice.buffer) voice.buffer->Stop();
            voice.buffer.reset();
        }
    }
    voices_.clear();
    openCount_ = 0;
}

void TStaticSound::Close() {
    // Makes a repeated Close do nothing. The name, pan, volume and frequency are not reset below,
    // so a sound opened again keeps its settings.
    if (!IsOpen()) return;
    ReleaseBuffers();
    image_.clear();
    image_.shrink_to_fit();
    pcmOffset_ = 0;
    length_ = 0;
    lengthMs_ = 0;
    nextVoice_ = 0;
    // Last: the device may delete itself with its last sound.
    if (registered_) Unregister();
}

int32_t TStaticSound::Restore() {
    if (voices_.empty() || !voices_[0].buffer) return 0;
    TSoundDeviceLock lock;
    // A restored buffer has lost its contents, so the samples are written again. Only the first
    // voice needs this, as the duplicates share its data.
    if (voices_[0].buffer->Restore() != audio::Result::Ok || !WriteData(*voices_[0].buffer)) return 0;
    int32_t restored = 0;
    for (size_t i = 1; i < voices_.size(); ++i) {
        if (voices_[i].buffer && voices_[i].buffer->Restore() == audio::Result::Ok) ++restored;
    }
    return 1 + restored;
}

// ---- playing ----

int32_t TStaticSound::Play(bool loop, int32_t voice) {
    if (!HasOutput() || !IsOpen()) return -1;
    loop_ = loop;
    // Naming a voice also moves the turn: after a play on voice 1, the next play in turn takes
    // voice 2.
    if (voice != kAllVoices) nextVoice_ = voice;
    // Negative voices other than kAllVoices wrap as well: they would index before the voices.
    if (nextVoice_ >= openCount_ || nextVoice_ < 0) nextVoice_ = 0;
    // The index may be left one past the end and is wrapped by the next call: with three voices,
    // plays in turn use 0, 1, 2 and then 0 again.
    const int32_t used = nextVoice_++;
    TVoice& record = voices_[static_cast<size_t>(used)];
    // The record holds what this play applied. Later setter calls change the defaults and the
    // buffers but not the record, which the per-voice getters answer from.
    record.pan = pan_;
    record.volume = volume_;
    record.frequency = static_cast<int32_t>(frequency_);
    record.loop = loop;

    TSoundDeviceLock lock;
    audio::Buffer* buffer = record.buffer.get();
    uint32_t status = 0;
    if (buffer == nullptr || buffer->GetStatus(status) != audio::Result::Ok) {
        nextVoice_ = 0;
        return -1;
    }
    // Only a voice still playing is rewound. A voice halted by Stop keeps its position and goes on
    // from there, which Resume depends on.
    if (IsPlayingStatus(status)) {
        buffer->Stop();
        buffer->SetCurrentPosition(0);
    }
    buffer->SetPan(record.pan);
    buffer->SetVolume(audio::kVolumeMin);
    buffer->SetVolume(record.volume);
    buffer->SetFrequency(frequency_);
    audio::Result result = buffer->Play(loop);
    if (result == audio::Result::BufferLost) {
        // Restore is virtual and takes the sound lock again while it is held here, so the lock
        // must let the same thread enter twice.
        result = Restore() > 0 ? buffer->Play(loop) : audio::Result::BufferLost;
    }
    if (result != audio::Result::Ok) {
        nextVoice_ = 0;
        return -1;
    }
    return used;
}

bool TStaticSound::StopWithFade(int32_t voice) {
    if (!HasOutput()) return false;
    if (voice == kAllVoices) {
        bool any = false;
        // The call stands before the "or", so that a voice already found playing does not
        // short-circuit the rest. The voices fade one after another: four playing voices take
        // about 100 ms.
        for (int32_t i = 0; i < openCount_; ++i) any = StopWithFade(i) || any;
        return any;
    }
    if (voice < 0 || voice >= openCount_ || !IsVoice(voice)) return false;
    TVoice& record = voices_[static_cast<size_t>(voice)];
    bool wasPlaying = false;
    // Locked by hand because the ramp releases the lock between steps. No return may be added
    // before the final Unlock.
    TSoundDevice::Lock();
    audio::Buffer* buffer = record.buffer.get();
    if (BufferPlays(buffer)) {
        wasPlaying = true;
        // The ramp starts at the level heard now: a SetVolume while the voice plays changes its
        // buffer, not the record of its last Play.
        int32_t level = record.volume;
        buffer->GetVolume(level);
        // The lock is left while sleeping between steps, so that stream refills are not held up.
        const int32_t perMs = (level - audio::kVolumeMin) / static_cast<int32_t>(kFadeMs);
        const uint32_t start = platform::TimeGetTime();
        for (;;) {
            // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 4 gives
            // 10. Because the level follows elapsed time, a long sleep skips steps without
            // lengthening the fade.
            const uint32_t elapsed = platform::TimeGetTime() - start;
            if (elapsed >= kFadeMs) break;
            // From level 0 down to -10000 over 25 ms, perMs is 400, so 10 ms into the ramp the
            // volume is -4000.
            buffer->SetVolume(ClampVolume(level - perMs * static_cast<int32_t>(elapsed)));
            TSoundDevice::Unlock();
            platform::Sleep(1);
            TSoundDevice::Lock();
        }
        // The ramp itself stops short of the minimum, at -9600 at 24 ms in that example, so the
        // minimum is set before stopping.
        buffer->SetVolume(audio::kVolumeMin);
        buffer->Stop();
        // The voice gets its level back; the default of later plays stays the volume last set.
        buffer->SetVolume(level);
    }
    // Done for an idle voice too, so one halted earlier by Stop loses its position and next plays
    // from the beginning.
    if (buffer != nullptr) buffer->SetCurrentPosition(0);
    TSoundDevice::Unlock();
    return wasPlaying;
}

bool TStaticSound::Stop(int32_t voice) {
    if (!HasOutput()) return false;
    if (voice == kAllVoices) {
        bool any = false;
        for (int32_t i = 0; i < openCount_; ++i) any = Stop(i) || any;
        return any;
    }
    if (!IsVoice(voice)) return false;
    TVoice& record = voices_[static_cast<size_t>(voice)];
    TSoundDeviceLock lock;
    // Cleared even when the voice is not playing, so that stopping a paused voice keeps Resume
    // from starting it again.
    record.paused = false;
    if (!BufferPlays(record.buffer.get())) return false;
    record.buffer->Stop();
    return true;
}

void TStaticSound::Pause() {
    for (int32_t i = 0; i < static_cast<int32_t>(voices_.size()); ++i) {
        // Stop clears the mark and its answer then sets it, so a voice that was idle or had
        // already ended stays silent on Resume.
        voices_[static_cast<size_t>(i)].paused = Stop(i);
    }
}

void TStaticSound::Resume() {
    // Each voice goes on with its own loop flag: a looping voice stays looping even when a later
    // one-shot Play on another voice changed the sound's flag. The sound's flag stays as it was.
    const bool soundLoop = loop_;
    for (int32_t i = 0; i < static_cast<int32_t>(voices_.size()); ++i) {
        TVoice& record = voices_[static_cast<size_t>(i)];
        if (!record.paused) continue;
        // Cleared, so that a second Resume does not start a voice that has ended since.
        record.paused = false;
        // The buffer is stopped, so Play does not rewind it and the voice continues where it was.
        // Pan, volume and frequency are the current defaults, including changes made during the
        // pause.
        Play(record.loop, i);
    }
    loop_ = soundLoop;
}

// ---- settings ----

bool TStaticSound::IsPlaying(int32_t voice) const {
    if (!HasOutput() || !IsOpen()) return false;
    TSoundDeviceLock lock;
    if (voice == kAllVoices) {
        return std::any_of(voices_.begin(), voices_.end(),
                           [](const TVoice& record) { return BufferPlays(record.buffer.get()); });
    }
    return IsVoice(voice) && BufferPlays(voices_[static_cast<size_t>(voice)].buffer.get());
}

bool TStaticSound::IsLoop(int32_t voice) const {
    if (voice == kAllVoices) return loop_;
    return IsVoice(voice) && voices_[static_cast<size_t>(voice)].loop;
}

int32_t TStaticSound::GetPan(int32_t voice) const {
    if (voice == kAllVoices) return pan_;
    // The 0 for an index outside the voices is also a valid pan, so the answer alone does not show
    // a bad index. The same holds for the volume getter.
    return IsVoice(voice) ? voices_[static_cast<size_t>(voice)].pan : 0;
}

int32_t TStaticSound::GetVolume(int32_t voice) const {
    if (voice == kAllVoices) return volume_;
    return IsVoice(voice) ? voices_[static_cast<size_t>(voice)].volume : 0;
}

int32_t TStaticSound::GetFrequency(int32_t voice) const {
    if (voice == kAllVoices) return static_cast<int32_t>(frequency_);
    return IsVoice(voice) ? voices_[static_cast<size_t>(voice)].frequency : 0;
}

// Idle voices are included, since a readable status is enough. The callback runs under the sound
// lock and should therefore be short.
template <typename Apply>
void TStaticSound::ApplyToLiveVoices(int32_t voice, Apply apply) {
    if (!IsOpen() || !HasOutput()) return;
    TSoundDeviceLock lock;
    for (int32_t i = 0; i < static_cast<int32_t>(voices_.size()); ++i) {
        if (voice != kAllVoices && voice != i) continue;
        audio::Buffer* buffer = voices_[static_cast<size_t>(i)].buffer.get();
        uint32_t status = 0;
        if (buffer != nullptr && buffer->GetStatus(status) == audio::Result::Ok) apply(*buffer);
    }
}

void TStaticSound::SetPan(int32_t pan, int32_t voice) {
    // Stored before any buffer is touched, so a value set while the sound is closed still reaches
    // its first Play.
    pan_ = ClampPan(pan);
    ApplyToLiveVoices(voice, [&](audio::Buffer& buffer) { buffer.SetPan(pan_); });
}

void TStaticSound::SetVolume(int32_t attenuation, int32_t voice) {
    // The upper limit is 0, meaning no attenuation, so a positive value such as 500 becomes 0 and
    // never amplifies.
    volume_ = ClampVolume(attenuation);
    ApplyToLiveVoices(voice, [&](audio::Buffer& buffer) { buffer.SetVolume(volume_); });
}

void TStaticSound::SetFrequency(uint32_t hz, int32_t voice) {
    frequency_ = ClampFrequency(hz);
    ApplyToLiveVoices(voice, [&](audio::Buffer& buffer) { buffer.SetFrequency(frequency_); });
}

bool TStaticSound::GetFormat(audio::WaveFormat& format) const {
    // Returning here leaves the caller's structure untouched, so the answer must be checked before
    // the format is read.
    if (!HasOutput() || !IsOpen() || voices_.empty() || !voices_[0].buffer) return false;
    TSoundDeviceLock lock;
    return voices_[0].buffer->GetFormat(format) == audio::Result::Ok;
}

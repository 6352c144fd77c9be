#include "sound_input/sound/stream_sound.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <limits>
#include <system_error>

#include "foundation/core/stream.h"
#include "platform/audio/audio_mixer.h"
#include "platform/time/clock.h"

namespace audio = platform::audio;

namespace {

// Runs `write` on bytes of a ring that the mixer may be reading, under the mixer's own lock: the
// mixer reads a buffer's data only under it, so a region is heard as it was before or as it is
// after, and never read while being written. The data is prepared before: the lock is held only for
// the copy, which the output's callback can afford to wait for. Called under the sound lock.
template <typename Write>
void WriteWhereTheMixerReads(Write write) {
    audio::Device* output = TSoundDevice::GetOutput();
    if (output == nullptr) {
        write();
        return;
    }
    std::lock_guard guard(output->GetMixer().Lock());
    write();
}

uint32_t Saturate32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

// Decimal digits from `pos` on (none gives 0; too many saturate).
uint32_t ReadDigits(std::u16string_view text, size_t& pos) {
    uint64_t value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[pos] - u'0'), UINT32_MAX);
        ++pos;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

TStreamSound::TStreamSound() = default;

TStreamSound::~TStreamSound() {
    // The kind's destructor has closed the sound. Should one not have, the worker still ends and the
    // buffer goes before the events its notifications point to.
    EndWorker();
    if (IsOpen()) TStaticSound::Close();
}

audio::Buffer* TStreamSound::StreamBuffer() const {
    return voices_.empty() ? nullptr : voices_[0].buffer.get();
}

// ---- settings ----

bool TStreamSound::IsPlaying(int32_t /*voice*/) const {
    return IsOpen() && running_;
}

bool TStreamSound::IsLoop(int32_t /*voice*/) const {
    return streamLoop_;
}

void TStreamSound::SetPan(int32_t pan, int32_t /*voice*/) {
    TStaticSound::SetPan(pan, 0);
}

void TStreamSound::SetVolume(int32_t attenuation, int32_t /*voice*/) {
    TStaticSound::SetVolume(attenuation, 0);
}

void TStreamSound::SetFrequency(uint32_t hz, int32_t /*voice*/) {
    TStaticSound::SetFrequency(hz, 0);
}

void TStreamSound::SetLoopStartBytes(uint32_t bytes) {
    loopStartBytes_ = bytes;
    loopStartMs_ = 0;
    // The loop is entered by seeking to a frame, so the frame must match the byte offset.
    loopStartSamples_ = format_.blockAlign != 0 ? bytes / format_.blockAlign : 0;
}

void TStreamSound::SetLoopStartSamples(uint32_t samples) {
    loopStartMs_ = 0;
    loopStartSamples_ = samples;
    loopStartBytes_ = Saturate32(uint64_t{format_.bitsPerSample} * format_.channels * samples / 8);
}

void TStreamSound::SetLoopStartMs(uint32_t ms) {
    loopStartMs_ = ms;
    if (format_.samplesPerSec == 0) {
        loopStartSamples_ = 0;
        loopStartBytes_ = 0;
        return;
    }
    loopStartSamples_ = Saturate32(uint64_t{ms} * format_.samplesPerSec / 1000);
    loopStartBytes_ = Saturate32(uint64_t{format_.bitsPerSample} * format_.channels * loopStartSamples_ / 8);
}

uint32_t TStreamSound::GetPosition() const {
    TSoundDeviceLock lock;
    if (length_ == 0) return 0;
    const uint64_t loopStart = loopStartBytes_;
    // A loop start at or past the end loops nothing; the position then folds over the whole length.
    if (loopStart == 0 || loopStart >= length_) return static_cast<uint32_t>(played_ % length_);
    if (played_ <= loopStart) return static_cast<uint32_t>(played_);
    return static_cast<uint32_t>(loopStart + (played_ - loopStart) % (length_ - loopStart));
}

// ---- opening and closing ----

bool TStreamSound::OpenFile(std::u16string_view name, int32_t /*voices*/) {
    if (IsOpen() || !HasOutput()) return false;
    JoinWorker();
    sourceKind_ = kSourceFile;
    loopStartBytes_ = 0;
    loopStartSamples_ = 0;
    loopStartMs_ = 0;
    format_ = TWaveFormat{};
    length_ = 0;
    lengthMs_ = 0;

    const size_t cut = name.find(u';');
    if (cut != std::u16string_view::npos) {
        const std::u16string_view options = name.substr(cut);
        size_t pos = 0;
        while (pos + 2 < options.size() && options[pos] == u';' && options[pos + 1] == u'i') {
            const char16_t kind = options[pos + 2];
            if (kind != u's' && kind != u't') break;
            pos += 3;
            const uint32_t value = ReadDigits(options, pos);
            if (kind == u's') {
                SetLoopStartSamples(value);
            } else {
                SetLoopStartMs(value);
            }
        }
        name = name.substr(0, cut);
    }
    name_ = std::u16string(name);
    voicesWanted_ = 1;
    nextVoice_ = 0;
    voices_.clear();
    voices_.resize(1);

    if (CreateBuffer() != 0) {
        {
            TSoundDeviceLock lock;
            voices_.clear();
        }
        SourceClose();
        format_ = TWaveFormat{};
        length_ = 0;
        lengthMs_ = 0;
        return false;
    }
    openCount_ = 1;
    Register();
    return true;
}

bool TStreamSound::OpenResource(std::u16string_view /*name*/, int32_t /*voices*/) {
    return false;
}

bool TStreamSound::OpenMemory(const uint8_t* /*data*/, uint32_t /*size*/, int32_t /*voices*/) {
    return false;
}

int32_t TStreamSound::CreateBuffer() {
    const int32_t opened = SourceOpen(name_);
    if (opened != 0) return opened;
    if (format_.blockAlign == 0 || format_.samplesPerSec == 0) return kSourceFailed;
    played_ = 0;
    queued_ = 0;
    if (loopStartMs_ != 0) {
        loopStartSamples_ = Saturate32(uint64_t{loopStartMs_} * format_.samplesPerSec / 1000);
    }
    if (loopStartSamples_ != 0) {
        loopStartBytes_ =
            Saturate32(uint64_t{format_.bitsPerSample} * format_.channels * loopStartSamples_ / 8);
    }

    // Sixteen blocks of whole kilo-frames, about three seconds in all.
    const uint64_t align = format_.blockAlign;
    const uint64_t units = std::max<uint64_t>(3 * align * format_.samplesPerSec / 16 / align / 1024, 1);
    const uint64_t block = align * units * 1024;
    if (block * kBlocks > 0x0FFFFFFF) return kBufferFailed;
    blockSize_ = static_cast<uint32_t>(block);
    bufferSize_ = blockSize_ * kBlocks;

    {
        TSoundDeviceLock lock;
        audio::Device* output = TSoundDevice::GetOutput();
        if (output == nullptr) return kBufferFailed;
        audio::BufferDesc desc;
        desc.flags = audio::kBufferLocSoftware | controlFlags_ | audio::kBufferCtrlPositionNotify |
                     audio::kBufferGetCurrentPosition2 | focusFlags_;
        desc.bufferBytes = bufferSize_;
        desc.format = ToOutputFormat(format_);
        std::unique_ptr<audio::Buffer> buffer;
        if (output->CreateBuffer(desc, buffer) != audio::Result::Ok || !buffer) return kBufferFailed;
        voices_[0].buffer = std::move(buffer);
    }
    endReached_ = false;
    writePosition_ = 0;
    carry_ = 0;
    lastCursor_ = 0;
    return 0;
}

void TStreamSound::Close() {
    if (!IsOpen()) {
        JoinWorker();
        return;
    }
    if (running_) StopWithFade();
    EndWorker();
    SourceClose();
    format_ = TWaveFormat{};
    played_ = 0;
    queued_ = 0;
    staging_.clear();
    staging_.shrink_to_fit();
    TStaticSound::Close();
}

// ---- playing ----

int32_t TStreamSound::Play(bool loop, int32_t /*voice*/) {
    if (!HasOutput() || !IsOpen()) return -1;
    if (running_) StopWithFade();
    JoinWorker();

    streamLoop_ = loop;
    {
        TSoundDeviceLock lock;
        StreamBuffer()->Stop();
        StreamBuffer()->SetCurrentPosition(0);
    }
    // A failed priming is no failure: the buffer plays what it holds, and a source that cannot be
    // read ends the sound at the first refill.
    Seek(GetPosition() / format_.blockAlign);

    if (!StartThread()) return -1;
    // The ring buffer always plays looped; the stream's own loop flag is kept apart from it.
    const int32_t played = TStaticSound::Play(true, 0);
    loop_ = streamLoop_;
    voices_[0].loop = streamLoop_;
    if (played < 0) {
        // The worker waits for notifications that will never come: wake it to end.
        stopEvent_.Set();
        JoinWorker();
        return -1;
    }
    return 0;
}

bool TStreamSound::Stop(int32_t /*voice*/) {
    if (!HasOutput() || !IsOpen()) return false;
    voices_[0].paused = false;
    if (!running_) {
        JoinWorker();
        return false;
    }
    {
        TSoundDeviceLock lock;
        // Stopped first, so that the position measured is the one where it stands.
        StreamBuffer()->Stop();
        UpdatePlayed();
    }
    // The stop notification ends the worker; it is joined without the sound lock held.
    stopEvent_.Set();
    JoinWorker();
    TSoundDeviceLock lock;
    StreamBuffer()->SetCurrentPosition(0);
    lastCursor_ = 0;
    return true;
}

bool TStreamSound::StopWithFade(int32_t /*voice*/) {
    if (!HasOutput() || !IsOpen()) return false;
    voices_[0].paused = false;
    if (running_) {
        audio::Buffer* buffer = StreamBuffer();
        // The level heard now: SetVolume while playing changes the buffer but not the voice record.
        int32_t level = voices_[0].volume;
        {
            TSoundDeviceLock lock;
            buffer->GetVolume(level);
        }
        const int32_t perMs = (level - audio::kVolumeMin) / static_cast<int32_t>(kStreamFadeMs);
        const uint32_t start = platform::TimeGetTime();
        // The lock is left between the steps, so that refills and other sounds are not held up.
        for (;;) {
            const uint32_t elapsed = platform::TimeGetTime() - start;
            if (elapsed >= kStreamFadeMs) break;
            {
                TSoundDeviceLock lock;
                buffer->SetVolume(std::clamp(level - perMs * static_cast<int32_t>(elapsed), audio::kVolumeMin,
                                             audio::kVolumeMax));
            }
            platform::Sleep(1);
        }
        {
            TSoundDeviceLock lock;
            buffer->SetVolume(audio::kVolumeMin);
            buffer->Stop();
        }
        TStaticSound::SetVolume(level, 0);
        stopEvent_.Set();
    }
    JoinWorker();
    TSoundDeviceLock lock;
    StreamBuffer()->SetCurrentPosition(0);
    played_ = 0;
    lastCursor_ = 0;
    return true;
}

int32_t TStreamSound::Seek(uint32_t samples) {
    const bool positioned = SourceSeek(samples);
    played_ = uint64_t{samples} * format_.blockAlign;
    queued_ = played_;
    endReached_ = false;
    writePosition_ = 0;
    carry_ = 0;
    lastCursor_ = 0;
    // A source that cannot be positioned is treated as ended: the buffer gets silence and the sound
    // stops at the first refill instead of playing stale data.
    if (!positioned) endReached_ = true;
    return FillAll();
}

int32_t TStreamSound::FillAll() {
    audio::Buffer* buffer = StreamBuffer();
    if (buffer == nullptr) return 1;
    audio::LockedRegions regions;
    {
        TSoundDeviceLock lock;
        if (buffer->Lock(0, bufferSize_, regions, audio::kLockEntireBuffer) != audio::Result::Ok) return 1;
    }
    // Decoded straight into the ring, outside the lock: the buffer is stopped (Play stops it first,
    // and a lost buffer is not playing), so the mixer does not read it and only this thread writes.
    const uint32_t written = endReached_ ? 0 : ReadInto(regions.first, regions.firstBytes);
    WriteSilence(regions.first + written, regions.firstBytes - written);
    {
        TSoundDeviceLock lock;
        buffer->Unlock(regions);
    }
    // The whole buffer was written (data, then silence after an end).
    writePosition_ = 0;
    carry_ = 0;
    return 0;
}

int32_t TStreamSound::Restore() {
    audio::Buffer* buffer = StreamBuffer();
    if (buffer == nullptr || format_.blockAlign == 0) return 0;
    TSoundDeviceLock lock;
    if (buffer->Restore() != audio::Result::Ok) return 0;
    return Seek(GetPosition() / format_.blockAlign) == 0 ? 1 : 0;
}

uint32_t TStreamSound::ReadInto(uint8_t* destination, uint32_t bytes) {
    uint32_t done = 0;
    uint32_t count = 0;
    bool failed = SourceRead(destination, bytes, count) != kReadOk;
    done = std::min(count, bytes);
    while (!failed && done < bytes) {
        if (!streamLoop_) break;
        if (!SourceSeek(loopStartSamples_)) {
            failed = true;
            break;
        }
        count = 0;
        failed = SourceRead(destination + done, bytes - done, count) != kReadOk;
        count = std::min(count, bytes - done);
        done += count;
        // A loop that yields nothing would leave stale data cycling in the ring: it ends the sound.
        if (count == 0) failed = true;
    }
    if (done < bytes) endReached_ = true;
    queued_ += done;
    return done;
}

void TStreamSound::WriteSilence(uint8_t* destination, uint32_t bytes) const {
    if (bytes == 0) return;
    std::memset(destination, format_.bitsPerSample == 8 ? 0x80 : 0x00, bytes);
}

void TStreamSound::UpdatePlayed() {
    audio::Buffer* buffer = StreamBuffer();
    uint32_t cursor = 0;
    if (buffer == nullptr || buffer->GetCurrentPosition(&cursor, nullptr) != audio::Result::Ok) return;
    played_ += cursor >= lastCursor_ ? cursor - lastCursor_ : bufferSize_ + cursor - lastCursor_;
    lastCursor_ = cursor;
}

// ---- the worker ----

bool TStreamSound::StartThread() {
    refillEvent_.Reset();
    stopEvent_.Reset();
    std::array<audio::NotifyPosition, kBlocks + 1> positions;
    for (uint32_t i = 1; i < kBlocks; ++i) positions[i - 1] = {i * blockSize_, &refillEvent_};
    positions[kBlocks - 1] = {bufferSize_ - 1, &refillEvent_};
    positions[kBlocks] = {audio::kOffsetStop, &stopEvent_};
    {
        TSoundDeviceLock lock;
        if (StreamBuffer()->SetNotificationPositions(positions) != audio::Result::Ok) return false;
    }
    {
        std::lock_guard guard(idleMutex_);
        waiting_ = false;
        eventsSeen_ = EventsSet();
    }
    running_ = true;
    try {
        worker_ = std::thread(&TStreamSound::ThreadMain, this);
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

void TStreamSound::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

void TStreamSound::EndWorker() {
    if (running_) {
        {
            TSoundDeviceLock lock;
            if (StreamBuffer() != nullptr) StreamBuffer()->Stop();
        }
        stopEvent_.Set();
    }
    JoinWorker();
}

uint32_t TStreamSound::EventsSet() const {
    const audio::Buffer* buffer = StreamBuffer();
    if (buffer == nullptr) return 0;
    const audio::BufferState state = buffer->State();
    return state.notificationsSet + state.stopsSet;
}

void TStreamSound::ThreadMain() {
    for (;;) {
        {
            std::lock_guard guard(idleMutex_);
            waiting_ = true;
        }
        const int which = platform::WaitAny({&refillEvent_, &stopEvent_});
        {
            const uint32_t seen = EventsSet();
            std::lock_guard guard(idleMutex_);
            waiting_ = false;
            eventsSeen_ = seen;
        }
        if (which != 0) break;  // the stop notification, or a failed wait
        if (!Refill()) break;
    }
    running_ = false;
}

bool TStreamSound::Refill() {
    audio::Buffer* buffer = StreamBuffer();
    // A shortfall is carried into the next refill, but never beyond what the ring can take.
    const uint32_t want = std::min(carry_ + blockSize_, bufferSize_);
    {
        TSoundDeviceLock lock;
        UpdatePlayed();
    }
    audio::LockedRegions regions;
    if (!endReached_) {
        {
            TSoundDeviceLock lock;
            if (buffer->Lock(writePosition_, want, regions) != audio::Result::Ok) {
                // Nothing can be written any more: stop rather than cycle stale data.
                buffer->Stop();
                return false;
            }
        }
        // The ring plays on while the source is read, and the mixer may lap this worker: the block is
        // read aside and handed over whole.
        if (staging_.size() < regions.firstBytes) staging_.resize(regions.firstBytes);
        const uint32_t got = ReadInto(staging_.data(), regions.firstBytes);
        WriteSilence(staging_.data() + got, regions.firstBytes - got);
        const audio::LockedRegions first{regions.first, regions.firstBytes, nullptr, 0};
        TSoundDeviceLock lock;
        WriteWhereTheMixerReads([&] { std::memcpy(first.first, staging_.data(), first.firstBytes); });
        buffer->Unlock(first);
        writePosition_ = (writePosition_ + regions.firstBytes) % bufferSize_;
        carry_ = want - regions.firstBytes;
    } else {
        TSoundDeviceLock lock;
        if (buffer->Lock(writePosition_, want, regions) == audio::Result::Ok) {
            WriteWhereTheMixerReads([&] { WriteSilence(regions.first, regions.firstBytes); });
            buffer->Unlock(audio::LockedRegions{regions.first, regions.firstBytes, nullptr, 0});
            writePosition_ = (writePosition_ + regions.firstBytes) % bufferSize_;
        }
        carry_ = 0;
    }
    if (endReached_) {
        TSoundDeviceLock lock;
        // Once everything that was written has played, the sound stops; its stop notification ends
        // this worker, and the next Play starts at the beginning.
        if (played_ >= queued_) {
            played_ = 0;
            buffer->Stop();
        }
    }
    return true;
}

void TStreamSound::WaitForWorkerIdle() const {
    for (;;) {
        if (!running_) return;
        const uint32_t set = EventsSet();
        {
            std::lock_guard guard(idleMutex_);
            if (waiting_ && eventsSeen_ == set) return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// ---- RIFF/WAVE ----

TAcmStreamSound::TAcmStreamSound() = default;

TAcmStreamSound::~TAcmStreamSound() {
    Close();
}

bool TAcmStreamSound::OpenConverter() {
    converter_.Close();
    converter_.SetReader(reader_.get());
    converter_.SetDestinationFormat(format_);
    converter_.SetDestinationBufferSize(TAcmConverter::DefaultDestinationBufferSize(format_));
    return converter_.Open(0);
}

int32_t TAcmStreamSound::SourceOpen(std::u16string_view name) {
    reader_ = std::make_unique<TWaveReader>();
    if (!reader_->OpenFile(name) || reader_->GetFormat() == nullptr || reader_->GetFrames() < 0) {
        reader_.reset();
        return kReaderFailed;
    }
    TSoundDevice* device = TSoundDevice::Get();
    if (device == nullptr) return kSourceFailed;
    const audio::WaveFormat& primary = device->GetPrimaryFormat();
    format_ = TWaveFormat::Pcm(primary.samplesPerSec, primary.bitsPerSample, primary.channels);
    if (!OpenConverter()) {
        converter_.Close();
        reader_.reset();
        return kSourceFailed;
    }
    // The length in output frames: the source's frames at the output rate.
    const TWaveFormat& source = *reader_->GetFormat();
    const uint64_t frames = source.samplesPerSec == 0
                                ? 0
                                : uint64_t{static_cast<uint32_t>(reader_->GetFrames())} *
                                      format_.samplesPerSec / source.samplesPerSec;
    length_ = Saturate32(frames * format_.blockAlign);
    lengthMs_ = Saturate32(uint64_t{length_} * 1000 / format_.avgBytesPerSec);
    return 0;
}

bool TAcmStreamSound::SourceSeek(uint32_t samples) {
    if (!reader_ || !reader_->SeekData(0) || !OpenConverter()) return false;
    // The converter keeps no frame index of its own: the frames before the target are converted and
    // dropped, which also puts the interpolation in the same state as a continuous read.
    uint64_t skip = uint64_t{samples} * format_.blockAlign;
    while (skip > 0) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(skip, 1u << 20));
        const uint32_t got = converter_.Convert(nullptr, piece);
        skip -= got;
        if (got < piece) return false;
    }
    return true;
}

int32_t TAcmStreamSound::SourceRead(uint8_t* buffer, uint32_t bytes, uint32_t& count) {
    count = 0;
    if (!reader_ || !converter_.IsOpen()) return kReadFailed;
    count = converter_.Convert(buffer, bytes);
    // Short before the reader has delivered all of its data: the file could not be read.
    if (count < bytes && reader_->GetPosition() < reader_->GetDataSize()) return kReadFailed;
    return kReadOk;
}

void TAcmStreamSound::SourceClose() {
    converter_.Close();
    reader_.reset();
}

// ---- Ogg Vorbis ----

struct TOggStreamSound::Vorbis {
    OggVorbis_File file{};
};

namespace {

size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    const size_t wanted = std::min<size_t>(size * count, std::numeric_limits<uint32_t>::max() / size * size);
    return static_cast<TStream*>(source)->Read(buffer, static_cast<uint32_t>(wanted)) / size;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
    if (offset < INT32_MIN || offset > INT32_MAX) return -1;
    const int origin = whence == SEEK_SET ? kSeekBegin : whence == SEEK_CUR ? kSeekCurrent : kSeekEnd;
    return static_cast<TStream*>(source)->Seek(static_cast<int32_t>(offset), origin) ? 0 : -1;
}

long OggTell(void* source) {
    return static_cast<long>(static_cast<TStream*>(source)->Tell());
}

}  // namespace

TOggStreamSound::TOggStreamSound() = default;

TOggStreamSound::~TOggStreamSound() {
    Close();
}

int32_t TOggStreamSound::SourceOpen(std::u16string_view name) {
    SourceClose();
    file_ = std::make_unique<TFileStream>();
    if (!file_->Open(name, TFileStream::kModeRead | TFileStream::kModeOpenExisting)) {
        file_.reset();
        return kSourceFailed;
    }
    vorbis_ = std::make_unique<Vorbis>();
    const ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
    if (ov_open_callbacks(file_.get(), &vorbis_->file, nullptr, 0, callbacks) != 0) {
        // A failed open leaves nothing to clear.
        vorbis_.reset();
        file_.reset();
        return kSourceFailed;
    }
    const vorbis_info* info = ov_info(&vorbis_->file, 0);
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0 ||
        info->rate > static_cast<long>(TWaveFormat::kMaximumRate)) {
        SourceClose();
        return kSourceFailed;
    }
    format_ = TWaveFormat::Pcm(static_cast<uint32_t>(info->rate), 16, static_cast<uint16_t>(info->channels));
    const ogg_int64_t frames = ov_pcm_total(&vorbis_->file, 0);
    length_ = frames > 0 ? Saturate32(static_cast<uint64_t>(frames) * format_.blockAlign) : 0;
    const double seconds = ov_time_total(&vorbis_->file, 0);
    lengthMs_ = seconds > 0 ? Saturate32(static_cast<uint64_t>(seconds * 1000)) : 0;
    return 0;
}

bool TOggStreamSound::SourceSeek(uint32_t samples) {
    if (!vorbis_) return false;
    return ov_pcm_seek(&vorbis_->file, samples) == 0;
}

int32_t TOggStreamSound::SourceRead(uint8_t* buffer, uint32_t bytes, uint32_t& count) {
    count = 0;
    if (!vorbis_) return kReadFailed;
    while (count < bytes) {
        int link = 0;
        const int piece = static_cast<int>(std::min<uint32_t>(bytes - count, 1u << 20));
        const long got =
            ov_read(&vorbis_->file, reinterpret_cast<char*>(buffer + count), piece, 0, 2, 1, &link);
        if (got == OV_HOLE) continue;
        if (got < 0) return kReadFailed;
        // Only the first logical stream plays: a chained one may have another format.
        if (got == 0 || link != 0) break;
        count += static_cast<uint32_t>(got);
    }
    return kReadOk;
}

void TOggStreamSound::SourceClose() {
    if (vorbis_) ov_clear(&vorbis_->file);
    vorbis_.reset();
    file_.reset();
}

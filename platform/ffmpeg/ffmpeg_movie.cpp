// MovieStream on FFmpeg: libavformat demuxes a plain host file read through our own I/O context,
// libavcodec decodes on a worker thread, libswscale turns pictures into xRGB and libswresample
// turns sound into the mixer's 44100 Hz 16-bit stereo. The worker keeps a few pictures and the
// sound ahead of the clock; the caller's thread moves the clock, takes pictures and feeds the
// sound into a looping one-second buffer of the sound output.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_mixer.h"
#include "platform/ffmpeg/ffmpeg_handles.h"
#include "platform/ffmpeg/ffmpeg_library.h"
#include "platform/movie/movie.h"
#include "platform/time/clock.h"

namespace platform {
namespace {

using ffmpeg::Av;

constexpr int64_t kUnitsPerSecond = 10000000;  // stream time counts 100-ns units
constexpr AVRational kUnitBase{1, 10000000};
constexpr size_t kQueuedPictures = 4;
// Files place sound some way after the pictures of the same time, so the decoder reads on, up to
// this many pictures, until the sound has caught up with them.
constexpr size_t kMaxQueuedPictures = 24;
constexpr int32_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = 64ll * 1024 * 1024;
constexpr uint32_t kBytesPerFrame = 4;                             // 16-bit stereo
constexpr uint32_t kRingBytes = audio::kMixRate * kBytesPerFrame;  // one second
// How far ahead of the play cursor sound is written; the rest of the ring stays silent, so a
// caller that stalls hears silence rather than old sound.
constexpr uint32_t kLeadBytes = kRingBytes / 2;
constexpr int64_t kLeadTime = kUnitsPerSecond / 2;
// Sound further than this from where the clock wants it is cut or padded with silence.
constexpr int64_t kSyncTolerance = kUnitsPerSecond * 6 / 100;
// Decoded sound kept while the output does not take it (a stopped or stalled mixer).
constexpr size_t kMaxQueuedSoundFrames = audio::kMixRate * 4;
constexpr auto kSynchronousWait = std::chrono::seconds(5);
constexpr int kIoBufferBytes = 32 * 1024;

struct FormatCloser {
    void operator()(AVFormatContext* context) const { Av().avformat_close_input(&context); }
};
struct ScaleFreer {
    void operator()(SwsContext* context) const { Av().sws_freeContext(context); }
};
struct ResampleFreer {
    void operator()(SwrContext* context) const { Av().swr_free(&context); }
};
struct IoFreer {
    void operator()(AVIOContext* io) const {
        Av().av_freep(&io->buffer);
        Av().avio_context_free(&io);
    }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The decoder thread gives up with this; the stream then reports its end.
struct DecoderFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- our own I/O: the movie's file and nothing else ----
struct HostFile {
    std::unique_ptr<std::FILE, FileCloser> file;
    int64_t size = 0;
};

int ReadHostFile(void* opaque, uint8_t* buffer, int size) {
    auto* host = static_cast<HostFile*>(opaque);
    const size_t read = std::fread(buffer, 1, static_cast<size_t>(size), host->file.get());
    if (read == 0) return std::ferror(host->file.get()) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(read);
}

int64_t SeekHostFile(void* opaque, int64_t offset, int whence) {
    auto* host = static_cast<HostFile*>(opaque);
    if (whence & AVSEEK_SIZE) return host->size;
    whence &= ~AVSEEK_FORCE;
    if (fseeko(host->file.get(), offset, whence) != 0) return AVERROR(errno);
    return ftello(host->file.get());
}

// A movie may not reach for other files or URLs (playlists, references, protocols).
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

void SilenceLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { Av().av_log_set_level(AV_LOG_QUIET); });
}

int64_t ToUnits(int64_t timestamp, AVRational base) {
    return Av().av_rescale_q(timestamp, base, kUnitBase);
}

// A decoded picture or piece of sound with its stream time.
struct Picture {
    int64_t time = 0;
    std::vector<uint32_t> pixels;
};
struct SoundChunk {
    int64_t time = 0;
    std::vector<int16_t> samples;  // interleaved left/right
    size_t consumedFrames = 0;
    size_t Frames() const { return samples.size() / 2; }
    int64_t FrontTime() const {
        return time + static_cast<int64_t>(consumedFrames) * kUnitsPerSecond / audio::kMixRate;
    }
};

class FfmpegMovie final : public MovieStream {
  public:
    FfmpegMovie() = default;
    ~FfmpegMovie() override;

    // Opens everything and starts the worker; false with `error` set on failure.
    bool Open(const std::string& hostPath, audio::Device* output, std::string& error);

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    bool HasAudio() const override { return buffer_ != nullptr; }
    void Run() override;
    void Stop() override;
    bool IsRunning() const override { return running_; }
    int64_t GetTime() const override;
    void Seek(int64_t time) override;
    MovieFrameResult TakeFrame() override;
    MovieFrameResult TakePicture();
    const uint32_t* Pixels() const override { return hasPicture_ ? current_.data() : nullptr; }
    bool GetVolume(int32_t& hundredthsOfDb) const override;
    bool SetVolume(int32_t hundredthsOfDb) override;

  private:
    bool OpenVideo(std::string& error);
    void OpenAudio(audio::Device* output);
    // Worker side.
    void Work();
    void Decode();
    void ReadUntilEnd(AVPacket& packet, AVFrame& frame);
    void SeekInput(int64_t target);
    void DecodePacket(AVCodecContext& codec, const AVPacket* packet, AVFrame& frame, bool video);
    void EmitPicture(AVFrame& frame);
    void EmitSound(AVFrame& frame);
    int64_t StreamTime(int64_t timestamp, AVRational base) const;
    // Caller side.
    // Whether the worker should read more (under the lock).
    bool WantsInput() const;
    void PumpSound();
    void ClearRing();
    void TakeQueuedSound(uint32_t spaceBytes, int64_t target, std::vector<int16_t>& out);
    void WriteRing(uint32_t offset, const int16_t* samples, uint32_t bytes);

    // Demuxing and decoding (worker only once it runs).
    HostFile host_;
    std::unique_ptr<AVIOContext, IoFreer> io_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    ffmpeg::Codec video_;
    ffmpeg::Codec sound_;
    std::unique_ptr<SwsContext, ScaleFreer> scaler_;
    std::unique_ptr<SwrContext, ResampleFreer> resampler_;
    int videoIndex_ = -1;
    int soundIndex_ = -1;
    int64_t startTime_ = 0;  // the container's first time, in stream units
    int64_t frameDuration_ = kUnitsPerSecond / 25;
    int64_t nextPictureTime_ = 0;
    int64_t nextSoundTime_ = 0;
    int64_t discardBefore_ = 0;
    int32_t picturesDecoded_ = 0;
    int32_t failAfter_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;

    // Shared between the worker and the caller.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Picture> pictures_;
    std::deque<SoundChunk> sound_queue_;
    size_t queuedSoundFrames_ = 0;
    bool quit_ = false;
    bool seekPending_ = false;
    int64_t seekTarget_ = 0;
    bool inputEnded_ = false;
    bool failed_ = false;
    int64_t pictureEnd_ = 0;
    int64_t soundEnd_ = 0;
    std::thread worker_;

    // Caller side: clock, current picture, sound output.
    bool running_ = false;
    int64_t clockBase_ = 0;
    uint32_t runTick_ = 0;
    std::vector<uint32_t> current_;
    bool hasPicture_ = false;
    std::unique_ptr<audio::Buffer> buffer_;
    audio::Device* output_ = nullptr;  // whose mixer reads buffer_ while it plays
    uint32_t ringCursor_ = 0;
    uint32_t aheadBytes_ = 0;
};

FfmpegMovie::~FfmpegMovie() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
    // The demuxer goes before the I/O context it reads through.
    format_.reset();
    io_.reset();
}

bool FfmpegMovie::Open(const std::string& hostPath, audio::Device* output, std::string& error) {
    if (!ffmpeg::Load()) {
        error = "FFmpeg's libraries cannot be loaded";
        return false;
    }
    SilenceLibraries();
    host_.file.reset(std::fopen(hostPath.c_str(), "rb"));
    struct stat info {};
    if (!host_.file || fstat(fileno(host_.file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read the file";
        return false;
    }
    host_.size = info.st_size;

    auto* ioBuffer = static_cast<uint8_t*>(Av().av_malloc(kIoBufferBytes));
    if (!ioBuffer) {
        error = "out of memory";
        return false;
    }
    io_.reset(
        Av().avio_alloc_context(ioBuffer, kIoBufferBytes, 0, &host_, ReadHostFile, nullptr, SeekHostFile));
    if (!io_) {
        Av().av_free(ioBuffer);
        error = "out of memory";
        return false;
    }
    AVFormatContext* format = Av().avformat_alloc_context();
    if (!format) {
        error = "out of memory";
        return false;
    }
    format->pb = io_.get();
    format->io_open = RefuseNestedOpen;
    // On failure avformat_open_input frees the context itself.
    if (Av().avformat_open_input(&format, "", nullptr, nullptr) < 0) {
        error = "not a movie";
        return false;
    }
    format_.reset(format);
    if (Av().avformat_find_stream_info(format_.get(), nullptr) < 0) {
        error = "no stream information";
        return false;
    }
    if (!OpenVideo(error)) return false;
    OpenAudio(output);
    failAfter_ = MovieDecoderFailureAfter();
    worker_ = std::thread([this] { Work(); });
    return true;
}

bool FfmpegMovie::OpenVideo(std::string& error) {
    const AVCodec* decoder = nullptr;
    videoIndex_ = Av().av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (videoIndex_ < 0 || !decoder) {
        error = "no decodable video";
        return false;
    }
    const AVStream* stream = format_->streams[videoIndex_];
    video_.reset(Av().avcodec_alloc_context3(decoder));
    if (!video_ || Av().avcodec_parameters_to_context(video_.get(), stream->codecpar) < 0 ||
        Av().avcodec_open2(video_.get(), decoder, nullptr) < 0) {
        error = "the video decoder cannot be opened";
        return false;
    }
    // The first picture is the movie's time 0; the sound keeps its offset to it.
    if (stream->start_time != AV_NOPTS_VALUE) {
        startTime_ = ToUnits(stream->start_time, stream->time_base);
    } else if (format_->start_time != AV_NOPTS_VALUE) {
        startTime_ = ToUnits(format_->start_time, AV_TIME_BASE_Q);
    }
    width_ = video_->width;
    height_ = video_->height;
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxSide || height_ > kMaxSide ||
        static_cast<int64_t>(width_) * height_ > kMaxPixels) {
        error = "unusable picture size";
        return false;
    }
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frameDuration_ = std::max<int64_t>(1, Av().av_rescale(kUnitsPerSecond, rate.den, rate.num));
    return true;
}

// Without an output, or when the sound cannot be decoded, the movie plays silently.
void FfmpegMovie::OpenAudio(audio::Device* output) {
    if (!output) return;
    const AVCodec* decoder = nullptr;
    const int index =
        Av().av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex_, &decoder, 0);
    if (index < 0 || !decoder) return;
    ffmpeg::Codec codec(Av().avcodec_alloc_context3(decoder));
    if (!codec || Av().avcodec_parameters_to_context(codec.get(), format_->streams[index]->codecpar) < 0 ||
        Av().avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* resampler = nullptr;
    if (Av().swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, audio::kMixRate, &codec->ch_layout,
                                 codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0)
        return;
    std::unique_ptr<SwrContext, ResampleFreer> owned(resampler);
    if (Av().swr_init(owned.get()) < 0) return;

    audio::BufferDesc desc;
    desc.flags = audio::kBufferCtrlVolume | audio::kBufferGetCurrentPosition2 | audio::kBufferGlobalFocus;
    desc.bufferBytes = kRingBytes;
    desc.format = audio::MakePcmFormat(audio::kMixRate, 16, 2);
    std::unique_ptr<audio::Buffer> buffer;
    if (output->CreateBuffer(desc, buffer) != audio::Result::Ok || !buffer) return;
    soundIndex_ = index;
    sound_ = std::move(codec);
    resampler_ = std::move(owned);
    buffer_ = std::move(buffer);
    output_ = output;
}

// ---------------------------------------------------------------------------------------------
// The worker

void FfmpegMovie::Work() {
    try {
        Decode();
    } catch (...) {
        // A decoder that fails ends the movie rather than leaving it waiting.
        std::lock_guard lock(mutex_);
        failed_ = true;
    }
    changed_.notify_all();
}

void FfmpegMovie::Decode() {
    ffmpeg::Packet packet(Av().av_packet_alloc());
    ffmpeg::Frame frame(Av().av_frame_alloc());
    if (!packet || !frame) throw DecoderFailure("out of memory");
    ReadUntilEnd(*packet, *frame);
}

void FfmpegMovie::ReadUntilEnd(AVPacket& packet, AVFrame& frame) {
    for (;;) {
        int64_t seekTo = -1;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return quit_ || seekPending_ || (!inputEnded_ && WantsInput()); });
            if (quit_) return;
            if (seekPending_) {
                seekTo = seekTarget_;
                seekPending_ = false;
            }
        }
        if (seekTo >= 0) {
            SeekInput(seekTo);
            continue;
        }
        const int read = Av().av_read_frame(format_.get(), &packet);
        if (read < 0) {
            if (read != AVERROR_EOF && !Av().avio_feof(format_->pb)) throw DecoderFailure("read error");
            DecodePacket(*video_, nullptr, frame, true);
            if (sound_) DecodePacket(*sound_, nullptr, frame, false);
            std::lock_guard lock(mutex_);
            if (!seekPending_) inputEnded_ = true;
            changed_.notify_all();
            continue;
        }
        if (packet.stream_index == videoIndex_) {
            DecodePacket(*video_, &packet, frame, true);
        } else if (sound_ && packet.stream_index == soundIndex_) {
            DecodePacket(*sound_, &packet, frame, false);
        }
        Av().av_packet_unref(&packet);
    }
}

void FfmpegMovie::SeekInput(int64_t target) {
    const int64_t position = Av().av_rescale_q(target + startTime_, kUnitBase, AV_TIME_BASE_Q);
    int result = Av().avformat_seek_file(format_.get(), -1, std::numeric_limits<int64_t>::min(), position,
                                         position, 0);
    if (result < 0) result = Av().av_seek_frame(format_.get(), -1, position, AVSEEK_FLAG_BACKWARD);
    // Back to the very start works on any seekable file, whatever its time stamps.
    if (result < 0 && target == 0) result = Av().av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE);
    if (result < 0) throw DecoderFailure("cannot seek");
    Av().avcodec_flush_buffers(video_.get());
    if (sound_) Av().avcodec_flush_buffers(sound_.get());
    nextPictureTime_ = target;
    nextSoundTime_ = target;
    discardBefore_ = target;
}

bool FfmpegMovie::WantsInput() const {
    if (pictures_.size() < kQueuedPictures) return true;
    return sound_ && pictures_.size() < kMaxQueuedPictures && soundEnd_ < pictureEnd_ + kLeadTime;
}

// Sends one packet (null: the end) and takes every frame it gives. A damaged packet is skipped:
// decoders hide such losses, and one bad packet should not end the movie.
void FfmpegMovie::DecodePacket(AVCodecContext& codec, const AVPacket* packet, AVFrame& frame, bool video) {
    const int sent = Av().avcodec_send_packet(&codec, packet);
    if (sent == AVERROR(ENOMEM)) throw DecoderFailure("out of memory");
    for (;;) {
        const int received = Av().avcodec_receive_frame(&codec, &frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        if (received == AVERROR(ENOMEM)) throw DecoderFailure("out of memory");
        if (received < 0) return;
        if (video) {
            EmitPicture(frame);
        } else {
            EmitSound(frame);
        }
        Av().av_frame_unref(&frame);
    }
}

int64_t FfmpegMovie::StreamTime(int64_t timestamp, AVRational base) const {
    return ToUnits(timestamp, base) - startTime_;
}

void FfmpegMovie::EmitPicture(AVFrame& frame) {
    if (failAfter_ >= 0 && picturesDecoded_ >= failAfter_) throw DecoderFailure("failure switched on");
    ++picturesDecoded_;
    const AVStream* stream = format_->streams[videoIndex_];
    // A picture that carries its own time keeps it; the others follow the previous picture by one
    // frame. (Several small pictures may share one packet and so one time stamp, and FFmpeg's guess
    // for the rest can put two pictures on one time or skip one.)
    int64_t time = nextPictureTime_;
    if (frame.pts != AV_NOPTS_VALUE) time = StreamTime(frame.pts, stream->time_base);
    time = std::max<int64_t>(0, time);
    nextPictureTime_ = time + frameDuration_;
    if (time + frameDuration_ <= discardBefore_) return;

    scaler_.reset(Av().sws_getCachedContext(scaler_.release(), frame.width, frame.height,
                                            static_cast<AVPixelFormat>(frame.format), width_, height_,
                                            AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) throw DecoderFailure("no picture converter");
    Picture picture;
    picture.time = time;
    picture.pixels.resize(static_cast<size_t>(width_) * height_);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.pixels.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {width_ * 4, 0, 0, 0};
    if (Av().sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
        return;

    std::lock_guard lock(mutex_);
    if (seekPending_) return;  // decoded before a seek the caller asked for
    pictureEnd_ = std::max(pictureEnd_, time + frameDuration_);
    pictures_.push_back(std::move(picture));
    changed_.notify_all();
}

void FfmpegMovie::EmitSound(AVFrame& frame) {
    const AVStream* stream = format_->streams[soundIndex_];
    int64_t time = nextSoundTime_;
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE)
        time = StreamTime(frame.best_effort_timestamp, stream->time_base);
    time = std::max<int64_t>(0, time);
    const int capacity = Av().swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (capacity <= 0) return;
    SoundChunk chunk;
    chunk.time = time;
    chunk.samples.resize(static_cast<size_t>(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
    const int frames = Av().swr_convert(resampler_.get(), out, capacity,
                                        const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (frames <= 0) return;
    chunk.samples.resize(static_cast<size_t>(frames) * 2);
    const int64_t end = time + static_cast<int64_t>(frames) * kUnitsPerSecond / audio::kMixRate;
    nextSoundTime_ = end;
    if (end <= discardBefore_) return;

    std::lock_guard lock(mutex_);
    if (seekPending_) return;
    soundEnd_ = std::max(soundEnd_, end);
    queuedSoundFrames_ += chunk.Frames();
    sound_queue_.push_back(std::move(chunk));
    // Nobody takes the sound (the output stalls): the oldest goes, it would be late anyway.
    while (queuedSoundFrames_ > kMaxQueuedSoundFrames && !sound_queue_.empty()) {
        queuedSoundFrames_ -= sound_queue_.front().Frames() - sound_queue_.front().consumedFrames;
        sound_queue_.pop_front();
    }
}

// ---------------------------------------------------------------------------------------------
// The caller's side

int64_t FfmpegMovie::GetTime() const {
    if (!running_) return clockBase_;
    const uint32_t elapsed = TimeGetTime() - runTick_;
    return clockBase_ + static_cast<int64_t>(elapsed) * (kUnitsPerSecond / 1000);
}

void FfmpegMovie::Run() {
    if (running_) return;
    runTick_ = TimeGetTime();
    running_ = true;
    if (buffer_) buffer_->Play(true);
}

void FfmpegMovie::Stop() {
    if (!running_) return;
    clockBase_ = GetTime();
    running_ = false;
    if (buffer_) buffer_->Stop();
}

void FfmpegMovie::Seek(int64_t time) {
    time = std::max<int64_t>(0, time);
    // Standing there already (a pause and a resume): the queued pictures and sound still fit.
    if (time == GetTime()) return;
    clockBase_ = time;
    runTick_ = TimeGetTime();
    {
        std::lock_guard lock(mutex_);
        pictures_.clear();
        sound_queue_.clear();
        queuedSoundFrames_ = 0;
        seekPending_ = true;
        seekTarget_ = time;
        inputEnded_ = false;
        pictureEnd_ = time;
        soundEnd_ = time;
    }
    changed_.notify_all();
    ClearRing();
}

MovieFrameResult FfmpegMovie::TakeFrame() {
    const MovieFrameResult result = TakePicture();
    PumpSound();
    return result;
}

MovieFrameResult FfmpegMovie::TakePicture() {
    std::unique_lock lock(mutex_);
    if (failed_) return MovieFrameResult::End;
    if (!running_) return MovieFrameResult::SameFrame;
    const int64_t now = GetTime();
    const bool synchronous = MovieFramesSynchronous();
    const auto deadline = std::chrono::steady_clock::now() + kSynchronousWait;
    bool taken = false;
    for (;;) {
        while (!pictures_.empty() && pictures_.front().time <= now) {
            current_ = std::move(pictures_.front().pixels);
            pictures_.pop_front();
            taken = true;
        }
        changed_.notify_all();
        if (failed_) return MovieFrameResult::End;
        const bool soundReady = !sound_ || soundEnd_ >= now + kLeadTime;
        // The decoder stops reading once its queue is full, even when the sound lies further on
        // in the file than the pictures: then waiting for the sound would only run into the deadline.
        const bool readingStopped = !WantsInput();
        if (!synchronous || (!pictures_.empty() && (soundReady || readingStopped)) ||
            (inputEnded_ && !seekPending_))
            break;
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) break;
    }
    if (taken) hasPicture_ = true;
    if (inputEnded_ && !seekPending_ && pictures_.empty() && now >= std::max(pictureEnd_, soundEnd_))
        return MovieFrameResult::End;
    return taken ? MovieFrameResult::NewFrame : MovieFrameResult::SameFrame;
}

bool FfmpegMovie::GetVolume(int32_t& hundredthsOfDb) const {
    return buffer_ && buffer_->GetVolume(hundredthsOfDb) == audio::Result::Ok;
}

bool FfmpegMovie::SetVolume(int32_t hundredthsOfDb) {
    return buffer_ && buffer_->SetVolume(hundredthsOfDb) == audio::Result::Ok;
}

void FfmpegMovie::WriteRing(uint32_t offset, const int16_t* samples, uint32_t bytes) {
    if (bytes == 0) return;
    audio::LockedRegions regions;
    if (buffer_->Lock(offset % kRingBytes, bytes, regions) != audio::Result::Ok) return;
    const auto* from = reinterpret_cast<const uint8_t*>(samples);
    {
        // The ring plays on while it is written: the mixer reads a buffer's bytes only under its own
        // lock, so the bytes change between two of its reads, never during one.
        std::lock_guard mixing(output_->GetMixer().Lock());
        if (samples) {
            std::memcpy(regions.first, from, regions.firstBytes);
            if (regions.second) std::memcpy(regions.second, from + regions.firstBytes, regions.secondBytes);
        } else {
            std::memset(regions.first, 0, regions.firstBytes);
            if (regions.second) std::memset(regions.second, 0, regions.secondBytes);
        }
    }
    buffer_->Unlock(regions);
}

void FfmpegMovie::ClearRing() {
    if (!buffer_) return;
    audio::LockedRegions regions;
    if (buffer_->Lock(0, kRingBytes, regions, audio::kLockEntireBuffer) == audio::Result::Ok) {
        {
            std::lock_guard mixing(output_->GetMixer().Lock());
            std::memset(regions.first, 0, regions.firstBytes);
        }
        buffer_->Unlock(regions);
    }
    buffer_->GetCurrentPosition(&ringCursor_, nullptr);
    aheadBytes_ = 0;
}

// Moves decoded sound into the ring just ahead of the play cursor, where the clock wants it: late
// sound is cut, early sound waits behind silence. What was played is cleared.
void FfmpegMovie::PumpSound() {
    if (!buffer_) return;
    uint32_t cursor = 0;
    if (buffer_->GetCurrentPosition(&cursor, nullptr) != audio::Result::Ok) return;
    const uint32_t played = (cursor + kRingBytes - ringCursor_) % kRingBytes;
    WriteRing(ringCursor_, nullptr, played);
    ringCursor_ = cursor;
    aheadBytes_ = played >= aheadBytes_ ? 0 : aheadBytes_ - played;
    if (!running_ || aheadBytes_ >= kLeadBytes) return;

    const int64_t target =
        GetTime() + static_cast<int64_t>(aheadBytes_ / kBytesPerFrame) * kUnitsPerSecond / audio::kMixRate;
    std::vector<int16_t> out;
    TakeQueuedSound(kLeadBytes - aheadBytes_, target, out);
    const auto bytes = static_cast<uint32_t>(out.size() * sizeof(int16_t));
    WriteRing(cursor + aheadBytes_, out.data(), bytes);
    aheadBytes_ += bytes;
}

void FfmpegMovie::TakeQueuedSound(uint32_t spaceBytes, int64_t target, std::vector<int16_t>& out) {
    size_t space = spaceBytes / kBytesPerFrame;
    const auto framesOf = [](int64_t units) {
        return static_cast<size_t>(units * audio::kMixRate / kUnitsPerSecond);
    };
    std::lock_guard lock(mutex_);
    while (space > 0 && !sound_queue_.empty()) {
        SoundChunk& chunk = sound_queue_.front();
        const size_t left = chunk.Frames() - chunk.consumedFrames;
        const int64_t front = chunk.FrontTime();
        size_t frames = 0;
        if (front + kSyncTolerance < target) {
            frames = std::min(left, std::max<size_t>(1, framesOf(target - front)));
        } else if (front > target + kSyncTolerance) {
            const size_t silence = std::min(space, std::max<size_t>(1, framesOf(front - target)));
            out.resize(out.size() + silence * 2, 0);
            space -= silence;
            target += static_cast<int64_t>(silence) * kUnitsPerSecond / audio::kMixRate;
            continue;
        } else {
            frames = std::min(left, space);
            const int16_t* from = chunk.samples.data() + chunk.consumedFrames * 2;
            out.insert(out.end(), from, from + frames * 2);
            space -= frames;
            target += static_cast<int64_t>(frames) * kUnitsPerSecond / audio::kMixRate;
        }
        chunk.consumedFrames += frames;
        queuedSoundFrames_ -= frames;
        if (chunk.consumedFrames >= chunk.Frames()) sound_queue_.pop_front();
    }
}

}  // namespace

std::unique_ptr<MovieStream> OpenMovie(const std::string& hostPath, audio::Device* output,
                                       std::string* error) {
    auto movie = std::make_unique<FfmpegMovie>();
    std::string why;
    if (!movie->Open(hostPath, output, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return movie;
}

}  // namespace platform

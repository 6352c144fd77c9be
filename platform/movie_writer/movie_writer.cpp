/*
 * Builds a test movie by running a plan through libavcodec encoders into libavformat's MPEG muxer.
 * WriteClip drives a Writer in a fixed order: open the encoders, create the file, write the
 * header, then the pictures, the tone and the trailer. The streams must exist before the header is
 * written, because the header describes them. Both write loops hand their frames to Encode, which
 * moves finished packets to the muxer. The first failure stores its text in the Writer, and
 * WriteClip passes it on.
 */
#include "platform/movie_writer/movie_writer.h"

#include <cmath>
#include <memory>

#include "platform/ffmpeg/ffmpeg_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace movie_writer {
namespace {

constexpr int kSoundRate = 44100;

// Closes the file before freeing the context, since avformat_free_context does not close pb. pb is
// still null when a step before avio_open failed.
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using ffmpeg::Codec;

// Owns the muxer context, the encoders and one reused packet. The two stream pointers belong to
// the context and are freed with it.
struct Writer {
    std::unique_ptr<AVFormatContext, OutputCloser> output;
    Codec video;
    Codec sound;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    ffmpeg::Packet packet{av_packet_alloc()};
    std::string error;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(const char* what) {
        error = what;
        return false;
    }

    // Sends a frame (null: the end) and writes every packet the encoder gives.
    bool Encode(AVCodecContext& codec, AVStream& stream, const AVFrame* frame) {
        if (avcodec_send_frame(&codec, frame) < 0) return Fail("the encoder refused a frame");
        for (;;) {
            const int received = avcodec_receive_packet(&codec, packet.get());
            // EAGAIN means the encoder wants another frame first, EOF that it is drained after the
            // null frame. Both are the normal end of this loop.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) return Fail("the encoder failed");
            // The encoder counts in its own time base, while the muxer may have replaced the
            // stream's when the header was written. With MPEG's 90 kHz clock, picture 1 at 25 per
            // second becomes 3600.
            av_packet_rescale_ts(packet.get(), codec.time_base, stream.time_base);
            packet->stream_index = stream.index;
            // The muxer takes over the packet's data and leaves the packet blank, so it can be
            // filled again without an unref.
            if (av_interleaved_write_frame(output.get(), packet.get()) < 0)
                return Fail("cannot write a packet");
        }
    }

    bool OpenVideo(const ClipPlan& plan) {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        if (!encoder) return Fail("no MPEG-1 encoder");
        videoStream = avformat_new_stream(output.get(), nullptr);
        video.reset(avcodec_alloc_context3(encoder));
        if (!videoStream || !video) return Fail("out of memory");
        video->width = plan.width;
        video->height = plan.height;
        // One tick per picture, so a picture's index serves as its timestamp. The rate must be one
        // the MPEG-1 encoder accepts, or avcodec_open2 fails.
        video->time_base = AVRational{1, plan.framesPerSecond};
        video->framerate = AVRational{plan.framesPerSecond, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        // Matches the limited-range values that WritePictures computes.
        video->color_range = AVCOL_RANGE_MPEG;
        video->bit_rate = 2000000;
        // Every picture a key picture: each colour stands on its own.
        video->gop_size = 1;
        video->max_b_frames = 0;
        if (avcodec_open2(video.get(), encoder, nullptr) < 0) return Fail("cannot open the MPEG-1 encoder");
        // Copied after opening, because opening the encoder can fill in parameters the muxer
        // needs.
        if (avcodec_parameters_from_context(videoStream->codecpar, video.get()) < 0)
            return Fail("parameters");
        videoStream->time_base = video->time_base;
        return true;
    }

    bool OpenSound() {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!encoder) return Fail("no MP2 encoder");
        soundStream = avformat_new_stream(output.get(), nullptr);
        sound.reset(avcodec_alloc_context3(encoder));
        if (!soundStream || !sound) return Fail("out of memory");
        sound->sample_fmt = AV_SAMPLE_FMT_S16;
        sound->sample_rate = kSoundRate;
        sound->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        sound->bit_rate = 128000;
        // One tick per sample, so WriteTone can use sample numbers as timestamps.
        sound->time_base = AVRational{1, kSoundRate};
        if (avcodec_open2(sound.get(), encoder, nullptr) < 0) return Fail("cannot open the MP2 encoder");
        if (avcodec_parameters_from_context(soundStream->codecpar, sound.get()) < 0)
            return Fail("parameters");
        soundStream->time_base = sound->time_base;
        return true;
    }

    bool WritePictures(const ClipPlan& plan) {
        ffmpeg::Frame frame(av_frame_alloc());
        if (!frame) return Fail("out of memory");
        // Format and size must be set before av_frame_get_buffer, which works out the planes from
        // them.
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = plan.width;
        frame->height = plan.height;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return Fail("out of memory");
        for (size_t i = 0; i < plan.colours.size(); ++i) {
            // The encoder may still hold a reference to the previous picture; this gives the frame
            // a buffer of its own before it is overwritten.
            if (av_frame_make_writable(frame.get()) < 0) return Fail("frame not writable");
            // Red, 0x00FF0000, gives r = 255 and ends as Y 81, U 90, V 240. The 0.5 added before
            // each cast rounds to the nearest value.
            const int r = (plan.colours[i] >> 16) & 0xFF, g = (plan.colours[i] >> 8) & 0xFF,
                      b = plan.colours[i] & 0xFF;
            // BT.601, limited range.
            const auto y = static_cast<uint8_t>(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0 + 0.5);
            const auto u = static_cast<uint8_t>(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0 + 0.5);
            const auto v = static_cast<uint8_t>(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0 + 0.5);
            // Rows are linesize bytes apart, which can exceed the width because of padding.
            for (int row = 0; row < plan.height; ++row)
                std::fill_n(frame->data[0] + row * frame->linesize[0], plan.width, y);
            // Chroma has half the resolution each way, rounded up: 160 x 120 gives 80 x 60, and a
            // width of 5 gives 3.
            for (int row = 0; row < (plan.height + 1) / 2; ++row) {
                std::fill_n(frame->data[1] + row * frame->linesize[1], (plan.width + 1) / 2, u);
                std::fill_n(frame->data[2] + row * frame->linesize[2], (plan.width + 1) / 2, v);
            }
            frame->pts = static_cast<int64_t>(i);
            if (!Encode(*video, *videoStream, frame.get())) return false;
        }
        // The null frame flushes the encoder, which accepts no more pictures afterwards.
        return Encode(*video, *videoStream, nullptr);
    }

    bool WriteTone(const ClipPlan& plan) {
        ffmpeg::Frame frame(av_frame_alloc());
        if (!frame) return Fail("out of memory");
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kSoundRate;
        // The encoder sets frame_size when it opens (1152 samples for MP2), so OpenSound must have
        // succeeded.
        frame->nb_samples = sound->frame_size;
        if (av_channel_layout_copy(&frame->ch_layout, &sound->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            return Fail("out of memory");
        // The sound lasts as long as the pictures: 10 pictures at 25 per second give 17640
        // samples. The cast makes the product 64-bit, so long clips do not overflow.
        const int64_t total =
            static_cast<int64_t>(plan.colours.size()) * kSoundRate / std::max(1, plan.framesPerSecond);
        // Whole blocks are sent, the last one filled up with silence: 17640 samples take 16 blocks
        // of 1152, with 792 zeros at the end.
        for (int64_t start = 0; start < total; start += sound->frame_size) {
            if (av_frame_make_writable(frame.get()) < 0) return Fail("frame not writable");
            auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
            for (int i = 0; i < sound->frame_size; ++i) {
                // Counting from the start of the clip keeps the sine continuous across block
                // borders.
                const int64_t n = start + i;
                const double value =
                    n < total
                        ? 8000.0 * std::sin(2.0 * M_PI * plan.toneHz * static_cast<double>(n) / kSoundRate)
                        : 0.0;
                samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(value);
            }
            frame->pts = start;
            if (!Encode(*sound, *soundStream, frame.get())) return false;
        }
        return Encode(*sound, *soundStream, nullptr);
    }
};

}  // namespace

bool WriteClip(const std::string& hostPath, const ClipPlan& plan, std::string* error) {
    // This level is global to FFmpeg, so it also silences its other users in the process.
    av_log_set_level(AV_LOG_QUIET);
    Writer writer;
    const auto finish = [&](bool ok) {
        if (!ok && error) *error = writer.error;
        return ok;
    };
    if (plan.width <= 0 || plan.height <= 0 || plan.framesPerSecond <= 0 || plan.colours.empty())
        return finish(writer.Fail("empty clip"));
    AVFormatContext* output = nullptr;
    // Naming the format makes the result independent of the path's extension.
    if (avformat_alloc_output_context2(&output, nullptr, "mpeg", hostPath.c_str()) < 0 || !output)
        return finish(writer.Fail("no MPEG program stream muxer"));
    // From here the Writer frees the context on each return; `output` stays as a plain alias.
    writer.output.reset(output);
    if (!writer.packet) return finish(writer.Fail("out of memory"));
    if (!writer.OpenVideo(plan)) return finish(false);
    if (plan.sound && !writer.OpenSound()) return finish(false);
    // Opened after the encoders, so a plan they refuse does not touch an existing file.
    if (avio_open(&output->pb, hostPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return finish(writer.Fail("cannot create the file"));
    if (avformat_write_header(output, nullptr) < 0) return finish(writer.Fail("cannot write the header"));
    if (!writer.WritePictures(plan)) return finish(false);
    if (plan.sound && !writer.WriteTone(plan)) return finish(false);
    // Also writes out packets the muxer still holds back for interleaving.
    if (av_write_trailer(output) < 0) return finish(writer.Fail("cannot finish the file"));
    return finish(true);
}

}  // namespace movie_writer

#pragma once
// Owning handles of FFmpeg's objects, for the movie decoder and the test-movie writer.

#include <memory>

#include "platform/ffmpeg/ffmpeg_library.h"

namespace ffmpeg {

struct CodecFreer {
    void operator()(AVCodecContext* context) const { Av().avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { Av().av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { Av().av_packet_free(&packet); }
};

using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

}  // namespace ffmpeg

#pragma once
// FFmpeg's functions, reached through its libraries opened on first use instead of linked into the
// program: they bring in some hundred further shared libraries whose loading and start-up cost every
// run tens of milliseconds, while only movies need them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ffmpeg {

// Each function the movie decoder and the handles call: (library, name).
#define TESSALY_FFMPEG_FUNCTIONS(X)           \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_free)                        \
    X(avutil, av_freep)                       \
    X(avutil, av_log_set_level)               \
    X(avutil, av_malloc)                      \
    X(avutil, av_rescale)                     \
    X(avutil, av_rescale_q)                   \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_flush_buffers)         \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)                \
    X(avformat, av_seek_frame)                \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_seek_file)           \
    X(avformat, avio_alloc_context)           \
    X(avformat, avio_context_free)            \
    X(avformat, avio_feof)                    \
    X(swresample, swr_alloc_set_opts2)        \
    X(swresample, swr_convert)                \
    X(swresample, swr_free)                   \
    X(swresample, swr_get_out_samples)        \
    X(swresample, swr_init)                   \
    X(swscale, sws_freeContext)               \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)

struct Functions {
#define TESSALY_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    TESSALY_FFMPEG_FUNCTIONS(TESSALY_FFMPEG_POINTER)
#undef TESSALY_FFMPEG_POINTER
};

// Opens the libraries on the first call (once per process); null when a library or one of the
// functions is missing, so that movies cannot be played.
const Functions* Load();

// The functions; only after Load succeeded.
inline const Functions& Av() {
    return *Load();
}

}  // namespace ffmpeg

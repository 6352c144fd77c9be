/*
 * Feeds float samples to libvorbis in pieces and gathers the finished Ogg pages in a string.
 * Samples become analysis blocks, blocks become packets, packets go into the Ogg stream, and pages
 * come out of it. The three header packets must enter the stream before any audio.
 */
#pragma once
// Ogg Vorbis files made by the tests through libvorbisenc (the test program must link it).
// Header-only; include only where needed.

#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixtures {

// Encodes interleaved float samples (-1 ... 1, beyond for overshooting input) as one logical Ogg
// Vorbis stream at the given VBR quality. Empty on an encoder failure.
inline std::string EncodeOgg(const std::vector<float>& samples, int channels, long rate, float quality = 0.4f,
                             int serial = 1234) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    // A page only points into the stream's own memory, which later stream calls may reuse, so its
    // bytes are copied at once.
    auto appendPage = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };

    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    // Flushing after these three packets ends their page early, so audio starts on a fresh page as
    // Vorbis requires.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

    // Rounds down: 5 samples in 2 channels give 2 frames, and the last sample is dropped.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024 and 452; the next piece is 0.
        const size_t piece = std::min<size_t>(1024, frames - done);
        if (piece == 0) {
            // Writing zero frames tells the encoder the input is over, so it releases what it
            // still holds and marks the last packet.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(piece));
            for (size_t i = 0; i < piece; ++i) {
                for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c];
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(piece));
            done += piece;
        }
        // One piece may yield no block or several, so each stage is drained before more input.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(page);
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
        // The last page may still be unfilled here; the flush below brings it out.
        if (piece == 0) ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

    // The encoder state refers to `info`, so `info` is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace fixtures

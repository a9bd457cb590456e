/*
 * Opens media files and decoders through FFmpeg and reads their duration and orientation data. A
 * caller opens an input first and passes one of its streams on to get a decoder. Contexts go into
 * owning wrappers before any later step can fail, so early returns release them. Streams and
 * display matrices still belong to the input and must not outlive it.
 */
#include "av.h"

#include <cmath>

namespace clipwright::av {

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

Result<Input> open_input(const std::string& path) {
    AVFormatContext* raw = nullptr;
    // On failure FFmpeg frees the context itself, so it is wrapped only after the check.
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) return fail("Cannot open media " + path + ": " + describe(rc));
    Input input(raw);
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) return fail("Cannot read media " + path + ": " + describe(rc));
    return input;
}

Result<Codec> open_decoder(const AVStream* stream, int threads) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return fail("No decoder for the media's format");
    Codec ctx(avcodec_alloc_context3(decoder));
    if (!ctx) return fail("Cannot allocate a decoder");
    int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (rc < 0) return fail("Cannot set up the decoder: " + describe(rc));
    // Must be set before the decoder is opened, so that it can interpret packet timestamps.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    rc = avcodec_open2(ctx.get(), decoder, nullptr);
    if (rc < 0) return fail("Cannot open the decoder: " + describe(rc));
    return ctx;
}

double duration_seconds(const AVFormatContext* input) {
    if (input->duration != AV_NOPTS_VALUE && input->duration >= 0)
        return static_cast<double>(input->duration) / AV_TIME_BASE;
    // Stays NaN unless some stream has a known duration. Stream durations count in their own time
    // base: 90,000 ticks of 1/45,000 s are 2 s.
    double longest = NAN;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        if (s->duration == AV_NOPTS_VALUE) continue;
        double d = static_cast<double>(s->duration) * av_q2d(s->time_base);
        if (std::isnan(longest) || d > longest) longest = d;
    }
    return longest;
}

const int32_t* display_matrix(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is 3 by 3, so shorter data would be read past its end.
    if (!data || size < 9 * sizeof(int32_t)) return nullptr;
    return reinterpret_cast<const int32_t*>(data);
}

void silence_library_logs() { av_log_set_level(AV_LOG_QUIET); }

}  // namespace clipwright::av

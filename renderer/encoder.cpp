/*
 * Encodes numbered pictures into an MP4 file at 30 frames per second, as limited-range BT.709
 * 4:2:0 video. create opens the codec and the file and writes the header. Each append converts a
 * canvas or a decoded frame into the one shared frame_, then send passes it to the codec and
 * writes whatever packets are ready. finish must come last, since it drains the delayed packets
 * and writes the trailer. Frame numbers serve directly as timestamps in 1/30 s, so they have to
 * increase from call to call.
 */
#include "encoder.h"

#include <algorithm>
#include <cmath>

#include "image.h"
#include "parallel.h"

namespace clipwright {

EncoderSettings encoder_settings(std::int64_t width, std::int64_t height) {
    EncoderSettings s;
    // Sides are rounded up to whole blocks of 16: 1080x1920 gives 68 * 120 = 8160, which stays
    // with H.264.
    s.macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    s.hevc = s.macroblocks > 36864;
    // 1080x1920 gives 10,368,000 bits per second, while 180x320 would give only 288,000 and is
    // raised to the 2,000,000 floor.
    s.bit_rate = std::max<std::int64_t>(width * height * (s.hevc ? 3 : 5), 2000000);
    return s;
}

Result<std::unique_ptr<VideoEncoder>> VideoEncoder::create(const std::string& path, int width, int height) {
    std::unique_ptr<VideoEncoder> e(new VideoEncoder());
    EncoderSettings settings = encoder_settings(width, height);
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str());
    if (rc < 0 || !raw) return fail("Cannot create the video file: " + av::describe(rc));
    e->output_.reset(raw);

    const AVCodec* codec = avcodec_find_encoder_by_name(settings.hevc ? "libx265" : "libx264");
    if (!codec) return fail("Video encoder is unavailable");
    e->codec_.reset(avcodec_alloc_context3(codec));
    if (!e->codec_) return fail("Video encoder is unavailable");
    AVCodecContext* c = e->codec_.get();
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 30};
    c->framerate = AVRational{30, 1};
    c->bit_rate = settings.bit_rate;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    if (!settings.hevc) c->profile = FF_PROFILE_H264_HIGH;
    // MP4 keeps the codec's parameter sets in the file header, not in the stream. The flag must be
    // set before the codec opens, and the parameters copied to the stream after that, when they
    // exist.
    if (e->output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int threads = thread_budget();
    c->thread_count = threads;
    AVDictionary* options = nullptr;
    if (settings.hevc) {
        // libx265 sizes its own thread pool; thread_count does not reach it.
        const std::string pools = threads > 0 ? ":pools=" + std::to_string(threads) : "";
        av_dict_set(&options, "x265-params", ("log-level=none" + pools).c_str(), 0);
    }
    rc = avcodec_open2(c, codec, &options);
    // Opening the codec leaves unused entries in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (rc < 0) return fail("Video encoder is unavailable");

    e->stream_ = avformat_new_stream(e->output_.get(), nullptr);
    if (!e->stream_) return fail("Video encoder is unavailable");
    rc = avcodec_parameters_from_context(e->stream_->codecpar, c);
    if (rc < 0) return fail("Video encoder is unavailable");
    // Only a request: writing the header may choose another time base, which is why send rescales
    // every packet.
    e->stream_->time_base = c->time_base;
    e->stream_->avg_frame_rate = c->framerate;
    if (settings.hevc) e->stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

    rc = avio_open(&e->output_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail("Cannot create the video file " + path + ": " + av::describe(rc));
    rc = avformat_write_header(e->output_.get(), nullptr);
    if (rc < 0) return fail("Cannot start the video file: " + av::describe(rc));
    // Set only once the header is written, because the destructor may write a trailer only after a
    // header.
    e->header_written_ = true;

    e->frame_ = av::make_frame();
    e->packet_ = av::make_packet();
    if (!e->frame_ || !e->packet_) return fail("Cannot allocate video frame");
    e->frame_->format = c->pix_fmt;
    e->frame_->width = width;
    e->frame_->height = height;
    if (av_frame_get_buffer(e->frame_.get(), 0) < 0) return fail("Cannot allocate video frame");
    return e;
}

VideoEncoder::~VideoEncoder() {
    // A cancelled or failed encoding still closes its file so it can be inspected or removed.
    if (header_written_ && !finished_) av_write_trailer(output_.get());
}

Status VideoEncoder::writable_frame() {
    // The codec may still hold a reference to the buffer of an earlier frame. This call then gives
    // frame_ a new buffer, without which drawing the next picture would alter one still waiting to
    // be encoded.
    if (av_frame_make_writable(frame_.get()) < 0) return fail("Cannot allocate video frame");
    return {};
}

// A null frame starts the flush, as finish uses it.
Status VideoEncoder::send(const AVFrame* frame) {
    int rc = avcodec_send_frame(codec_.get(), frame);
    if (rc < 0) return fail("The video encoder failed: " + av::describe(rc));
    while (true) {
        rc = avcodec_receive_packet(codec_.get(), packet_.get());
        // One frame can yield no packet or several, so the loop runs until the codec wants more
        // input (EAGAIN) or, after a flush, has nothing left (EOF).
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
        if (rc < 0) return fail("The video encoder failed: " + av::describe(rc));
        av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        rc = av_interleaved_write_frame(output_.get(), packet_.get());
        if (rc < 0) return fail("Cannot write the video file: " + av::describe(rc));
    }
}

Status VideoEncoder::append(const Canvas& canvas, std::int64_t n) {
    CW_TRY(writable_frame());
    canvas_to_yuv420(workers_, canvas, *frame_);
    frame_->pts = n;
    return send(frame_.get());
}

Status VideoEncoder::append(const AVFrame& picture, std::int64_t n) {
    CW_TRY(writable_frame());
    // The scaler is kept between frames and rebuilt when the format or size changes. Range and
    // colour matrix are taken from the picture that caused the rebuild.
    if (!sws_ || sws_format_ != picture.format || sws_width_ != picture.width || sws_height_ != picture.height) {
        auto fmt = static_cast<AVPixelFormat>(picture.format);
        sws_.reset(sws_getContext(picture.width, picture.height, fmt, frame_->width, frame_->height,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws_) return fail("Cannot allocate video frame");
        bool full = is_full_range(picture);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(fmt);
        // RGB uses the full value range whatever the frame's range tag says.
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_RGB)) full = true;
        // The output is limited range (0). The last three values leave brightness, contrast and
        // saturation unchanged, 1 << 16 being 1.0 in fixed point.
        sws_setColorspaceDetails(sws_.get(), source_coefficients(picture), full ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        sws_format_ = picture.format;
        sws_width_ = picture.width;
        sws_height_ = picture.height;
    }
    sws_scale(sws_.get(), picture.data, picture.linesize, 0, picture.height, frame_->data, frame_->linesize);
    frame_->pts = n;
    return send(frame_.get());
}

Status VideoEncoder::finish() {
    CW_TRY(send(nullptr));
    // Set before the trailer is written, so that a failure there does not make the destructor
    // write it again. If the flush fails, the destructor still does it.
    finished_ = true;
    int rc = av_write_trailer(output_.get());
    if (rc < 0) return fail("Cannot finish the video file: " + av::describe(rc));
    return {};
}

void canvas_to_yuv420(Workers& workers, const Canvas& canvas, AVFrame& frame) {
    const int w = canvas.width, h = canvas.height;
    // Adding 0.5 turns truncation into rounding, and 255.5 still becomes 255.
    auto to8 = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f) + 0.5f); };
    constexpr float kr = 0.2126f, kg = 0.7152f, kb = 0.0722f;
    // Work is split by pairs of rows, so each chroma row belongs to one worker: units 10 to 20
    // cover rows 20 to 39. An odd last row gets its own unit.
    workers.for_rows(0, (h + 1) / 2, [&](int first, int last) {
    for (int y = first * 2; y < std::min(h, last * 2); ++y) {
        std::uint8_t* row = frame.data[0] + std::size_t(y) * frame.linesize[0];
        const float* p = canvas.pixel(0, y);
        for (int x = 0; x < w; ++x, p += 4) {
            float r = std::clamp(p[0], 0.f, 1.f), g = std::clamp(p[1], 0.f, 1.f), b = std::clamp(p[2], 0.f, 1.f);
            row[x] = to8(16.f + 219.f * (kr * r + kg * g + kb * b));
        }
    }
    for (int y = first * 2; y < std::min(h, last * 2); y += 2) {
        std::uint8_t* u = frame.data[1] + std::size_t(y / 2) * frame.linesize[1];
        std::uint8_t* v = frame.data[2] + std::size_t(y / 2) * frame.linesize[2];
        for (int x = 0; x < w; x += 2) {
            float r = 0, g = 0, b = 0;
            int count = 0;
            // At an odd right or bottom edge the block has only two pixels or one, so the average
            // divides by the number found.
            for (int dy = 0; dy < 2 && y + dy < h; ++dy)
                for (int dx = 0; dx < 2 && x + dx < w; ++dx) {
                    const float* p = canvas.pixel(x + dx, y + dy);
                    r += std::clamp(p[0], 0.f, 1.f);
                    g += std::clamp(p[1], 0.f, 1.f);
                    b += std::clamp(p[2], 0.f, 1.f);
                    ++count;
                }
            r /= count; g /= count; b /= count;
            float luma = kr * r + kg * g + kb * b;
            // The divisors are 2 (1 - kb) and 2 (1 - kr), which keep the quotient within half a
            // unit of zero. Pure blue gives 0.9278 / 1.8556 = 0.5, hence 128 + 112 = 240.
            u[x / 2] = to8(128.f + 224.f * (b - luma) / 1.8556f);
            v[x / 2] = to8(128.f + 224.f * (r - luma) / 1.5748f);
        }
    }
    });
}

}  // namespace clipwright

/*
 * Decodes one video track forwards and hands out the picture that belongs to a given time. open()
 * sets up the decoder, seeks and decodes the first frame. After that image() moves frames from
 * next_ to last_ until next_ lies beyond the wanted time, with advance() refilling next_ at each
 * step. There is no way back, which is why times must not decrease.
 */
#include "video_source.h"

#include "parallel.h"
#include "probe.h"

namespace clipwright {

Result<std::unique_ptr<VideoFrames>> VideoFrames::open(const std::string& path, double start) {
    std::unique_ptr<VideoFrames> frames(new VideoFrames());
    CW_ASSIGN(frames->input_, av::open_input(path));
    int index = av_find_best_stream(frames->input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return fail("Recording has no video: " + path);
    frames->stream_ = index;
    const AVStream* stream = frames->input_->streams[index];
    frames->quarter_turns_ = clockwise_quarter_turns(av::display_matrix(stream));
    CW_ASSIGN(frames->decoder_, av::open_decoder(stream, thread_budget()));
    frames->packet_ = av::make_packet();
    if (start > 0) {
        // Seconds become stream ticks: 2 s at a time base of 1/90000 is 180000. The backward seek
        // may land well before start; image() steps over the surplus frames.
        auto ts = static_cast<int64_t>(start / av_q2d(stream->time_base));
        int rc = av_seek_frame(frames->input_.get(), index, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) return fail("Cannot read the recording " + path + ": " + av::describe(rc));
        avcodec_flush_buffers(frames->decoder_.get());
    }
    CW_TRY(frames->advance());
    return frames;
}

double VideoFrames::seconds(const AVFrame& frame) const {
    int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (pts == AV_NOPTS_VALUE) pts = 0;
    return static_cast<double>(pts) * av_q2d(input_->streams[stream_]->time_base);
}

Status VideoFrames::advance() {
    next_.reset();
    if (exhausted_) return {};
    av::Frame frame = av::make_frame();
    while (true) {
        int rc = avcodec_receive_frame(decoder_.get(), frame.get());
        if (rc == 0) {
            next_ = std::move(frame);
            return {};
        }
        if (rc == AVERROR_EOF) {
            exhausted_ = true;
            return {};
        }
        if (rc != AVERROR(EAGAIN)) return fail("Cannot decode recording: " + av::describe(rc));
        if (draining_) {
            exhausted_ = true;
            return {};
        }
        rc = av_read_frame(input_.get(), packet_.get());
        // Any read failure, the end of the file included, starts draining: the null packet makes
        // the decoder release the frames it still holds.
        if (rc < 0) {
            draining_ = true;
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            rc = avcodec_send_packet(decoder_.get(), packet_.get());
            // A damaged packet is skipped, so decoding carries on with the next one.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_.get());
                return fail("Cannot decode recording: " + av::describe(rc));
            }
        }
        av_packet_unref(packet_.get());
    }
}

Result<const Image*> VideoFrames::image(double time) {
    double target = time + 0.001;
    while (next_ && seconds(*next_) <= target) {
        last_ = std::move(next_);
        CW_TRY(advance());
    }
    const AVFrame* chosen = last_ ? last_.get() : next_.get();
    if (!chosen) return fail("Cannot decode recording");
    // Converting is costly, so a repeated frame reuses picture_. The timestamp is compared as
    // well, since a new frame can get the address of a freed one. The returned pointer stays the
    // same, and its content changes with a later conversion.
    if (chosen != converted_from_ || converted_pts_ != chosen->best_effort_timestamp) {
        CW_ASSIGN(Image picture, image_from_frame(*chosen));
        picture_ = quarter_turns_ ? rotate_clockwise(picture, quarter_turns_) : std::move(picture);
        converted_from_ = chosen;
        converted_pts_ = chosen->best_effort_timestamp;
    }
    return &picture_;
}

}  // namespace clipwright

/*
 * Builds the finished MP4 by copying the intermediate's video packets without decoding them and
 * encoding the sound to AAC beside them. Both streams are added before the header is written,
 * because the header fixes the set of tracks. The copy loop then lets the sound catch up with each
 * video packet, so the tracks stay interleaved. What sound is left follows, then the encoder's
 * flush and the trailer.
 */
#include "exporter.h"

#include <algorithm>

#include "av.h"

namespace clipwright {
namespace {

// Keeps its place in the sound as a count of samples per channel, which serves as timestamp,
// progress and end test at once. Calls go in the order create, encode_next until done, flush; the
// output's header has to be written between create and the first encode_next.
class SoundEncoder {
public:
    static Result<SoundEncoder> create(AVFormatContext* output) {
        SoundEncoder s;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return fail("Export failed: no AAC encoder");
        s.codec_.reset(avcodec_alloc_context3(codec));
        if (!s.codec_) return fail("Export failed: no AAC encoder");
        AVCodecContext* c = s.codec_.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = kSampleRate;
        c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        c->bit_rate = 256000;
        c->time_base = AVRational{1, kSampleRate};
        // MP4 keeps the codec's setup data in the track header, not in the packets. The flag has
        // to be set before avcodec_open2, which produces that data.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0) return fail("Export failed: " + av::describe(rc));
        s.stream_ = avformat_new_stream(output, nullptr);
        if (!s.stream_) return fail("Export failed: cannot add the sound track");
        // Copied only after opening, when the context holds the setup data the muxer needs.
        avcodec_parameters_from_context(s.stream_->codecpar, c);
        // This is a request: avformat_write_header may choose another time base, which is why send
        // rescales every packet.
        s.stream_->time_base = c->time_base;
        s.frame_ = av::make_frame();
        s.packet_ = av::make_packet();
        return s;
    }

    double next_time() const { return double(position_) / kSampleRate; }
    bool done(const Pcm& pcm) const { return position_ >= pcm.frames(); }
    std::size_t position() const { return position_; }

    // Encodes the next block of samples (or flushes at the end) and writes its packets.
    Status encode_next(const Pcm& pcm, AVFormatContext* output) {
        if (done(pcm)) return flush(output);
        int size = codec_->frame_size > 0 ? codec_->frame_size : 1024;
        // The last block may be short: with blocks of 1024, a sound of 2500 samples goes out as
        // 1024, 1024 and 452.
        auto n = static_cast<int>(std::min<std::size_t>(size, pcm.frames() - position_));
        // The encoder may still hold the previous buffer, so each block gets a new one.
        // Unreferencing also resets the frame's fields, which are therefore filled in again below.
        av_frame_unref(frame_.get());
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = kSampleRate;
        av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
        frame_->nb_samples = n;
        if (av_frame_get_buffer(frame_.get(), 0) < 0) return fail("Export failed: out of memory");
        auto* left = reinterpret_cast<float*>(frame_->data[0]);
        auto* right = reinterpret_cast<float*>(frame_->data[1]);
        for (int i = 0; i < n; ++i) {
            // Pcm interleaves left and right while the encoder takes one plane per channel: sample
            // 3 comes from entries 6 and 7.
            left[i] = pcm.samples[(position_ + i) * 2];
            right[i] = pcm.samples[(position_ + i) * 2 + 1];
        }
        frame_->pts = static_cast<int64_t>(position_);
        position_ += std::size_t(n);
        return send(frame_.get(), output);
    }

    Status flush(AVFormatContext* output) {
        // A second flush does nothing, since an encoder that is already draining would answer it
        // with an error.
        if (flushed_) return {};
        flushed_ = true;
        return send(nullptr, output);
    }

private:
    // One frame may yield no packet or several, so packets are drained until the encoder wants
    // more input (EAGAIN) or has been emptied after a null frame (EOF).
    Status send(const AVFrame* frame, AVFormatContext* output) {
        int rc = avcodec_send_frame(codec_.get(), frame);
        if (rc < 0) return fail("Export failed: " + av::describe(rc));
        while (true) {
            rc = avcodec_receive_packet(codec_.get(), packet_.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
            if (rc < 0) return fail("Export failed: " + av::describe(rc));
            av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next receive.
            rc = av_interleaved_write_frame(output, packet_.get());
            if (rc < 0) return fail("Export failed: " + av::describe(rc));
        }
    }

    av::Codec codec_;
    AVStream* stream_ = nullptr;
    av::Frame frame_;
    av::Packet packet_;
    std::size_t position_ = 0;
    bool flushed_ = false;
};

int first_video_stream(AVFormatContext* input) {
    return av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
}

}  // namespace

Status check_encoded_video(const std::string& intermediate) {
    auto input = av::open_input(intermediate);
    if (!input || first_video_stream(input->get()) < 0) return fail("Encoded video is empty");
    return {};
}

Status export_film(const std::string& intermediate, const std::string& output_path, const std::optional<Pcm>& sound,
                   ExportControl& control) {
    auto opened = av::open_input(intermediate);
    if (!opened) return fail("Encoded video is empty");
    av::Input input = std::move(*opened);
    int video_index = first_video_stream(input.get());
    if (video_index < 0) return fail("Encoded video is empty");
    AVStream* in_video = input->streams[video_index];

    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", output_path.c_str());
    if (rc < 0 || !raw) return fail("Cannot create video export");
    av::Output output(raw);
    AVStream* out_video = avformat_new_stream(output.get(), nullptr);
    if (!out_video || avcodec_parameters_copy(out_video->codecpar, in_video->codecpar) < 0)
        return fail("Cannot create video export");
    // A tag from the source container may not suit this one, and zero lets the muxer choose. hvc1
    // is kept because the muxer would otherwise tag HEVC as hev1, which some players refuse.
    if (out_video->codecpar->codec_tag != MKTAG('h', 'v', 'c', '1')) out_video->codecpar->codec_tag = 0;
    out_video->time_base = in_video->time_base;
    out_video->avg_frame_rate = in_video->avg_frame_rate;

    std::optional<SoundEncoder> audio;
    // An empty sound gets no track, which also keeps the division by its length in report away
    // from zero.
    if (sound && sound->frames() > 0) {
        CW_ASSIGN(SoundEncoder encoder, SoundEncoder::create(output.get()));
        audio.emplace(std::move(encoder));
    }

    rc = avio_open(&output->pb, output_path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail("Export failed: cannot create " + output_path + ": " + av::describe(rc));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(output.get(), &options);
    // Freed before the result is checked, so a failed header does not leak the options.
    av_dict_free(&options);
    if (rc < 0) return fail("Export failed: " + av::describe(rc));

    const double duration = av::duration_seconds(input.get());
    av::Packet packet = av::make_packet();
    // Progress is that of the track further behind: video at 5 of 10 seconds and sound at 60
    // percent report 0.5. With no known duration the video part stays at 0.
    auto report = [&](double video_time) {
        double video = duration > 0 ? std::clamp(video_time / duration, 0.0, 1.0) : 0.0;
        double sound_part = audio ? double(audio->position()) / double(sound->frames()) : video;
        control.progress.store(std::min(video, sound_part));
    };

    while (true) {
        if (control.cancel.load()) return fail("Export cancelled");
        rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF) break;
        if (rc < 0) return fail("Export failed: " + av::describe(rc));
        if (packet->stream_index != video_index) {
            av_packet_unref(packet.get());
            continue;
        }
        // Packets arrive in decoding order, so dts rises steadily where pts may jump back and
        // forth.
        double time = packet->dts == AV_NOPTS_VALUE ? 0 : packet->dts * av_q2d(in_video->time_base);
        // Encodes each block that starts no later than this video packet. At 48000 samples per
        // second and blocks of 1024, a packet at 0.1 s lets through the blocks starting at 0 to
        // 4096; the one at 5120 (0.107 s) waits.
        while (audio && !audio->done(*sound) && audio->next_time() <= time) {
            CW_TRY(audio->encode_next(*sound, output.get()));
        }
        av_packet_rescale_ts(packet.get(), in_video->time_base, out_video->time_base);
        packet->stream_index = out_video->index;
        // The byte position referred to the input file and means nothing in the output.
        packet->pos = -1;
        rc = av_interleaved_write_frame(output.get(), packet.get());
        if (rc < 0) return fail("Export failed: " + av::describe(rc));
        report(time);
    }
    // Sound that outlasts the video is encoded here. Passing the full duration puts the video part
    // at 1, so progress follows the sound.
    while (audio && !audio->done(*sound)) {
        if (control.cancel.load()) return fail("Export cancelled");
        CW_TRY(audio->encode_next(*sound, output.get()));
        report(duration);
    }
    // The encoder holds back its last packets, which must reach the file before the trailer closes
    // it.
    if (audio) CW_TRY(audio->flush(output.get()));
    rc = av_write_trailer(output.get());
    if (rc < 0) return fail("Export failed: " + av::describe(rc));
    control.progress.store(1.0);
    return {};
}

}  // namespace clipwright

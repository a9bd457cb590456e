/*
 * Decodes sound into interleaved stereo float samples at kSampleRate and mixes it into one track
 * as long as the film. build_mix drives the rest: it probes each audible video scene and the music
 * with audio_info, decodes the part that will be heard with decode_audio, and hands the resulting
 * tracks to mix, which places them by start time and applies their gain. When nothing is audible,
 * it writes a silent WAV file and decodes that instead, so the result takes the same path.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "av.h"

namespace clipwright {

// A file that cannot be opened gives a default AudioInfo, not an error.
AudioInfo audio_info(const std::string& path) {
    AudioInfo info;
    auto input = av::open_input(path);
    if (!input) return info;
    info.has_audio = av_find_best_stream(input->get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    double d = av::duration_seconds(input->get());
    // An unknown duration becomes 0, so the lengths build_mix derives from it come out as 0 and
    // the source is left out.
    info.duration = std::isnan(d) ? 0 : d;
    return info;
}

// Gives at most `length` seconds from `start`, both in seconds of the source; the result is
// shorter when the track ends early.
Result<Pcm> decode_audio(const std::string& path, double start, double length) {
    CW_ASSIGN(av::Input input, av::open_input(path));
    int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return fail("The sound of " + path + " has no audio track");
    AVStream* stream = input->streams[index];
    CW_ASSIGN(av::Codec decoder, av::open_decoder(stream, 1));
    // The seek lands at or before `start`, in ticks of the stream: 2.5 s with a time base of
    // 1/1000 is tick 2500. A failed seek is no error, because take drops whatever comes before
    // `first`; it only costs decoding from the beginning.
    if (start > 0) {
        auto ts = static_cast<int64_t>(start / av_q2d(stream->time_base));
        if (av_seek_frame(input.get(), index, ts, AVSEEK_FLAG_BACKWARD) >= 0) avcodec_flush_buffers(decoder.get());
    }

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in_layout{};
    if (decoder->ch_layout.nb_channels > 0) {
        av_channel_layout_copy(&in_layout, &decoder->ch_layout);
    } else {
        av_channel_layout_default(&in_layout, 2);
    }
    SwrContext* raw_swr = nullptr;
    int rc = swr_alloc_set_opts2(&raw_swr, &stereo, AV_SAMPLE_FMT_FLT, kSampleRate, &in_layout,
                                 decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    // Read before the layout is released, since av_channel_layout_uninit resets the channel count.
    bool mono = in_layout.nb_channels == 1;
    av_channel_layout_uninit(&in_layout);
    av::Swr swr(raw_swr);
    if (rc < 0) return fail("Cannot convert the sound of " + path);
    // A mono source plays at its own level on both channels.
    const double mono_to_stereo[2] = {1.0, 1.0};
    // The matrix must be set before swr_init. It has one row for each output channel and a single
    // input column, hence the stride of 1.
    if (mono && swr_set_matrix(swr.get(), mono_to_stereo, 1) < 0) return fail("Cannot convert the sound of " + path);
    if (swr_init(swr.get()) < 0) return fail("Cannot convert the sound of " + path);

    const auto wanted = static_cast<std::int64_t>(std::llround(length * kSampleRate));
    const auto first = static_cast<std::int64_t>(std::llround(start * kSampleRate));
    Pcm out;
    out.samples.reserve(std::size_t(std::max<std::int64_t>(wanted, 0)) * kChannels);
    std::optional<std::int64_t> position;  // output sample index of the next converted sample
    std::vector<float> chunk;

    // Converts one block and appends the frames that fall inside the wanted range. `position` must
    // be set before the call. It advances for dropped frames too: with `first` at 1000 and
    // `position` at 900, a block of 200 frames loses its first 100. Null data with a count of 0
    // drains what the resampler still holds.
    auto take = [&](const uint8_t** data, int count) -> Status {
        // An upper bound that includes samples buffered by earlier calls, so it can exceed what
        // swr_convert returns; only `got` frames of the chunk are valid.
        int capacity = swr_get_out_samples(swr.get(), count);
        if (capacity <= 0) return {};
        chunk.resize(std::size_t(capacity) * kChannels);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
        int got = swr_convert(swr.get(), dst, capacity, data, count);
        if (got < 0) return fail("Cannot convert the sound of " + path);
        for (int i = 0; i < got; ++i) {
            std::int64_t at = (*position)++;
            if (at < first || std::int64_t(out.frames()) >= wanted) continue;
            out.samples.push_back(chunk[std::size_t(i) * 2]);
            out.samples.push_back(chunk[std::size_t(i) * 2 + 1]);
        }
        return {};
    };

    av::Packet packet = av::make_packet();
    av::Frame frame = av::make_frame();
    bool draining = false;
    // Takes every frame the decoder has ready before feeding it another packet, and stops as soon
    // as enough frames are collected.
    while (std::int64_t(out.frames()) < wanted) {
        rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc == 0) {
            // Only the first frame's timestamp is used; after that, position follows from counting
            // converted samples. A missing timestamp counts as 0.
            if (!position) {
                int64_t pts = frame->best_effort_timestamp;
                double seconds = pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(stream->time_base);
                position = std::llround(seconds * kSampleRate);
            }
            CW_TRY(take(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples));
            av_frame_unref(frame.get());
            continue;
        }
        if (rc == AVERROR_EOF) break;
        if (rc != AVERROR(EAGAIN)) return fail("Cannot decode the sound of " + path + ": " + av::describe(rc));
        // After the null packet there is nothing left to feed, so a decoder that still asks for
        // input must end the loop or it would spin forever.
        if (draining) break;
        rc = av_read_frame(input.get(), packet.get());
        if (rc < 0) {
            draining = true;
            // A null packet tells the decoder that input has ended, so it gives out the frames it
            // was holding back.
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // Rate conversion keeps some samples back, which would otherwise be lost at the end of the
    // track. Without a decoded frame there is no position, and take must not run.
    if (position && std::int64_t(out.frames()) < wanted) CW_TRY(take(nullptr, 0));
    return out;
}

// Ramp times are on the same clock as `t`, not relative to `at`. Ramps apply in list order, so a
// later one that has started overrides those before it, and a finished ramp holds its end value.
// With volume 0.8 and ramps 0 to 0.8 over 0-2 s and 0.8 to 0 over 8-10 s, the gain is 0.4 at 1 s,
// 0.8 at 5 s and 0.4 at 9 s.
float MixTrack::gain(double t) const {
    if (t < at) return 0;
    float g = volume;
    for (const Ramp& r : ramps) {
        if (t < r.start) continue;
        // A ramp without length jumps to its end value, which also keeps the division below away
        // from zero.
        if (r.length <= 0 || t >= r.start + r.length) {
            g = r.to;
            continue;
        }
        double f = (t - r.start) / r.length;
        g = static_cast<float>(r.from + (r.to - r.from) * f);
    }
    return g;
}

Pcm mix(const std::vector<MixTrack>& tracks, std::size_t frames) {
    Pcm out;
    out.samples.assign(frames * kChannels, 0.f);
    for (const MixTrack& track : tracks) {
        auto offset = static_cast<std::int64_t>(std::llround(track.at * kSampleRate));
        for (std::size_t i = 0; i < track.pcm.frames(); ++i) {
            std::int64_t at = offset + std::int64_t(i);
            if (at < 0 || at >= std::int64_t(frames)) continue;
            float g = track.gain(double(at) / kSampleRate);
            out.samples[std::size_t(at) * 2] += track.pcm.samples[i * 2] * g;
            out.samples[std::size_t(at) * 2 + 1] += track.pcm.samples[i * 2 + 1] * g;
        }
    }
    // Clamped only once all tracks are summed: 0.8 + 0.7 - 0.9 stays 0.6, where clamping after
    // each track would give 0.1.
    for (float& s : out.samples) s = std::clamp(s, -1.f, 1.f);
    return out;
}

// Each fade is capped at half the length so that the two cannot overlap: with a length of 6 and
// both fades at 5, one runs from 0 to 3 and the other from 3 to 6.
std::vector<Ramp> music_ramps(const Music& music, double length) {
    std::vector<Ramp> ramps;
    if (music.fadeIn > 0) ramps.push_back({0, std::min(length * 0.5, music.fadeIn), 0.f, music.volume});
    if (music.fadeOut > 0) {
        double f = std::min(length * 0.5, music.fadeOut);
        ramps.push_back({length - f, f, music.volume, 0.f});
    }
    return ramps;
}

namespace {

// Written byte by byte, so the file is little-endian on any host.
void put32(std::FILE* f, std::uint32_t v) {
    unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, std::uint16_t v) {
    unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

}  // namespace

Status write_silence(const std::string& path, double seconds) {
    const auto total = static_cast<std::uint64_t>(std::llround(seconds * kSampleRate));
    const std::uint64_t data_bytes = total * kChannels * sizeof(float);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("Cannot create the silent sound file " + path + ": " + std::strerror(errno));
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 26 for the fmt chunk, 12 for
    // fact, 8 for the data header, then the samples.
    put32(f, static_cast<std::uint32_t>(4 + 26 + 12 + 8 + data_bytes));
    std::fwrite("WAVE", 1, 4, f);
    std::fwrite("fmt ", 1, 4, f);
    put32(f, 18);
    put16(f, 3);  // IEEE float
    put16(f, kChannels);
    put32(f, kSampleRate);
    put32(f, kSampleRate * kChannels * sizeof(float));
    put16(f, kChannels * sizeof(float));
    put16(f, 32);
    put16(f, 0);
    std::fwrite("fact", 1, 4, f);
    put32(f, 4);
    put32(f, static_cast<std::uint32_t>(total));
    std::fwrite("data", 1, 4, f);
    put32(f, static_cast<std::uint32_t>(data_bytes));
    const std::vector<float> block(4096 * kChannels, 0.f);
    std::uint64_t remaining = total;
    // The stream's error flag stays set, so this one test covers all the header writes above.
    bool ok = !std::ferror(f);
    while (ok && remaining > 0) {
        std::size_t n = std::min<std::uint64_t>(remaining, 4096);
        ok = std::fwrite(block.data(), sizeof(float) * kChannels, n, f) == n;
        remaining -= n;
    }
    // fclose comes first in the expression so that the file is closed even after a failed write;
    // it also flushes, so a late write error shows up here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return fail("Cannot write the silent sound file " + path);
    return {};
}

// A source that has sound but fails to decode fails the whole mix. The optional is empty only when
// even the silent file yields no audio or no length, as for a film of zero duration.
Result<std::optional<Pcm>> build_mix(const Film& film) {
    const double T = total_duration(film);
    const auto frames = static_cast<std::size_t>(std::llround(T * kSampleRate));
    std::vector<MixTrack> tracks;

    for (std::size_t i = 0; i < film.scenes.size(); ++i) {
        const Scene& s = film.scenes[i];
        if (s.kind != "video" || !(s.volume > 0)) continue;
        AudioInfo info = audio_info(s.path);
        if (!info.has_audio) continue;
        // The scene may outlast its source: 10 s of sound trimmed by 4 in a scene of 8 s gives 6
        // s, and a trim of 12 gives 0, which skips the scene.
        double length = std::max(0.0, std::min(info.duration - s.trimStart, s.duration));
        if (length <= 0) continue;
        MixTrack track;
        CW_ASSIGN(track.pcm, decode_audio(s.path, s.trimStart, length));
        track.at = scene_start(film, i);
        track.volume = s.volume;
        tracks.push_back(std::move(track));
    }

    if (film.music) {
        AudioInfo info = audio_info(film.music->path);
        // Music plays once from its beginning, cut at the film's end. Its fade-out is placed by
        // this length, so it ends with the music even when the film runs on.
        double length = std::max(0.0, std::min(info.duration, T));
        if (info.has_audio && length > 0) {
            MixTrack track;
            CW_ASSIGN(track.pcm, decode_audio(film.music->path, 0, length));
            track.volume = film.music->volume;
            track.ramps = music_ramps(*film.music, length);
            tracks.push_back(std::move(track));
        }
    }

    if (tracks.empty()) {
        std::string path = film.output + ".silence.wav";
        CW_TRY(write_silence(path, T));
        AudioInfo info = audio_info(path);
        double length = std::min(info.duration, T);
        if (!info.has_audio || !(length > 0)) return std::optional<Pcm>{};
        MixTrack track;
        CW_ASSIGN(track.pcm, decode_audio(path, 0, length));
        tracks.push_back(std::move(track));
    }
    return std::optional<Pcm>{mix(tracks, frames)};
}

}  // namespace clipwright

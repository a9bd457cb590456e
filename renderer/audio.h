// Sound: decoding sources to 44,100 Hz stereo, mixing tracks with volume envelopes,
// and writing the silent sound file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "film.h"
#include "result.h"

namespace clipwright {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;

// Interleaved stereo samples at 44,100 Hz.
struct Pcm {
    std::vector<float> samples;
    std::size_t frames() const { return samples.size() / kChannels; }
};

struct AudioInfo {
    bool has_audio = false;
    double duration = 0;  // of the whole media
};
AudioInfo audio_info(const std::string& path);

// Decodes `length` seconds of the first audio track from `start` seconds on.
Result<Pcm> decode_audio(const std::string& path, double start, double length);

// A linear volume ramp over [start, start + length).
struct Ramp {
    double start = 0, length = 0;
    float from = 0, to = 0;
};

// One track of the mix: its samples placed at `at` seconds, a volume from `at` on and ramps.
struct MixTrack {
    Pcm pcm;
    double at = 0;
    float volume = 1;
    std::vector<Ramp> ramps;

    float gain(double t) const;
};

// Sums the tracks into `frames` stereo frames, limited to -1..1.
Pcm mix(const std::vector<MixTrack>& tracks, std::size_t frames);

// The music's volume envelope for music of length L seconds.
std::vector<Ramp> music_ramps(const Music& music, double length);

// Writes T seconds of stereo silence as 32-bit float PCM WAV, in blocks of 4,096 frames.
Status write_silence(const std::string& path, double seconds);

// The whole sound mix of a film (scene sound, music, or the silent file), `frames` long.
// Returns nothing when the film ends up without any sound track.
Result<std::optional<Pcm>> build_mix(const Film& film);

}  // namespace clipwright

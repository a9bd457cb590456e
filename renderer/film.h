// The film description: what to render, decoded strictly from JSON and validated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace clipwright {

inline constexpr int kFramesPerSecond = 30;

struct Box {
    double x = 0, y = 0, width = 0, height = 0, radius = 0;
};

struct Style {
    std::string fit;
    double x = 0, y = 0, scale = 1;
    std::string textAnimation;
};

struct Scene {
    std::string path;
    std::string kind;
    double duration = 0;
    double trimStart = 0;
    std::string motion;
    std::string transition;
    std::optional<std::string> overlay;
    float volume = 0;
    std::optional<std::string> background;
    std::optional<std::string> foreground;
    std::optional<Box> box;
    std::optional<Style> style;
};

struct Music {
    std::string path;
    float volume = 0;
    double fadeIn = 0;
    double fadeOut = 0;
};

struct Film {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t fps = 0;
    std::vector<Scene> scenes;
    std::optional<Music> music;
    std::string output;
    std::string cancel;
    std::optional<std::string> store;
    bool stream = false;
};

// Decodes a film from JSON text; unknown keys are ignored, missing or mistyped keys fail.
Result<Film> decode_film(std::string_view json_text);
// Reads the file at `path` and decodes it.
Result<Film> read_film(const std::string& path);
// Checks sizes, scenes, music and total duration; the first failing check decides the message.
Status validate_film(const Film& film);

// Sum of the scene durations, added in scene order.
double total_duration(const Film& film);
// Total duration times 30, rounded to the nearest integer with halves away from zero.
std::int64_t frame_count(const Film& film);
// Start of scene `index` on the film's timeline.
double scene_start(const Film& film, std::size_t index);

}  // namespace clipwright

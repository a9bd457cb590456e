/*
 * Turns a JSON film description into a Film, judges it and answers questions about its timeline.
 * Decoding looks only at the presence and type of keys and ends at the first failure; ranges and
 * permitted words are left to validate_film, so a decoded film is not yet known to be renderable.
 * Each nested object is read through Fields, which carries the key path down for the error
 * messages.
 */
#include "film.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace clipwright {
namespace {

using nlohmann::json;

// Reads the fields of one JSON object, naming the key path in every failure.
class Fields {
public:
    // Keeps a reference, so the JSON value has to outlive this object. The prefix brings its own
    // final dot, as in "scenes[0].", and is empty at the top level.
    Fields(const json& object, std::string where) : object_(object), where_(std::move(where)) {}

    // An explicit null counts as absent: a required key then reports as missing, and an optional
    // one stays unset.
    const json* find(const char* key) const {
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    Error missing(const char* key) const { return fail(describe(key) + " is missing"); }
    Error mistyped(const char* key, const char* type) const {
        return fail(describe(key) + " must be " + type);
    }
    // For the radius of the first scene's box the quoted path is "scenes[0].box.radius".
    std::string describe(const char* key) const {
        return "The film description is not valid: \"" + where_ + key + "\"";
    }
    std::string path(const char* key) const { return where_ + key; }

    Result<std::string> string(const char* key) const {
        const json* v = find(key);
        if (!v) return missing(key);
        if (!v->is_string()) return mistyped(key, "a string");
        return v->get<std::string>();
    }
    Result<std::optional<std::string>> optional_string(const char* key) const {
        const json* v = find(key);
        if (!v) return std::optional<std::string>{};
        if (!v->is_string()) return mistyped(key, "a string");
        return std::optional<std::string>{v->get<std::string>()};
    }
    Result<double> number(const char* key) const {
        const json* v = find(key);
        if (!v) return missing(key);
        if (!v->is_number()) return mistyped(key, "a number");
        return v->get<double>();
    }
    // A double beyond the range of float, such as 1e300, becomes infinity here and is turned down
    // later by the isfinite checks on volumes.
    Result<float> single(const char* key) const {
        CW_ASSIGN(double d, number(key));
        return static_cast<float>(d);
    }
    Result<std::int64_t> integer(const char* key) const {
        const json* v = find(key);
        if (!v) return missing(key);
        // The library's is_number_integer is true for unsigned values too, so those are split off
        // and tested against the signed maximum before the cast. Larger ones fall through to the
        // type error.
        if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
        if (v->is_number_unsigned()) {
            auto u = v->get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(u);
        }
        if (v->is_number_float()) {
            // An integral value written with a fraction part (30.0) is accepted.
            double d = v->get<double>();
            // 180.0 passes and 180.5 does not. The bound lies just under 2^63, about 9.223e18,
            // beyond which the cast would be undefined.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return static_cast<std::int64_t>(d);
        }
        return mistyped(key, "an integer");
    }
    // Absent or null means false, but a value of another type, such as the string "yes", is still
    // an error.
    Result<bool> optional_bool(const char* key) const {
        const json* v = find(key);
        if (!v) return false;
        if (!v->is_boolean()) return mistyped(key, "true or false");
        return v->get<bool>();
    }

private:
    const json& object_;
    std::string where_;
};

// The prefix `where` goes in front of the object's keys, while `what` names the object itself when
// it turns out to be something else.
Result<Fields> object_fields(const json& value, const std::string& where, const std::string& what) {
    if (!value.is_object())
        return fail("The film description is not valid: \"" + what + "\" must be an object");
    return Fields(value, where);
}

Result<Box> decode_box(const json& value, const std::string& where) {
    CW_ASSIGN(Fields f, object_fields(value, where + ".", where));
    Box box;
    CW_ASSIGN(box.x, f.number("x"));
    CW_ASSIGN(box.y, f.number("y"));
    CW_ASSIGN(box.width, f.number("width"));
    CW_ASSIGN(box.height, f.number("height"));
    CW_ASSIGN(box.radius, f.number("radius"));
    return box;
}

Result<Style> decode_style(const json& value, const std::string& where) {
    CW_ASSIGN(Fields f, object_fields(value, where + ".", where));
    Style style;
    CW_ASSIGN(style.fit, f.string("fit"));
    CW_ASSIGN(style.x, f.number("x"));
    CW_ASSIGN(style.y, f.number("y"));
    CW_ASSIGN(style.scale, f.number("scale"));
    CW_ASSIGN(style.textAnimation, f.string("textAnimation"));
    return style;
}

Result<Scene> decode_scene(const json& value, const std::string& where) {
    CW_ASSIGN(Fields f, object_fields(value, where + ".", where));
    Scene s;
    CW_ASSIGN(s.path, f.string("path"));
    CW_ASSIGN(s.kind, f.string("kind"));
    CW_ASSIGN(s.duration, f.number("duration"));
    CW_ASSIGN(s.trimStart, f.number("trimStart"));
    CW_ASSIGN(s.motion, f.string("motion"));
    CW_ASSIGN(s.transition, f.string("transition"));
    CW_ASSIGN(s.overlay, f.optional_string("overlay"));
    CW_ASSIGN(s.volume, f.single("volume"));
    CW_ASSIGN(s.background, f.optional_string("background"));
    CW_ASSIGN(s.foreground, f.optional_string("foreground"));
    // The box is optional as a whole, but once it is present all five of its numbers are required.
    // The style below follows the same rule.
    if (const json* box = f.find("box")) {
        CW_ASSIGN(s.box, decode_box(*box, where + ".box"));
    }
    if (const json* style = f.find("style")) {
        CW_ASSIGN(s.style, decode_style(*style, where + ".style"));
    }
    return s;
}

Result<Music> decode_music(const json& value) {
    CW_ASSIGN(Fields f, object_fields(value, "music.", "music"));
    Music m;
    CW_ASSIGN(m.path, f.string("path"));
    CW_ASSIGN(m.volume, f.single("volume"));
    CW_ASSIGN(m.fadeIn, f.number("fadeIn"));
    CW_ASSIGN(m.fadeOut, f.number("fadeOut"));
    return m;
}

// The comparison is exact, so "Video" does not match "video".
bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (value == a) return true;
    return false;
}

bool valid_scene(const Scene& s) {
    // isfinite keeps out infinity, which the lower bounds alone would let through. A trimStart of
    // -0.0 passes, since it compares equal to 0.
    return std::isfinite(s.duration) && s.duration >= 0.5 &&                       //
           std::isfinite(s.trimStart) && s.trimStart >= 0 &&                       //
           std::isfinite(s.volume) && s.volume >= 0 && s.volume <= 1 &&            //
           one_of(s.kind, {"image", "video", "card"}) &&                           //
           one_of(s.motion, {"none", "zoom", "pan"}) &&                            //
           one_of(s.transition, {"cut", "fade", "slide"});
}

bool valid_music(const Music& m) {
    return std::isfinite(m.volume) && m.volume >= 0 && m.volume <= 1 &&  //
           std::isfinite(m.fadeIn) && m.fadeIn >= 0 &&                   //
           std::isfinite(m.fadeOut) && m.fadeOut >= 0;
}

}  // namespace

Result<Film> decode_film(std::string_view json_text) {
    // The last argument turns exceptions off; malformed text comes back as a discarded value
    // instead.
    json doc = json::parse(json_text.begin(), json_text.end(), nullptr, false);
    if (doc.is_discarded()) return fail("The film description is not valid JSON");
    // Well-formed JSON of another kind, such as [1,2], is refused here.
    CW_ASSIGN(Fields f, object_fields(doc, "", "film"));
    Film film;
    CW_ASSIGN(film.width, f.integer("width"));
    CW_ASSIGN(film.height, f.integer("height"));
    CW_ASSIGN(film.fps, f.integer("fps"));
    const json* scenes = f.find("scenes");
    if (!scenes) return f.missing("scenes");
    if (!scenes->is_array()) return f.mistyped("scenes", "an array");
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        // The index in the path counts from zero, so the second scene reports as "scenes[1]".
        CW_ASSIGN(Scene scene, decode_scene((*scenes)[i], "scenes[" + std::to_string(i) + "]"));
        film.scenes.push_back(std::move(scene));
    }
    if (const json* music = f.find("music")) {
        CW_ASSIGN(film.music, decode_music(*music));
    }
    CW_ASSIGN(film.output, f.string("output"));
    CW_ASSIGN(film.cancel, f.string("cancel"));
    CW_ASSIGN(film.store, f.optional_string("store"));
    CW_ASSIGN(film.stream, f.optional_bool("stream"));
    return film;
}

Result<Film> read_film(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("The film description could not be read: " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return fail("The film description could not be read: " + path);
    return decode_film(text.str());
}

Status validate_film(const Film& film) {
    // Both sides must be even because 4:2:0 video stores one chroma sample for two pixels in each
    // direction. The smallest side that passes is therefore 2.
    auto size_ok = [](std::int64_t v) { return v >= 1 && v <= 6000 && v % 2 == 0; };
    // A wrong frame rate or scene count shares the message about the size. The order of the checks
    // in this function decides which message a film with several faults gets.
    if (!size_ok(film.width) || !size_ok(film.height) || film.fps != kFramesPerSecond ||
        film.scenes.empty() || film.scenes.size() > 30)
        return fail("Invalid video size");
    for (const Scene& s : film.scenes)
        if (!valid_scene(s)) return fail("Invalid scene");
    if (film.music && !valid_music(*film.music)) return fail("Invalid audio settings");
    double total = total_duration(film);
    // Only the exact store name "ads" raises the limit to 60 seconds; without a store, or with any
    // other, it is 30.
    double limit = film.store && *film.store == "ads" ? 60.0 : 30.0;
    // Written as a negation so that a NaN total would fail as well.
    if (!(total > 0) || total > limit) return fail("Invalid video duration");
    return {};
}

double total_duration(const Film& film) {
    double total = 0;
    for (const Scene& s : film.scenes) total += s.duration;
    return total;
}

std::int64_t frame_count(const Film& film) {
    // Rounds the sum once, not each scene: durations of 0.6 and 0.65 give 1.25 * 30 = 37.5 and so
    // 38 frames.
    return std::llround(total_duration(film) * kFramesPerSecond);
}

// Adds in the same order as total_duration, so an index at or past the end gives exactly the
// total.
double scene_start(const Film& film, std::size_t index) {
    double start = 0;
    for (std::size_t i = 0; i < index && i < film.scenes.size(); ++i) start += film.scenes[i].duration;
    return start;
}

}  // namespace clipwright

/*
 * Formats progress values as JSON lines and writes them to a C stream, flushing each report so
 * that a reader sees it at once.
 */
#include "progress.h"

#include <charconv>

namespace clipwright {

std::string progress_number(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string out(text, ec == std::errc() ? end : text);
    // A whole value such as 0 prints without a point and becomes "0.0".
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string progress_line(double value) { return "{\"progress\":" + progress_number(value) + "}"; }

void Progress::report(double value) {
    std::fputs((progress_line(value) + "\n").c_str(), out_);
    std::fflush(out_);
}

void Progress::finish() { std::fputs("{\"progress\":1}\n", out_); }

}  // namespace clipwright

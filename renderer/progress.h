// Progress lines on standard output: {"progress":<number>} with no spaces.
#pragma once

#include <cstdio>
#include <string>

namespace clipwright {

// The shortest decimal text that reads back as the same double, with at least one
// digit after the point (0.0, 0.425).
std::string progress_number(double value);
// One progress line, without the line feed.
std::string progress_line(double value);

class Progress {
public:
    explicit Progress(std::FILE* out) : out_(out) {}
    // Writes a progress line and flushes it.
    void report(double value);
    // Writes the final {"progress":1} line.
    void finish();

private:
    std::FILE* out_;
};

}  // namespace clipwright

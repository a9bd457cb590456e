// The two modes of the program: probing a media file and rendering a film.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "film.h"
#include "result.h"

namespace clipwright {

struct Streams {
    int input_fd = 0;          // the frame stream
    std::FILE* out = stdout;   // progress lines and the probe result
    std::FILE* err = stderr;   // the one failure line
};

// Renders the film described at `film_path` into its output file.
Status render(const std::string& film_path, const Streams& streams);

// Writes the probe result line of the media at `path`.
Status probe(const std::string& path, const Streams& streams);

// The program: picks the mode from the arguments (after the program name), runs it and
// returns the exit status, printing a failure as one line.
int run_program(const std::vector<std::string>& args, const Streams& streams);

}  // namespace clipwright

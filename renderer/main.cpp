/*
 * Passes the arguments after the program name to run_program().
 */
#include <string>
#include <vector>

#include "render.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return clipwright::run_program(args, clipwright::Streams{});
}

#include <cstdio>

int main() {
    std::fputs("clipwright: no film description given\n", stderr);
    return 1;
}

#include <cstdio>

int main() {
    std::puts("Talvoy: the desktop window is not built yet.");
    return 0;
}

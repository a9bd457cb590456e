// Splits a loop over picture rows across threads; each call waits for all of its parts.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace clipwright {

// Calls body(first, last) on disjoint ranges covering [begin, end).
template <class Body>
void parallel_rows(int begin, int end, Body&& body) {
    constexpr int kMinRows = 128;
    int rows = end - begin;
    if (rows <= 0) return;
    int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int parts = std::clamp(rows / kMinRows, 1, std::min(hardware, 16));
    if (parts == 1) {
        body(begin, end);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(std::size_t(parts - 1));
    int step = (rows + parts - 1) / parts;
    for (int first = begin + step; first < end; first += step)
        workers.emplace_back([&body, first, last = std::min(end, first + step)] { body(first, last); });
    body(begin, std::min(end, begin + step));
}

}  // namespace clipwright

// Waiting on a worker for work that the shell runs on its main thread.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/result.h"
#include "platform/main_thread.h"
#include "platform/shell.h"

namespace talvoy::app {

// platform::await_main_thread through the shell's main loop.
template <class T>
Result<T> on_main_thread(platform::Shell& shell, std::string closed_message,
                         std::function<void(std::function<void(Result<T>)>)> start) {
    return platform::await_main_thread<T>([&shell](std::function<void()> task) { shell.post_to_main(std::move(task)); },
                                          std::move(closed_message), std::move(start));
}

}  // namespace talvoy::app

// Waiting on a worker for work that the shell runs on its main thread and that answers later
// through a callback (dialogs, pickers).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/executor.h"
#include "base/result.h"
#include "platform/shell.h"

namespace talvoy::app {

// Posts `start` to the main thread with a one-shot `done`, and waits for its answer. When the
// callback is dropped without being called (or the post never runs), the answer is the failure
// `closed_message`. Call from a worker, never from the main thread.
template <class T>
Result<T> on_main_thread(platform::Shell& shell, std::string closed_message,
                         std::function<void(std::function<void(Result<T>)>)> start) {
    struct Slot {
        base::Promise<Result<T>> promise;
        std::string closed_message;
        ~Slot() { promise.set(fail(closed_message)); }  // ignored once answered
    };
    auto slot = std::make_shared<Slot>();
    slot->closed_message = std::move(closed_message);
    auto answer = slot->promise.future();
    shell.post_to_main([slot = std::move(slot), start = std::move(start)]() mutable {
        start([slot = std::move(slot)](Result<T> result) { slot->promise.set(std::move(result)); });
    });
    return answer.get();
}

}  // namespace talvoy::app

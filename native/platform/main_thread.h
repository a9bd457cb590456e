// Waiting on a worker for work that runs on the main thread and answers later through a
// callback (dialogs, pickers, the colour sampler).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/executor.h"
#include "base/result.h"

namespace talvoy::platform {

// Runs a task on the main thread (a shell's post_to_main).
using PostToMain = std::function<void(std::function<void()>)>;

// Posts `start` to the main thread with a one-shot `done`, and waits for its answer. When the
// callback is dropped without being called (or the post never runs), the answer is the failure
// `closed_message`. Call from a worker, never from the main thread.
template <class T>
Result<T> await_main_thread(const PostToMain& post, std::string closed_message,
                            std::function<void(std::function<void(Result<T>)>)> start) {
    struct Slot {
        base::Promise<Result<T>> promise;
        std::string closed_message;
        ~Slot() { promise.set(fail(closed_message)); }  // ignored once answered
    };
    auto slot = std::make_shared<Slot>();
    slot->closed_message = std::move(closed_message);
    auto answer = slot->promise.future();
    post([slot = std::move(slot), start = std::move(start)]() mutable {
        start([slot = std::move(slot)](Result<T> result) { slot->promise.set(std::move(result)); });
    });
    return answer.get();
}

}  // namespace talvoy::platform

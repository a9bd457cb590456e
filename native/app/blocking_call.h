// Blocking work of a command body: files, images, hashing, child processes and transfers run on
// the executor's blocking pool while the body waits for the answer.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/command.h"

namespace talvoy::app {

// Runs `work` on the blocking pool and waits for it; a body that throws answers `crashed`.
template <class F>
auto blocking(Invocation& call, std::string_view crashed, F work) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    return call.services()
        .executor.run_blocking([work = std::move(work), crashed = std::string(crashed)]() mutable -> R {
            try {
                return work();
            } catch (const std::exception&) {
                return fail(crashed);
            }
        })
        .get();
}

}  // namespace talvoy::app

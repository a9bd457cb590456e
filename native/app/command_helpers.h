// Helpers that several command wiring files share: file work on the blocking pool
// (blocking_call.h) and asking the native picker for one path.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/blocking_call.h"
#include "app/command.h"
#include "plugins/dialogs.h"

namespace talvoy::app {

// A native picker's single choice: nothing when cancelled. `kind` names the picker in the
// failures ("file", "folder").
inline Result<std::optional<std::filesystem::path>> pick_one(Invocation& call, plugins::PickRequest request,
                                                             std::string_view kind) {
    const auto& dialogs = call.services().dialogs;
    if (!dialogs) return fail("The " + std::string(kind) + " picker is not available");
    platform::Shell& shell = call.app();
    TALVOY_TRY(const auto picked,
               plugins::await_pick(*dialogs, [&shell](std::function<void()> task) { shell.post_to_main(std::move(task)); },
                                   std::move(request), "The " + std::string(kind) + " picker closed unexpectedly"));
    if (!picked || picked->empty()) return std::optional<std::filesystem::path>();
    if (!picked->front().is_absolute())
        return fail("Selected " + std::string(kind) + " is not a local filesystem path");
    return std::optional<std::filesystem::path>(picked->front());
}

}  // namespace talvoy::app

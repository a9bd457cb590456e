// The script the shell runs at document start in the page of the embedded interface: it
// installs window.__TALVOY_BRIDGE__ (invoke, registerCallback, unregisterCallback) and the
// hidden entry through which the shell delivers events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvoy::gtk {

// Name of the hidden delivery function on the bridge object: deliver(callbackId, message).
inline constexpr std::string_view deliver_function = "__deliver";

// `ipc_base` is the command endpoint ("ipc://localhost/"); `invoke_key` a per-process random
// value the endpoint requires, so only pages the shell prepared can call it. Pages of any
// other scheme than `page_scheme` get no bridge.
std::string bridge_script(std::string_view ipc_base, std::string_view invoke_key, std::string_view page_scheme);

// The script that delivers one event message (JSON text) to a page callback.
std::string delivery_script(std::int64_t callback, std::string_view message_json);

}  // namespace talvoy::gtk

// Reads the body of a page's request to the command endpoint.
#pragma once

#include <gio/gio.h>

#include <optional>

#include "platform/shell.h"

namespace talvoy::gtk {

// Everything `stream` holds up to its end, or nothing when a read fails part-way: a cut-off
// body must never pass for a whole one.
std::optional<platform::Bytes> read_all(GInputStream* stream);

}  // namespace talvoy::gtk

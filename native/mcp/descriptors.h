// How many HTTP connections the endpoint may hold without taking the descriptors the program
// needs for itself: its files, databases, and the webview's channels.
#pragma once

#include <cstddef>

namespace talvoy::mcp {

// Descriptors kept for the program beyond those open at start: a quarter of the limit, and
// never fewer than 64.
inline constexpr std::size_t kMinDescriptorReserve = 64;
// Connections answered 503 at once while every place is busy, beyond the places.
inline constexpr std::size_t kTurnAwayDescriptors = 8;
// The endpoint keeps at least this many places, however low the limit.
inline constexpr std::size_t kMinConnections = 4;

// The places below `limit` (the process's soft RLIMIT_NOFILE) once `open` descriptors, the
// reserve and the descriptors for turning connections away are set aside; never above `wanted`.
std::size_t connection_cap(std::size_t wanted, std::size_t limit, std::size_t open);

// connection_cap for this process now.
std::size_t connection_cap(std::size_t wanted);

}  // namespace talvoy::mcp

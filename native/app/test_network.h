// The host mapping of real-window tests: TALVOY_TEST_CONNECT_TO (mappings
// "HOST:PORT:ADDRESS:PORT", separated by commas) and TALVOY_TEST_CA_FILE (authorities trusted
// besides the system's) send every client of outside services to loopback fakes, while URLs
// and their guards stay as in production.
#pragma once

#include <functional>

#include "base/result.h"
#include "http/client.h"

namespace talvoy::app {

// The mapping for StartupOptions::network, honoured only when TALVOY_AUTOMATION is "1" and
// only while `driven_by_webdriver` answers true; without TALVOY_AUTOMATION=1 the settings are
// ignored, even when malformed, and the answer is empty. Fails with the first malformed
// mapping or "TALVOY_TEST_CA_FILE <path> cannot be read".
Result<std::function<http::Network()>> test_network_setting(std::function<bool()> driven_by_webdriver);

// Whether TALVOY_AUTOMATION is "1": the window may be driven by WebDriver, and interrupted jobs
// wait until it is, so they run with the test's host mapping.
bool automation_requested();

}  // namespace talvoy::app

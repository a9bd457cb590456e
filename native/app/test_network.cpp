/*
 * Turns environment variables into the network that tests use, in two stages. The settings are
 * read and parsed once, so a malformed one fails at start-up; the returned function then decides
 * at each call whether WebDriver drives the window and the mapping applies.
 */
#include "app/test_network.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace talvoy::app {
namespace {

// Unset and empty look the same to callers. The view points into the environment, so it must not
// be used after the variable changes.
std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

Result<http::Network> read_mapping(std::string_view list, std::string_view ca_file) {
    http::Network network;
    while (!list.empty()) {
        const auto comma = list.find(',');
        // Without a comma, find gives npos and substr takes the whole rest: "A,B" yields A then B,
        // and "A," yields just A.
        TALVOY_TRY(auto mapping, http::parse_connect_to(list.substr(0, comma)));
        network.connect_to.push_back(std::move(mapping));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    if (!ca_file.empty() && !std::ifstream(std::string(ca_file)).good())
        return fail("TALVOY_TEST_CA_FILE " + std::string(ca_file) + " cannot be read");
    network.extra_ca_file = std::string(ca_file);
    return network;
}

}  // namespace

bool automation_requested() { return variable("TALVOY_AUTOMATION") == "1"; }

Result<std::function<http::Network()>> test_network_setting(std::function<bool()> driven_by_webdriver) {
    if (!automation_requested()) return std::function<http::Network()>();
    const auto list = variable("TALVOY_TEST_CONNECT_TO");
    const auto ca_file = variable("TALVOY_TEST_CA_FILE");
    if (list.empty() && ca_file.empty()) return std::function<http::Network()>();
    TALVOY_TRY(auto network, read_mapping(list, ca_file));
    return std::function<http::Network()>([network = std::move(network), driven = std::move(driven_by_webdriver)] {
        return driven && driven() ? network : http::Network{};
    });
}

}  // namespace talvoy::app

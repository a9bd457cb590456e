// Edits an agent's settings file and kills itself (SIGKILL) when the edit reaches a step, so a
// test can look at what a sudden end leaves behind:
//   mcp_setup_probe <claude|codex> <settings file> <port> <step> [<nth time the step is reached>]
#include <signal.h>

#include <cstdlib>
#include <string>

#include "mcp/setup.h"

namespace {
std::string g_step;
int g_remaining = 1;
}  // namespace

int main(int argc, char** argv) {
    using namespace talvoy::mcp::setup;
    if (argc < 5) return 2;
    const auto assistant = assistant_from(argv[1]);
    if (!assistant) return 2;
    g_step = argv[4];
    if (argc > 5) g_remaining = std::atoi(argv[5]);
    set_step_hook([](const char* step) {
        if (g_step == step && --g_remaining == 0) ::raise(SIGKILL);
    });
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[3]));
    return configure_at(argv[2], *assistant, "tok", port, false) ? 0 : 1;
}

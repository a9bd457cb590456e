// libFuzzer target: the MCP endpoint's reading of a request body, as the transport does it: the
// strict JSON parse, the message's kind, the revision it asks for and the default answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json.h"
#include "mcp/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvoy;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    auto message = json::parse(body);
    if (!message) return 0;
    (void)json::compact(*message);
    switch (mcp::kind_of(*message)) {
        case mcp::MessageKind::request:
            if ((*message)["method"] == "initialize") {
                (void)mcp::initialize_result(mcp::agreed_revision((*message)["params"]), "0.0.0");
            } else {
                (void)json::compact(mcp::default_answer(*message));
            }
            break;
        default:
            break;
    }
    return 0;
}

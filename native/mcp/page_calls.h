// Tool requests of the MCP endpoint wait for the page's answer (answer_tools) on a thread each,
// outside the server's thread. The server's thread joins each thread when its answer comes back,
// so no caller outlives the server's run and a stop that was waited for leaves none behind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio.hpp>

#include "base/json.h"
#include "mcp/bridge.h"
#include "mcp/mcp_state.h"

namespace talvoy::mcp {

struct PageCall {
    McpState state;
    EmitRequest emit;
    Connection caller;
    std::string session;
    json::Json request;
    std::shared_ptr<CancelToken> abandon;
};

// Touched only on the server's thread.
class PageCalls {
public:
    // The call's answer, awaited on a thread of its own; the coroutine resumes on `executor`.
    // `keep` holds what owns these calls (the server) until the thread is done.
    boost::asio::awaitable<json::Json> answer(std::shared_ptr<const void> keep, boost::asio::any_io_executor executor,
                                              PageCall call);
    // After an aborted run: threads whose answers never came back finish alone.
    void detach_all();

private:
    struct Initiation;
    void join(std::uint64_t number);

    std::map<std::uint64_t, std::thread> callers_;
    std::uint64_t next_ = 0;
};

}  // namespace talvoy::mcp

/*
 * Sends HTTP requests over libcurl and follows redirects itself. Client::send loops over hops, and
 * each hop goes through send_once, which borrows a handle from a process-wide pool, sets it up
 * from the settings and the request, and runs it with perform. During the run on_header and
 * on_body fill a Transfer, whose flags decide afterwards which error is reported. A handle goes
 * back to the pool only after a complete exchange, so its open connections serve later requests
 * with the same origin and network settings. The rest reads URLs, header text and host mappings.
 */
#include "http/client.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/blocking.h"

namespace talvoy::http {

namespace {

using Clock = std::chrono::steady_clock;

// Called by the Client constructor and by the URL functions, which work without a Client.
// call_once makes threads that arrive together wait until libcurl is set up.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               // The bytes are taken as unsigned char because tolower is undefined for negative
               // values, which a plain char above 127 can be.
               return std::tolower(x) == std::tolower(y);
           });
}

// Text of nothing but white space gives an empty string. on_header relies on this to take the line
// ending off header values.
std::string trim(std::string_view text) {
    const auto* ws = " \t\r\n";
    const auto begin = text.find_first_not_of(ws);
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(ws);
    return std::string(text.substr(begin, end - begin + 1));
}

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using List = std::unique_ptr<curl_slist, ListDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Adds a copy of the line, so the caller's string may go at once. On failure libcurl returns null
// and leaves the list as it was, still owned by `list`.
bool append(List& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) return false;
    (void)list.release();
    // The old pointer was released first because `next` is the head of the same chain; resetting
    // over it would free the nodes just kept.
    list.reset(next);
    return true;
}

// A body collected in blocks and joined once at the end, so a large body never needs the room
// of two copies while it grows, as one string reallocating would.
class BodyBuffer {
public:
    std::uint64_t size() const { return size_; }

    // Fills the last block before opening another, so each block but the last is full. For
    // example, 2.5 MiB put into an empty buffer gives blocks of 1, 1 and 0.5 MiB.
    void append(const char* data, std::size_t length) {
        size_ += length;
        while (length > 0) {
            if (blocks_.empty() || blocks_.back().size() == kBlock) {
                blocks_.emplace_back();
                // Reserved in full, so the block does not move while it fills.
                blocks_.back().reserve(kBlock);
            }
            const std::size_t n = std::min(length, kBlock - blocks_.back().size());
            blocks_.back().append(data, n);
            data += n;
            length -= n;
        }
    }

    // The whole body; each block is released as soon as it is copied.
    std::string take() {
        std::string out;
        out.reserve(size_);
        for (; !blocks_.empty(); blocks_.pop_front()) out += blocks_.front();
        size_ = 0;
        return out;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::deque<std::string> blocks_;
    std::uint64_t size_ = 0;
};

// What one libcurl transfer collects.
struct Transfer {
    Headers headers;
    BodyBuffer body;
    bool headers_complete = false;  // the final (non-1xx) response's header block ended
    // The status of the latest status line, which is the final one's when headers_complete is set;
    // 0 if the line held no readable number.
    long interim_status = 0;
    // A limit of 0 means that no body byte is accepted, not that there is no limit.
    std::uint64_t max_body = 0;
    bool check_length = true;  // false for HEAD, whose Content-Length describes another answer
    bool too_large = false;
    const BodySink* sink = nullptr;  // the caller's, for the final response's body
    // Body bytes accepted so far, never more than max_body.
    std::uint64_t received = 0;
    // Set by on_body when the sink refuses a piece and by perform when the abort check says stop.
    bool aborted = false;
};

// Whether the Content-Length of a finished header block announces more than the limit.
bool announces_too_much(const Transfer& transfer) {
    const std::string* length = find_header(transfer.headers, "Content-Length");
    if (!transfer.check_length || length == nullptr) return false;
    std::uint64_t announced = 0;
    // The whole value must be digits to count. With a limit of 10, "10" passes and "11" is too
    // much, while "11x" is ignored here and left to the count in on_body.
    const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), announced);
    // A length too large to read is too large to take.
    if (error == std::errc::result_out_of_range) return true;
    return error == std::errc() && end == length->data() + length->size() && announced > transfer.max_body;
}

// libcurl calls this once for each header line, the status line and the closing blank line
// included. Returning anything but the line's length makes it end the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A transfer can bring several header blocks, such as a 103 before the 200. Each status
        // line starts afresh, so only the last block's headers reach the Response.
        transfer->headers.clear();
        transfer->headers_complete = false;
        const auto space = line.find(' ');
        transfer->interim_status =
            space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
        return line.size();
    }
    if (line == "\r\n" || line == "\n") {
        // The blank line after a 1xx block does not complete the headers. A status that could not
        // be read counts as final, so the length check is still made.
        if (transfer->interim_status >= 200 || transfer->interim_status == 0) {
            transfer->headers_complete = true;
            if (announces_too_much(*transfer)) {
                transfer->too_large = true;
                return 0;  // ends the transfer before any of the body is read
            }
        }
        return line.size();
    }
    const auto colon = line.find(':');
    // Split at the first colon, so a value may hold more of them. A line without one is skipped,
    // and repeated names keep an entry each in the order received.
    if (colon != std::string_view::npos) {
        transfer->headers.push_back(
            Header{trim(line.substr(0, colon)), trim(line.substr(colon + 1))});
    }
    return line.size();
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Written as a subtraction so that no sum can overflow; it cannot go below zero, as received
    // never passes max_body. With a limit of 100 and 90 received, 10 more bytes pass and 11 do
    // not.
    if (length > transfer->max_body - transfer->received) {
        transfer->too_large = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    transfer->received += length;
    // A redirect's body is never the caller's: it is dropped, bounded all the same.
    const bool redirect = transfer->interim_status >= 300 && transfer->interim_status < 400;
    if (transfer->sink != nullptr && !redirect) {
        // A false answer from the sink stops the transfer. The flag lets send_once tell this from
        // a write error of libcurl's own.
        if (!(*transfer->sink)(std::string_view(data, length))) {
            transfer->aborted = true;
            return 0;
        }
        return length;
    }
    // Reached without a sink, and for a 3xx answer even with one; these bytes become the body of
    // the Response.
    transfer->body.append(data, length);
    return length;
}

// The codes Client::send may follow. Others such as 300 and 304 go back to the caller as they are,
// though on_body keeps any 3xx body from the sink.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool has_header(const Headers& headers, std::string_view name) {
    return find_header(headers, name) != nullptr;
}

// Takes out every entry of that name, not just the first.
void remove_header(Headers& headers, std::string_view name) {
    std::erase_if(headers, [&](const Header& h) { return equals_ignoring_case(h.name, name); });
}

// TLS sessions and name lookups shared by every handle of the process, so a new connection to
// a host seen before resumes its TLS session. Guarded by one lock per kind of data.
CURLSH* shared_data() {
    // Static, so the lock functions reach it without a capture, which they need to convert to
    // plain function pointers for libcurl.
    static std::mutex locks[CURL_LOCK_DATA_LAST];
    static CURLSH* share = [] {
        CURLSH* created = curl_share_init();
        // A null share is kept for good; send_once then leaves the option out and each handle
        // works with its own data.
        if (created == nullptr) return created;
        curl_share_setopt(created, CURLSHOPT_LOCKFUNC,
                          +[](CURL*, curl_lock_data data, curl_lock_access, void*) { locks[data].lock(); });
        curl_share_setopt(created, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void*) { locks[data].unlock(); });
        curl_share_setopt(created, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(created, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        return created;
    }();
    return share;
}

// Connections are made close-on-exec: kept open between exchanges, they must not pass into the
// programs this process starts.
curl_socket_t open_socket(void*, curlsocktype purpose, curl_sockaddr* address) {
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    // The flag is set in the same call that makes the socket, so a program started by another
    // thread at that moment cannot inherit it.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// One transfer handle with the multi handle that holds its connections. A handle is used by one
// thread at a time; between exchanges it waits in the pool with its connections open.
struct Handle {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string key;  // where its connections lead

    Handle() = default;
    // Leaves the other handle with null pointers, so its destructor closes nothing.
    Handle(Handle&& other) noexcept
        : multi(std::exchange(other.multi, nullptr)), easy(std::exchange(other.easy, nullptr)), key(std::move(other.key)) {}
    // Swapping hands this object's old handles to `other`, whose destructor frees them. The pool
    // needs this when erasing from the middle of its deque moves the later entries down.
    Handle& operator=(Handle&& other) noexcept {
        std::swap(multi, other.multi);
        std::swap(easy, other.easy);
        std::swap(key, other.key);
        return *this;
    }
    // perform has already taken the easy handle out of the multi handle, so each can be freed by
    // itself, the easy one first.
    ~Handle() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (multi != nullptr) curl_multi_cleanup(multi);  // closes its connections
    }
};

// Idle handles by the origin and network settings they connected with, newest last. libcurl
// checks again that a kept connection matches a request (host, port, TLS settings, mapping)
// before it reuses one.
class HandlePool {
public:
    // Never destroyed: threads that outlive main may still hand handles back.
    static HandlePool& shared() {
        static auto* pool = new HandlePool;
        return *pool;
    }

    // Looks from the newest back, as its connections are the likeliest to be still open. A handle
    // found leaves the pool, so no other thread can get it. With no match a new one is made,
    // outside the lock.
    std::optional<Handle> take(const std::string& key) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
                if (it->key != key) continue;
                Handle found = std::move(*it);
                // A reverse iterator's base is one element further on, so next(it).base() is the
                // forward iterator to the element `it` stands for.
                idle_.erase(std::next(it).base());
                return found;
            }
        }
        Handle made;
        made.multi = curl_multi_init();
        made.easy = curl_easy_init();
        // If just one of the two was made, the destructor of `made` frees it.
        if (made.multi == nullptr || made.easy == nullptr) return std::nullopt;
        made.key = key;
        return made;
    }

    // Keeps a handle whose last exchange ended well; the oldest idle one goes past the limit.
    void give(Handle handle) {
        curl_easy_reset(handle.easy);  // drops pointers into the finished request; keeps connections
        // Declared before the lock, so it is destroyed after the lock is released: closing the
        // dropped connections does not hold up other threads.
        std::optional<Handle> dropped;
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(handle));
        if (idle_.size() > kMostIdle) {
            dropped = std::move(idle_.front());
            idle_.pop_front();
        }
    }

    void clear() {
        // The idle handles are swapped out under the lock and closed once it is released. Handles
        // in use are not touched and may still come back to the pool later.
        std::deque<Handle> closing;
        {
            std::lock_guard lock(mutex_);
            closing.swap(idle_);
        }
    }

private:
    static constexpr std::size_t kMostIdle = 16;
    std::mutex mutex_;
    std::deque<Handle> idle_;
};

// The pool key of a request: its origin and the network settings its connection depends on.
std::string pool_key(const std::string& url, const Network& network) {
    // The origin has its host in lower case and its port filled in, so different paths, or
    // spellings of the host, share a key. A URL that cannot be read is its own key.
    const auto origin = origin_of(url);
    std::string key = origin ? origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port) : url;
    for (const auto& rule : network.connect_to)
        key += "|" + rule.host + ":" + std::to_string(rule.port) + ":" + rule.address + ":" + std::to_string(rule.to_port);
    key += "|" + network.extra_ca_file;
    return key;
}

// Runs the transfer on the handle's multi handle, asking `abort` (when given) every 100 ms;
// answers CURLE_ABORTED_BY_CALLBACK when it asked to stop. Removing the handle in the middle of a
// transfer closes its connection; after a complete one the connection stays with the multi handle.
CURLcode perform(const Handle& handle, const AbortCheck& abort, bool& aborted) {
    if (curl_multi_add_handle(handle.multi, handle.easy) != CURLM_OK) return CURLE_FAILED_INIT;
    constexpr auto kLook = std::chrono::milliseconds(100);
    // The first question comes after 100 ms, so a transfer that ends sooner is never asked about.
    auto next_look = Clock::now() + kLook;
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(handle.multi, &running) != CURLM_OK) {
            // A failure of the multi handle itself is reported as a receive error, which send_once
            // sorts by whether the headers had arrived.
            code = CURLE_RECV_ERROR;
            break;
        }
        if (running == 0) {
            int left = 0;
            // The transfer's own result comes only through this queue; `running` at 0 says that it
            // ended, not how.
            while (CURLMsg* message = curl_multi_info_read(handle.multi, &left)) {
                if (message->msg == CURLMSG_DONE) code = message->data.result;
            }
            break;
        }
        if (!abort) {
            // With nobody to ask, the wait may be long: it ends early when the socket has
            // something to do.
            curl_multi_poll(handle.multi, nullptr, 0, 1000, nullptr);
            continue;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_look - Clock::now());
        // Waits for traffic, but no longer than the next question is due. The lower bound keeps a
        // late moment from giving a negative wait.
        curl_multi_poll(handle.multi, nullptr, 0, static_cast<int>(std::max<long>(0, wait.count())), nullptr);
        if (Clock::now() >= next_look) {
            if (abort()) {
                aborted = true;
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            next_look = Clock::now() + kLook;
        }
    }
    curl_multi_remove_handle(handle.multi, handle.easy);
    return code;
}

// Headers that carry credentials for the host they were first sent to.
constexpr std::string_view kCredentialHeaders[] = {"Authorization", "Cookie",
                                                   "Proxy-Authorization"};

}  // namespace

// The first entry of that name wins. The pointer leads into `headers` and holds only while that
// list is unchanged.
const std::string* find_header(const Headers& headers, std::string_view name) {
    for (const auto& header : headers)
        if (equals_ignoring_case(header.name, name)) return &header.value;
    return nullptr;
}

// libcurl is set up here, before send can ask the pool for a handle.
Client::Client(Settings settings) : settings_(std::move(settings)) { global_init(); }

namespace {

// One of the two is set on each return from send_once, so Client::send may read the response once
// it has seen no error.
struct HopResult {
    std::optional<Response> response;
    std::optional<TransportError> error;
};

// Makes one exchange without following redirects. libcurl keeps pointers to the Transfer, the
// lists and the body, so these must live until perform returns. A return before the handle is
// given back destroys it and closes its connections.
HopResult send_once(const Settings& settings, const Request& request, const Watch& watch,
                    std::optional<std::chrono::milliseconds> remaining) {
    auto handle = HandlePool::shared().take(pool_key(request.url, settings.network));
    if (!handle) return {std::nullopt, TransportError{TransportError::Kind::invalid_request, "no handle"}};
    CURL* h = handle->easy;
    Transfer transfer;
    transfer.max_body = settings.max_body_bytes;
    // A HEAD answer may announce the length of a large body that is never sent, and must not be
    // refused for it.
    transfer.check_length = request.method != "HEAD";
    if (watch.body_sink) transfer.sink = &watch.body_sink;

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Client::send follows redirects itself, as it asks `redirects` about each target and drops
    // credentials between hosts.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time limits, which would disturb the other threads
    // of the process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (CURLSH* share = shared_data()) curl_easy_setopt(h, CURLOPT_SHARE, share);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    if (!settings.only_given_headers) {
        // libcurl undoes content encodings before it calls on_body, so the body limit is counted
        // on the decoded bytes.
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(h, CURLOPT_USERAGENT, settings.user_agent.c_str());
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings.connect_timeout.count()));
    // At least 1, because libcurl takes 0 as no time limit.
    if (remaining) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, std::max<long>(1, remaining->count()));

    // A rule a:443:b:8443 connects to b on port 8443 for requests to a on port 443; the Host
    // header and the TLS name stay a.
    List connect_to;
    for (const auto& rule : settings.network.connect_to) {
        const auto line = rule.host + ":" + std::to_string(rule.port) + ":" + rule.address + ":" +
                          std::to_string(rule.to_port);
        if (!append(connect_to, line))
            return {std::nullopt, TransportError{TransportError::Kind::invalid_request, "out of memory"}};
    }
    if (connect_to) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
    if (!settings.network.extra_ca_file.empty()) {
        // With a file of our own libcurl would trust only that file; keep the system's too.
        curl_easy_setopt(h, CURLOPT_CAINFO, settings.network.extra_ca_file.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
    }

    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // This changes only the method word; a body is sent because of the POSTFIELDS option
        // below.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // A POST without a body still sends an empty one, so that it announces a length of 0. A body
    // on GET or HEAD is not sent, since POSTFIELDS would make the transfer a POST.
    const bool sends_body = request.body.has_value() || request.method == "POST";
    if (sends_body && request.method != "GET" && request.method != "HEAD") {
        static const std::string kNoBody;
        const std::string& body = request.body ? *request.body : kNoBody;
        // With the size given, libcurl does not look for a terminating zero, so a body may hold
        // zero bytes. It does not copy the data, which is why the empty body is static.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    }

    List headers;
    for (const auto& header : request.headers) {
        // For libcurl "Name:" means to leave the header out, while "Name;" sends it with an empty
        // value.
        const auto line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!append(headers, line))
            return {std::nullopt, TransportError{TransportError::Kind::invalid_request, "out of memory"}};
    }
    // libcurl would otherwise add a form content type and an Expect handshake of its own.
    if (!has_header(request.headers, "Content-Type")) (void)append(headers, "Content-Type:");
    (void)append(headers, "Expect:");
    if (settings.only_given_headers && !has_header(request.headers, "Accept")) (void)append(headers, "Accept:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = CURLE_OK;
    {
        // The transfer waits on the network: on an executor worker, let the pool cover for it.
        base::BlockingScope waiting;
        code = perform(*handle, watch.abort, transfer.aborted);
    }
    // The flags are looked at before the code, since a callback that stops the transfer also shows
    // up as a libcurl write error and would be taken for an unreadable body.
    if (transfer.aborted)
        return {std::nullopt, TransportError{TransportError::Kind::aborted, "ended by the caller"}};
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.too_large)
        return {std::nullopt, TransportError{TransportError::Kind::body_too_large, "body larger than allowed"}};
    if (code != CURLE_OK) {
        // Tells an answer that broke off in its body from none at all: a connection lost after the
        // headers is body_unreadable, one lost before them is no_response.
        const bool got_headers = transfer.headers_complete && status != 0;
        const auto kind = code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL
                              ? TransportError::Kind::invalid_request
                          : got_headers ? TransportError::Kind::body_unreadable
                                        : TransportError::Kind::no_response;
        return {std::nullopt, TransportError{kind, curl_easy_strerror(code)}};
    }
    // Given back while the lists and the Transfer still live, so the reset in `give` clears
    // libcurl's pointers before what they lead to is gone.
    HandlePool::shared().give(std::move(*handle));
    Response response;
    response.status = status;
    response.headers = std::move(transfer.headers);
    response.body = transfer.body.take();
    response.url = request.url;
    return {std::move(response), std::nullopt};
}

}  // namespace

Outcome Client::send(const Request& request) const { return send(request, Watch()); }

void close_idle_connections() { HandlePool::shared().clear(); }

// Sends one hop after another until an answer is not a redirect, is not to be followed, or fails.
// An unfollowed redirect is returned as an ordinary response, not as an error.
Outcome Client::send(const Request& original, const Watch& watch) const {
    const auto started = Clock::now();
    // The caller's request is sent as it is; a copy is made only when a redirect changes it, so
    // a large body is never copied on its way out.
    std::optional<Request> changed;
    const Request* request = &original;
    std::vector<std::string> visited;
    for (;;) {
        std::optional<std::chrono::milliseconds> remaining;
        // The limit covers all hops together: with 10 s in all and 4 s spent on the first, the
        // second gets 6 s. Zero or less means no overall limit.
        if (settings_.total_timeout.count() > 0) {
            remaining = settings_.total_timeout -
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            if (remaining->count() <= 0)
                return TransportError{TransportError::Kind::no_response, "time limit reached"};
        }
        // Added before sending, so the list starts with the caller's URL and ends with the one
        // that gave the response.
        visited.push_back(request->url);
        auto hop = send_once(settings_, *request, watch, remaining);
        if (hop.error) return std::move(*hop.error);
        Response& response = *hop.response;
        response.visited = visited;

        const std::string* location = response.header("Location");
        if (!is_redirect(response.status) || location == nullptr || !settings_.redirects)
            return std::move(response);
        const std::string target = resolve_location(request->url, *location);
        // The loop has no limit on hops of its own: `redirects` gets the target with all URLs
        // asked so far and decides when to stop.
        if (target.empty() || !settings_.redirects(target, visited)) return std::move(response);

        // Copied at the first redirect followed; later hops edit the same copy, so changes add up
        // from hop to hop.
        if (!changed) {
            changed = original;
            request = &*changed;
        }
        Request& next = *changed;
        const auto from = origin_of(next.url);
        const auto to = origin_of(target);
        // An origin that cannot be read counts as another host. Headers removed here do not
        // return, even if a later redirect leads back to the first host.
        if (!from || !to || from->host != to->host || from->port != to->port) {
            for (const auto name : kCredentialHeaders) remove_header(next.headers, name);
        }
        // A POST answered with 301 or 302 goes on as GET, but a PUT stays a PUT. A 303 turns all
        // but HEAD into GET, and 307 and 308 keep method and body.
        const bool becomes_get =
            response.status == 303 ? next.method != "HEAD"
                                   : (response.status == 301 || response.status == 302) &&
                                         next.method == "POST";
        if (becomes_get) {
            next.method = "GET";
            next.body.reset();
            // These two describe the body just dropped.
            remove_header(next.headers, "Content-Type");
            remove_header(next.headers, "Content-Length");
        }
        next.url = target;
    }
}

// Gives the absolute URL of a Location value, or an empty string if either part cannot be read, in
// which case send returns the redirect itself. From the path /a/b, the location "c" leads to /a/c.
std::string resolve_location(std::string_view base, std::string_view location) {
    global_init();
    Url url(curl_url());
    if (!url) return {};
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK) return {};
    // Setting a URL on a handle that already holds one resolves it against that one, so the base
    // has to go in first. Unknown schemes are let through here, for `redirects` to judge.
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(),
                     CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return {};
    std::string resolved(text);
    // libcurl allocated the text, so it goes back through curl_free after the copy.
    curl_free(text);
    return resolved;
}

std::optional<Origin> origin_of(std::string_view text) {
    global_init();
    Url url(curl_url());
    if (!url) return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(url.get(), which, &value, flags) != CURLUE_OK) return std::nullopt;
        std::string out(value);
        curl_free(value);
        return out;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    // The flag fills in the scheme's usual port, so an https URL without one gives 443. A scheme
    // without a known port ends up with 0 below.
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host) return std::nullopt;
    Origin origin;
    origin.scheme = *scheme;
    origin.host = *host;
    // Host names do not depend on case; lower case lets send and pool_key compare them as plain
    // strings.
    std::transform(origin.host.begin(), origin.host.end(), origin.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    origin.port = port ? std::atoi(port->c_str()) : 0;
    return origin;
}

// The characters HTTP allows in methods and header names. The ranges are spelled out so the locale
// has no say, and empty text is refused.
bool is_token(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

// A line break would start another header line, and a zero byte would cut the value short where
// libcurl reads it as a C string. An empty value passes.
bool is_header_value(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// The views lead to string literals and stay valid for good. A code not listed gives an empty
// view, which callers must expect.
std::string_view reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return {};
    }
}

namespace {

// from_chars takes neither leading spaces nor a plus sign, and the end check refuses anything
// after the digits. So "80" passes, while "80a", "0", "65536" and empty text do not.
std::optional<int> port_number(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
    return port;
}

}  // namespace

// Takes the first two colons and the last as separators, so the address between them may hold
// colons, as an IPv6 one does. In "h:80:a:b:81" the colons at 1, 4 and 8 give host h, port 80,
// address a:b and port 81.
Result<ConnectTo> parse_connect_to(std::string_view text) {
    const auto invalid = [text](std::string_view reason) {
        return fail("invalid host mapping `" + std::string(text) + "`: " + std::string(reason));
    };
    const auto first = text.find(':');
    const auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
    const auto last = text.rfind(':');
    // With only two colons, as in "h:80:a", the last is also the second, so there is no target
    // port.
    if (second == std::string_view::npos || last <= second)
        return invalid("expected HOST:PORT:ADDRESS:PORT");
    ConnectTo mapping;
    mapping.host = std::string(text.substr(0, first));
    mapping.address = std::string(text.substr(second + 1, last - second - 1));
    const auto port = port_number(text.substr(first + 1, second - first - 1));
    const auto to_port = port_number(text.substr(last + 1));
    if (mapping.host.empty() || mapping.address.empty()) return invalid("a host or address is empty");
    if (!port || !to_port) return invalid("a port is not a number from 1 to 65535");
    mapping.port = *port;
    mapping.to_port = *to_port;
    return mapping;
}

}  // namespace talvoy::http

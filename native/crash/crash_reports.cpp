/*
 * Turns faults into events, keeps them in an outbox folder and delivers them to the crash-report
 * service. init creates the process's one client, installs fatal handlers that call its report
 * method, and starts a thread that drains what earlier runs left. A report is stored before it is
 * sent and its file stays while delivery asks for a retry, so an interrupted send is tried again
 * at a later start. The mutex sending_ keeps deliveries within the process apart, and a lock file
 * does the same for drains by several processes.
 */
#include "crash/crash_reports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "crash/fatal_handlers.h"
#include "crash/images.h"
#include "crash/scrub.h"
#include "crash/settings.h"
#include "crash/signal_record.h"

namespace talvoy::crash {

namespace fs = std::filesystem;

namespace {

// "<data folder>/crash-reports"; empty when the user has no home folder to hold it.
fs::path default_outbox() {
    // An empty or relative XDG_DATA_HOME is ignored: with "data" there and the home folder
    // /home/u, the base is /home/u/.local/share.
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        data = xdg;
    } else if (const std::string home = current_home(); !home.empty()) {
        data = fs::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return data / "com.brenvaltiko.talvoy" / "crash-reports";
}

std::int64_t now_ms() { return base::SystemClock::instance().now_ms(); }

// Holds the outbox's lock file while one process sends from it.
class OutboxLock {
public:
    explicit OutboxLock(const fs::path& folder)
        : fd_(open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        // LOCK_NB makes a second process give up at once and not wait. The lock belongs to the
        // open descriptor, so the system releases it even when the process dies; the .lock file
        // itself stays behind.
        locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~OutboxLock() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor twice and drop the lock early.
    OutboxLock(const OutboxLock&) = delete;
    OutboxLock& operator=(const OutboxLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

// The envelope of a stored report; nothing for a file that is not one (it is deleted).
std::optional<std::string> stored_envelope(const fs::path& path, const Dsn& dsn) {
    auto text = base::read_file(path);
    if (!text) return std::nullopt;
    // An .envelope file already holds the bytes to send. Other files are read as signal records,
    // whose event is built only now and passes through before_send just as in report.
    if (path.extension() == ".envelope") return std::move(*text);
    const auto record = read_signal_record(*text);
    if (!record) return std::nullopt;
    const json::Json event = fault_event(record->fault, record->settings, now_ms());
    const auto payload = before_send(event);
    if (!payload) return std::nullopt;
    return envelope(dsn, event["event_id"].get<std::string>(), *payload, now_ms());
}

}  // namespace

Options default_options() {
    Options options;
    options.dsn = settings::kDsn;
    // Test runs point reporting elsewhere (a loopback sink) or switch it off (empty).
    if (const char* test_dsn = std::getenv("TALVOY_TEST_CRASH_DSN")) options.dsn = test_dsn;
    options.backend_url = settings::kBackendUrl;
    options.production_deployment = settings::kProductionDeployment;
    return options;
}

std::string environment_for(std::string_view backend_url, std::string_view production_deployment) {
    // Searching for an empty name succeeds at position 0, so without the first test an unset
    // deployment would make each URL count as production.
    return !production_deployment.empty() && backend_url.find(production_deployment) != std::string_view::npos
               ? "production"
               : "development";
}

namespace {

// The ingest answers with a short record ({"id": ...}); nothing more is read.
constexpr std::uint64_t kMaxAnswerBytes = 64 * 1024;

http::Settings with_answer_limit(http::Settings http) {
    http.max_body_bytes = kMaxAnswerBytes;
    return http;
}

}  // namespace

Client::Client(Dsn dsn, EventSettings settings, Outbox outbox, http::Settings http)
    : dsn_(std::move(dsn)),
      settings_(std::move(settings)),
      outbox_(std::move(outbox)),
      http_(with_answer_limit(std::move(http))) {}

void Client::report(const Fault& fault) {
    const json::Json event = fault_event(fault, settings_, now_ms());
    const auto payload = before_send(event);
    if (!payload) return;
    const std::string bytes = envelope(dsn_, event["event_id"].get<std::string>(), *payload, now_ms());
    // Stored before the wait for the lock, so the report survives if that wait times out or the
    // process ends during the send.
    const auto stored = outbox_.store(event["event_id"].get<std::string>(), bytes);
    // When another delivery is under way (possibly on this very thread) the next start sends it.
    std::unique_lock lock(sending_, std::defer_lock);
    // The wait is bounded by the total time-out, so a failing process is not held up by a long
    // drain.
    if (!stored || !lock.try_lock_for(http_.settings().total_timeout)) return;
    send_stored(*stored, bytes);
}

void Client::send_pending() {
    // Held for the whole drain, so a report made on another thread meanwhile waits its turn. This
    // wait has no limit, which suits the background thread that init starts for it.
    std::unique_lock lock(sending_);
    const OutboxLock outbox_lock(outbox_.folder());
    if (!outbox_lock.locked()) return;
    for (const fs::path& path : outbox_.pending()) {
        // A report of this process's own fault may already lie here; it is sent at the next start.
        if (fault_in_progress()) return;
        const auto bytes = stored_envelope(path, dsn_);
        if (!bytes) {
            std::error_code ignored;
            // Removing an unusable file keeps it from being tried again at each start.
            fs::remove(path, ignored);
            continue;
        }
        if (deliver(http_, dsn_, *bytes) == Delivery::retry_later) return;  // the service is away
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

void Client::send_stored(const fs::path& path, const std::string& envelope) {
    std::error_code missing;
    // report stores its file before it holds sending_, so a drain on another thread may list, send
    // and delete that file first. Without this check the event would go out twice.
    if (!fs::exists(path, missing)) return;  // the outbox's drain sent it meanwhile
    if (deliver(http_, dsn_, envelope) == Delivery::retry_later) return;
    std::error_code ignored;
    fs::remove(path, ignored);
}

void Client::report_command_fault(const std::shared_ptr<Client>& client, std::string_view command) {
    if (!client) return;
    // Must run on the calling thread, before the new one starts: the exception being handled is
    // known only to the thread that caught it.
    Fault fault = describe_current_exception();
    fault.mechanism = "command";
    fault.value = "command " + std::string(command) + ": " + fault.value;
    // The thread holds its own reference to the client, so the client outlives the caller's copy
    // until the report is done.
    std::thread([client, fault = std::move(fault)] { client->report(fault); }).detach();
}

Guard init(std::string_view version, Options options) {
    static std::mutex mutex;
    // This static reference keeps the client alive even if the caller drops the guard. It is set
    // only on success, so a call after a failed one tries again.
    static Guard client;
    std::lock_guard lock(mutex);
    if (client) return client;

    auto dsn = parse_dsn(options.dsn);
    if (!dsn) return nullptr;
    Outbox outbox(options.outbox.empty() ? default_outbox() : options.outbox);
    if (outbox.folder().empty() || !outbox.prepare()) return nullptr;

    EventSettings settings{"talvoy-desktop@" + std::string(version),
                           environment_for(options.backend_url, options.production_deployment)};
    http::Settings http;
    http.total_timeout = options.send_timeout;
    // Connecting never gets more time than the whole send.
    http.connect_timeout = std::min(options.send_timeout, http.connect_timeout);
    http.network = std::move(options.network);
    client = std::make_shared<Client>(std::move(*dsn), settings, outbox, std::move(http));

    // The record's path and header are prepared now because a signal handler may do very little,
    // and allocating memory is not part of it. The handlers go in before the drain starts, so a
    // fault during the drain is covered too.
    install_fatal_handlers(FatalHandlers{
        [reporter = client](const Fault& fault) { reporter->report(fault); },
        outbox.new_signal_record_path().string(),
        signal_record_header(settings, loaded_images()),
    });
    std::thread([reporter = client] { reporter->send_pending(); }).detach();
    return client;
}

}  // namespace talvoy::crash

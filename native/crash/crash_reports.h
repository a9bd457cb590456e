// Crash reporting of the native side: every fatal fault of the process (an uncaught exception on
// any thread, a fatal signal) becomes one event for the crash-report service, scrubbed of
// home-folder names before it leaves the machine. Nothing else is reported.
//
// Delivery: an exception's event is stored in the outbox and sent at once (with a short
// time-out); a signal leaves a record in the outbox. Whatever is still in the outbox at the
// next start is sent then, in the background.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "crash/dsn.h"
#include "crash/event.h"
#include "crash/outbox.h"
#include "http/client.h"

namespace talvoy::crash {

struct Options {
    std::string dsn;                    // the build setting when not given
    std::string backend_url;            // the build setting when not given
    std::string production_deployment;  // the build setting when not given
    std::filesystem::path outbox;       // "<data folder>/crash-reports" when empty
    http::Network network;
    std::chrono::milliseconds send_timeout{std::chrono::seconds(5)};
};

// Options with the build settings filled in.
Options default_options();

// "production" when `backend_url` contains the production deployment's name, else "development".
std::string environment_for(std::string_view backend_url, std::string_view production_deployment);

class Client {
public:
    Client(Dsn dsn, EventSettings settings, Outbox outbox, http::Settings http);

    const Dsn& dsn() const { return dsn_; }
    const EventSettings& settings() const { return settings_; }
    const Outbox& outbox() const { return outbox_; }

    // Builds the event for a fault, stores it, sends it; a sent event leaves the outbox.
    void report(const Fault& fault);
    // Reports the exception being handled (call it inside a catch block) that a command body let
    // escape: the process goes on, so the event is stored at once and sent on a thread of its own.
    static void report_command_fault(const std::shared_ptr<Client>& client, std::string_view command);
    // Sends what waits in the outbox; reports the service refuses are dropped, the others stay
    // for the next try. Only one process drains an outbox at a time.
    void send_pending();

private:
    void send_stored(const std::filesystem::path& path, const std::string& envelope);

    Dsn dsn_;
    EventSettings settings_;
    Outbox outbox_;
    http::Client http_;
    // One delivery at a time within the process; recursive, because the thread that sends may
    // itself fail and report.
    std::recursive_timed_mutex sending_;
};

using Guard = std::shared_ptr<Client>;

// Starts crash reporting with the application version ("1.2.3"): a client bound to the whole
// process, the fatal handlers installed, and the outbox of earlier runs sent in the background.
// Nothing (and nothing ever sent) when the DSN is empty or invalid, or no outbox can be made.
// A second call returns the client of the first. Keep the guard for the life of the process.
Guard init(std::string_view version, Options options = default_options());

}  // namespace talvoy::crash

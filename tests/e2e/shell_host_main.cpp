// A test program around the real GTK shell and embedded interface with a handful of test
// commands, so the bridge can be checked end to end without the application's own commands:
//   echo           answers {payload, headers, window}
//   echo_bytes     answers the raw body as raw bytes
//   fail           fails with payload.message
//   answer_later   answers payload.value from another thread after payload.ms milliseconds
//   drop           takes the call and never answers it
//   emit_later     emits payload.event with payload.payload from another thread
//   emit_to        emits to window payload.window
//   setup_ran      answers whether the setup hook had run
// With TALVOY_TEST_STARVE_SETUP set, a busy idle task keeps the loop from ever being idle, so the
// setup hook can only run because a call arrived first.
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "assets/embedded_assets.h"
#include "config/app_config.h"
#include "gtk/shell/gtk_shell.h"
#include "gtk/dialogs/gtk_dialogs.h"

using namespace talvoy;
using platform::Answer;
using platform::CommandCall;
using platform::Shell;

namespace {

const json::Json& args_of(const CommandCall& call) {
    static const json::Json none = json::Json::object();
    const auto* value = std::get_if<json::Json>(&call.payload);
    return value != nullptr ? *value : none;
}

bool setup_ran = false;

gboolean starve_setup(gpointer) {
    if (setup_ran) return G_SOURCE_REMOVE;
    g_usleep(1000);
    return G_SOURCE_CONTINUE;
}

bool invoke(Shell& shell, CommandCall& call) {
    const json::Json& args = args_of(call);
    if (call.name == "echo") {
        json::Json headers = json::Json::object();
        for (const auto& [name, value] : call.headers.entries())
            if (name.starts_with("x-") || name.starts_with("X-")) headers[name] = value;
        call.responder.respond(Answer::json({{"payload", args}, {"headers", headers}, {"window", call.window.value_or("")}}));
    } else if (call.name == "echo_bytes") {
        const auto* bytes = std::get_if<platform::Bytes>(&call.payload);
        call.responder.respond(bytes != nullptr ? Answer::bytes(*bytes) : Answer::failure("expected raw bytes"));
    } else if (call.name == "fail") {
        call.responder.respond(Answer::failure(args.value("message", std::string())));
    } else if (call.name == "answer_later") {
        std::thread([responder = std::move(call.responder), ms = args.value("ms", 0), value = args.value("value", json::Json())]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            responder.respond(Answer::json(value));
        }).detach();
    } else if (call.name == "drop") {
        platform::Responder dropped = std::move(call.responder);
    } else if (call.name == "emit_later") {
        std::thread([&shell, event = args.value("event", std::string()), payload = args.value("payload", json::Json())] {
            (void)shell.emit(event, payload);
        }).join();
        call.responder.respond(Answer::json(nullptr));
    } else if (call.name == "setup_ran") {
        call.responder.respond(Answer::json(setup_ran));
    } else if (call.name == "emit_to") {
        auto sent = shell.emit_to(args.value("window", std::string()), args.value("event", std::string()),
                                  args.value("payload", json::Json()));
        call.responder.respond(sent.ok() ? Answer::json(nullptr) : Answer::failure(sent.error()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    auto dialogs = gtk::dialogs::process_dialogs();
    if (!dialogs.ok()) {
        std::fprintf(stderr, "%s\n", dialogs.error().c_str());
        return 101;
    }
    gtk::GtkShell shell(assets::embedded_assets(), std::vector<std::string>(argv, argv + argc),
                                  std::move(*dialogs));
    auto context = config::build_context();
    if (!context.ok()) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return 101;
    }
    platform::AppSpec spec;
    spec.invoke = invoke;
    spec.setup = [](Shell&) -> Result<void> {
        setup_ran = true;
        return {};
    };
    if (auto built = shell.build(*context, std::move(spec)); !built.ok()) {
        std::fprintf(stderr, "%s\n", built.error().c_str());
        return 101;
    }
    auto code = shell.run([](Shell&, platform::RunEvent& event) {
        if (event.kind == platform::RunEvent::Kind::Ready && std::getenv("TALVOY_TEST_STARVE_SETUP") != nullptr)
            g_idle_add_full(G_PRIORITY_DEFAULT_IDLE - 10, starve_setup, nullptr, nullptr);
    });
    if (!code.ok()) {
        std::fprintf(stderr, "%s\n", code.error().c_str());
        return 101;
    }
    return *code;
}

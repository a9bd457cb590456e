// The page's calls of the updater plug-in, for the shell to route to:
//   "plugin:updater|check"                 {timeout?: ms}       -> offer or null
//   "plugin:updater|download"              {rid, onEvent}       -> null (the package is kept)
//   "plugin:updater|install"               {rid}                -> null
//   "plugin:updater|download_and_install"  {rid, onEvent}       -> null
//   "plugin:resources|close"               {rid}                -> null (frees an offer)
// The work runs on the executor's blocking pool; the answer comes through the call's responder.
// Download events go to `events`, the channel the shell made of the call's onEvent argument.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "base/executor.h"
#include "base/json.h"
#include "base/result.h"
#include "config/app_config.h"
#include "platform/shell.h"
#include "plugins/updater.h"

namespace talvoy::plugins {

inline constexpr std::chrono::milliseconds kDefaultCheckTimeout{30'000};

// The updater of the running program: the configuration's endpoint and key, its version, and
// the folder of the running executable.
Result<std::unique_ptr<Updater>> make_updater(const config::AppContext& context);

using ChannelSink = std::function<void(const json::Json&)>;

// Answers one updater call ("check", "download", "install", "download_and_install"); false when
// `op` is none of them (the call is then untouched).
bool answer_updater_call(std::shared_ptr<Updater> updater, std::string_view op, const json::Json& args,
                         platform::Responder& responder, ChannelSink events, base::Executor& executor);

// "plugin:resources|close" for an update offer; false when `rid` names no offer.
bool close_update_resource(Updater& updater, const json::Json& args);

}  // namespace talvoy::plugins

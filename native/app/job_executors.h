// The job executors this build has, for the slots a caller left empty.
#pragma once

#include <functional>
#include <memory>

#include "app/resume.h"
#include "base/clock.h"
#include "http/client.h"
#include "platform/secret_store.h"

namespace talvoy::app {

// Fills the build-upload and App Store publishing slots with the real runs, which reaches the stores with the
// process's secret store (none: every key read fails), host mapping and clock.
JobExecutors with_builtin_executors(JobExecutors executors, std::shared_ptr<platform::SecretStore> secrets,
                                    std::function<http::Network()> network, base::Clock& clock);

}  // namespace talvoy::app

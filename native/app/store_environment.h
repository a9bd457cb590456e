// The environment of the store clients in a command: the vault's secret store, the process's
// outside network and clock, on the blocking pool.
#pragma once

#include <memory>

#include "app/commands.h"
#include "app/native_state.h"
#include "app/no_secret_store.h"
#include "asc/client.h"
#include "platform/secret_store.h"

namespace talvoy::app {

// Runs `body` with the store environment of the process (App Store Connect and Google Play
// share it) on the blocking pool and waits for it: the clients' requests block their thread.
// The secret store is the vault's, kept alive until the body returns.
template <class T, class Body>
Result<T> with_store_environment(Invocation& call, Body body) {
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    std::shared_ptr<platform::SecretStore> secrets = state->secrets;
    if (!secrets) secrets = std::make_shared<NoSecretStore>();
    Services& services = call.services();
    return services.executor
        .run_blocking([secrets = std::move(secrets), network = services.outside_network(), &services,
                       body = std::move(body)]() -> Result<T> {
            const asc::Environment env{*secrets, network, services.clock};
            return body(env);
        })
        .get();
}

}  // namespace talvoy::app

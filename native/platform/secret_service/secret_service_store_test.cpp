/*
 * Checks which store make_secret_store picks and how SecretServiceStore answers when it cannot
 * work. The tests steer this through process environment variables, and the store cases expect
 * unavailable from get, set and erase alike.
 */
#include "platform/secret_service/secret_service_store.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/memory_secret_store.h"

namespace talvoy::platform {
namespace {

TEST(MakeSecretStore, TheEnvironmentChoosesTheMemoryStoreForTests) {
    ::setenv("TALVOY_SECRET_STORE", "memory", 1);
    auto memory = make_secret_store();
    ::unsetenv("TALVOY_SECRET_STORE");
    // The choice is made anew on each call, so the variable has to be gone before this one.
    auto real = make_secret_store();

    EXPECT_NE(dynamic_cast<MemorySecretStore*>(memory.get()), nullptr);
    EXPECT_NE(dynamic_cast<SecretServiceStore*>(real.get()), nullptr);
}

TEST(SecretServiceStore, WithoutASessionBusEveryOperationIsUnavailable) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvoy-test-bus", 1);
    SecretServiceStore store;
    EXPECT_EQ(store.get("service", "account").status, SecretStatus::unavailable);
    EXPECT_EQ(store.set("service", "account", "secret"), SecretStatus::unavailable);
    EXPECT_EQ(store.erase("service", "account"), SecretStatus::unavailable);
}

TEST(SecretServiceStore, AnItemWithoutAnAccountCannotBeAddressed) {
    SecretServiceStore store;
    EXPECT_EQ(store.get("service", "").status, SecretStatus::unavailable);
    EXPECT_EQ(store.set("", "account", "secret"), SecretStatus::unavailable);
    // The explicit length keeps the NUL inside the view; from the bare literal it would end after
    // "a" and be an ordinary account name.
    EXPECT_EQ(store.erase("service", std::string_view("a\0b", 3)), SecretStatus::unavailable);
}

}  // namespace
}  // namespace talvoy::platform

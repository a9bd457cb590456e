/*
 * Stores secrets through libsecret's synchronous calls, which block the calling thread until the
 * service replies. Each operation checks the names, builds an attribute table that identifies the
 * item, makes the call and turns a GError into a SecretStatus. The factory at the end picks
 * between this store and the in-memory one.
 */
#include "platform/secret_service/secret_service_store.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include <libsecret/secret.h>

#include "platform/memory_secret_store.h"

namespace talvoy::platform {
namespace {

// The static gives the schema one address for the life of the process. The null name ends its
// attribute list.
const SecretSchema* schema() {
    static const SecretSchema value = {
        "com.brenvaltiko.talvoy.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

// The attribute table of one item; it owns copies of both names.
class Attributes {
public:
    // Both keys and values are duplicated because the table frees each with g_free. The attribute
    // names must match those in schema().
    Attributes(std::string_view service, std::string_view account)
        : table_(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
        g_hash_table_insert(table_, g_strdup("service"), g_strndup(service.data(), service.size()));
        g_hash_table_insert(table_, g_strdup("account"), g_strndup(account.data(), account.size()));
    }
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return table_; }

private:
    GHashTable* table_;
};

// Takes ownership of the error and says what kind of failure it was. Its text is dropped: it
// is the store's own wording and never reaches the interface.
SecretStatus classify(GError* error) {
    SecretStatus status = SecretStatus::failed;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
        error->domain == G_SPAWN_ERROR) {
        status = SecretStatus::unavailable;  // no session bus, no Secret Service on it
    } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        status = SecretStatus::refused;
    }
    g_error_free(error);
    return status;
}

// Names must be valid UTF-8 without NUL to travel as D-Bus strings.
bool addressable(std::string_view service, std::string_view account) {
    // Must run before Attributes is built: g_strndup stops at a NUL, so "a\0b" would be filed
    // under "a" and could hit another item. Empty names are rejected too.
    auto valid = [](std::string_view text) {
        return !text.empty() && text.find('\0') == std::string_view::npos &&
               g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    };
    return valid(service) && valid(account);
}

}  // namespace

SecretRead SecretServiceStore::get(std::string_view service, std::string_view account) {
    if (!addressable(service, account)) return {SecretStatus::unavailable, {}};
    Attributes attributes(service, account);
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookupv_binary_sync(schema(), attributes.get(), nullptr, &error);
    // The error is tested first because a null value alone means only that no item matched.
    if (error) return {classify(error), {}};
    if (!value) return {SecretStatus::missing, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The bytes belong to the value, so they are copied before the unref. Passing the length keeps
    // secrets containing NUL bytes whole.
    SecretRead read{SecretStatus::ok, std::string(bytes, length)};
    secret_value_unref(value);
    return read;
}

SecretStatus SecretServiceStore::set(std::string_view service, std::string_view account,
                                     std::string_view secret) {
    if (!addressable(service, account)) return SecretStatus::unavailable;
    Attributes attributes(service, account);
    const std::string label = "Talvoy credential " + std::string(account);
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* error = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(
        schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
        &error);
    // Released before the result is examined, so the failure path frees it too.
    secret_value_unref(value);
    if (error) return classify(error);
    return stored ? SecretStatus::ok : SecretStatus::failed;
}

SecretStatus SecretServiceStore::erase(std::string_view service, std::string_view account) {
    if (!addressable(service, account)) return SecretStatus::unavailable;
    Attributes attributes(service, account);
    GError* error = nullptr;
    const gboolean removed = secret_password_clearv_sync(schema(), attributes.get(), nullptr, &error);
    if (error) return classify(error);
    // False without an error means nothing matched, so erasing an absent item reports missing, not
    // failed.
    return removed ? SecretStatus::ok : SecretStatus::missing;
}

std::unique_ptr<SecretStore> make_secret_store() {
    const char* choice = std::getenv("TALVOY_SECRET_STORE");
    // Only the exact text "memory" selects the in-memory store; unset or any other value, "Memory"
    // included, gives the Secret Service.
    if (choice && std::string_view(choice) == "memory") return std::make_unique<MemorySecretStore>();
    return std::make_unique<SecretServiceStore>();
}

}  // namespace talvoy::platform

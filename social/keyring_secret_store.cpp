/*
 * Keeps secrets in the Secret Service through libsecret's blocking calls, each tied to a Deadline
 * whose cancellable is cancelled once the store's time-out passes. connect first checks that the
 * environment names a session bus. It then opens the bus and the secret service within one
 * time-out to prove both answer, and only then makes a store. Entries are matched by a single
 * string attribute, "name", under a fixed schema.
 */
#include "social/keyring_secret_store.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vexa {

namespace {

// Built once, on first use; made{} zeroes the unused attribute slots, which ends the attribute
// list after "name".
const SecretSchema* credentialSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.vexavideo.Microblog";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// A cancellable that a watchdog cancels when the call it guards takes longer than the
// time-out; the blocking libsecret call then returns with an error.
class Deadline {
public:
    // watchdog_ is declared last, so its thread starts only once the mutex, condition variable and
    // done_ it uses exist. It cancels only when the wait times out: with a 2000 ms time-out and a
    // call that ends after 300 ms, the destructor wakes it first and nothing is cancelled.
    explicit Deadline(std::chrono::milliseconds timeout)
        : cancellable_(g_cancellable_new()), watchdog_([this, timeout] {
              std::unique_lock lock(lock_);
              if (!wake_.wait_for(lock, timeout, [this] { return done_; })) {
                  g_cancellable_cancel(cancellable_);
              }
          }) {}
    // done_ is set under the lock before the notify, so the watchdog either sees it in the
    // predicate or is woken; the join comes before the unref so the cancellable is never cancelled
    // after it is freed.
    ~Deadline() {
        {
            std::lock_guard lock(lock_);
            done_ = true;
        }
        wake_.notify_all();
        watchdog_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* const cancellable_;  // thread-safe GLib object
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;  // guarded by lock_
    std::thread watchdog_;
};

// Takes ownership of the error: returns its message, or a fixed text when it is null, and frees
// it.
std::string takeMessage(GError* error) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

}  // namespace

// A non-empty bus address is enough with no further check; otherwise "$XDG_RUNTIME_DIR/bus" must
// exist and be a socket.
bool sessionBusConfigured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return false;
    }
    struct stat info {};
    std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::unique_ptr<KeyringSecretStore> KeyringSecretStore::connect(std::chrono::milliseconds timeout,
                                                                std::string* why) {
    if (!sessionBusConfigured()) {
        if (why != nullptr) {
            *why = "no session bus";
        }
        return nullptr;
    }
    // The bus and the service share this one deadline, so together they get one time-out, not one
    // each.
    Deadline deadline(timeout);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), &error);
    if (bus == nullptr) {
        std::string message = takeMessage(error);
        if (why != nullptr) {
            *why = "the session bus does not answer: " + message;
        }
        return nullptr;
    }
    // GLib ends the process when the session bus goes away; losing the keyring must not end
    // the client.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &error);
    if (service == nullptr) {
        std::string message = takeMessage(error);
        if (why != nullptr) {
            *why = "no secret service: " + message;
        }
        return nullptr;
    }
    g_object_unref(service);
    return std::unique_ptr<KeyringSecretStore>(new KeyringSecretStore(timeout));
}

std::optional<std::string> KeyringSecretStore::load(const std::string& name) {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    // Any error, a time-out included, is dropped and reads the same as a missing entry.
    gchar* secret = secret_password_lookup_sync(credentialSchema(), deadline.cancellable(), &error,
                                                "name", name.c_str(), nullptr);
    g_clear_error(&error);
    if (secret == nullptr) {
        return std::nullopt;
    }
    std::string value = secret;
    secret_password_free(secret);
    return value;
}

bool KeyringSecretStore::save(const std::string& name, const std::string& value) {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    // The label is only what a keyring manager shows; lookups match on the name attribute alone.
    std::string label = "Vexa video microblog " + name;
    gboolean stored = secret_password_store_sync(
        credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
        deadline.cancellable(), &error, "name", name.c_str(), nullptr);
    g_clear_error(&error);
    return stored != FALSE;
}

bool KeyringSecretStore::remove(const std::string& name) {
    Deadline deadline(timeout_);
    GError* error = nullptr;
    secret_password_clear_sync(credentialSchema(), deadline.cancellable(), &error, "name",
                               name.c_str(), nullptr);
    // The call's boolean result is not used; only an error counts as failure, so removing a name
    // with no entry succeeds.
    bool failed = error != nullptr;
    g_clear_error(&error);
    return !failed;
}

}  // namespace vexa

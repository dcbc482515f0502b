// Secrets in the desktop's keyring through libsecret (the Secret Service over the session
// bus). Every call gives up after a time-out, so a bus without a keyring, or a keyring that
// does not answer, never hangs the client.
#pragma once

#include <chrono>

#include "social/secret_store.h"

namespace vexa {

class KeyringSecretStore final : public SecretStore {
public:
    // None, with `why` set, when there is no session bus or no secret service answers on it.
    static std::unique_ptr<KeyringSecretStore> connect(std::chrono::milliseconds timeout,
                                                       std::string* why);

    std::optional<std::string> load(const std::string& name) override;
    bool save(const std::string& name, const std::string& value) override;
    bool remove(const std::string& name) override;
    std::string kind() const override { return "keyring"; }

private:
    explicit KeyringSecretStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    const std::chrono::milliseconds timeout_;
};

// True when the environment names a session bus to talk to (the address variable, or the
// bus socket of the user's runtime folder). Without one, libsecret would try to start a bus.
bool sessionBusConfigured();

}  // namespace vexa

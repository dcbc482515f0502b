// The saved microblog log-in. "VexaPlumoAuthData" in the user defaults keeps the user ID and
// the expiration date; the access and refresh tokens go to the secret store together with
// the user ID they belong to, so a half-finished save never pairs one user's record with
// another's token.
#pragma once

#include <optional>
#include <string>

#include "platform/services/user_defaults.h"
#include "social/secret_store.h"
#include "social/vexa_plumo.h"

namespace vexa {

inline constexpr const char* kPlumoAuthDataKey = "VexaPlumoAuthData";
inline constexpr const char* kPlumoUserDataKey = "VexaPlumoUserData";

// What restoring gives the client.
struct SavedLogIn {
    std::string userID;
    std::string accessToken;
    VexaPlumo::Clock::time_point expirationDate;

    void applyTo(VexaPlumo& plumo) const;
};

class PlumoLogInStore {
public:
    // Neither is owned.
    PlumoLogInStore(UserDefaults& defaults, SecretStore& secrets)
        : defaults_(defaults), secrets_(secrets) {}

    // What store() writes, taken from the client where it runs, so that the writing itself
    // (the keyring may take a while to answer) can happen on another thread.
    struct LogInRecord {
        std::string userID;
        std::string accessToken;
        std::string refreshToken;
        std::optional<VexaPlumo::Clock::time_point> expirationDate;
    };
    static LogInRecord recordOf(const VexaPlumo& plumo);

    // False when either half could not be written.
    bool store(const VexaPlumo& plumo) { return store(recordOf(plumo)); }
    bool store(const LogInRecord& record);
    // Gives the client its token, user ID and expiration date only when all three are
    // stored and belong together; the refresh token is not restored. True when restored.
    bool restore(VexaPlumo& plumo);
    // The same, read without a client, so it may run off the main thread (the keyring may
    // take a while to answer).
    std::optional<SavedLogIn> savedLogIn() const;
    bool remove();

    bool storeUserName(const std::string& userName);
    // "UserName" of "VexaPlumoUserData".
    std::optional<std::string> userName() const;

private:
    UserDefaults& defaults_;
    SecretStore& secrets_;
};

}  // namespace vexa

/*
 * Saves, restores and removes the microblog log-in across two stores: the user defaults hold the
 * user ID and expiration date, the secret store holds the tokens together with the user ID.
 * Restoring accepts the log-in only when both halves are present, well formed and name the same
 * user.
 */
#include "social/plumo_login_store.h"

#include <cmath>

namespace vexa {

namespace {

constexpr const char* kSecretName = "VexaPlumoAuthData";

}  // namespace

PlumoLogInStore::LogInRecord PlumoLogInStore::recordOf(const VexaPlumo& plumo) {
    LogInRecord record;
    record.userID = plumo.userID();
    record.accessToken = plumo.accessToken();
    record.refreshToken = plumo.refreshToken();
    if (plumo.expirationDate()) {
        record.expirationDate = *plumo.expirationDate();
    }
    return record;
}

bool PlumoLogInStore::store(const LogInRecord& logIn) {
    // The secret repeats the user ID so savedLogIn can check that the token belongs to the
    // record's user.
    nlohmann::json secret = {{"UserIDKey", logIn.userID},
                             {"AccessTokenKey", logIn.accessToken},
                             {"refresh_token", logIn.refreshToken}};
    nlohmann::json record = {{"UserIDKey", logIn.userID}};
    if (logIn.expirationDate) {
        // Seconds since 1970, as the defaults file has no date type.
        record["ExpirationDateKey"] = std::chrono::duration_cast<std::chrono::seconds>(
                                          logIn.expirationDate->time_since_epoch())
                                          .count();
    }
    // The short-circuit writes the defaults record only after the secret was saved, so a failed
    // secret save never leaves a record pointing at an old token.
    return secrets_.save(kSecretName, secret.dump()) &&
           defaults_.setObject(record, kPlumoAuthDataKey);
}

void SavedLogIn::applyTo(VexaPlumo& plumo) const {
    plumo.setAccessToken(accessToken);
    plumo.setUserID(userID);
    plumo.setExpirationDate(expirationDate);
}

bool PlumoLogInStore::restore(VexaPlumo& plumo) {
    const std::optional<SavedLogIn> saved = savedLogIn();
    if (!saved) {
        return false;
    }
    saved->applyTo(plumo);
    return true;
}

std::optional<SavedLogIn> PlumoLogInStore::savedLogIn() const {
    auto record = defaults_.objectForKey(kPlumoAuthDataKey);
    if (!record || !record->is_object()) {
        return std::nullopt;
    }
    auto uid = record->find("UserIDKey");
    auto expiration = record->find("ExpirationDateKey");
    if (uid == record->end() || !uid->is_string() || uid->get<std::string>().empty() ||
        expiration == record->end() || !expiration->is_number()) {
        return std::nullopt;
    }
    // Read as a double so any JSON number is accepted, then checked finite, non-negative and not
    // past kDistantFuture before the truncation below, which keeps the cast to long long in range;
    // 1700000000.9 becomes 1700000000 seconds.
    double seconds = expiration->get<double>();
    if (!std::isfinite(seconds) || seconds < 0 ||
        seconds > std::chrono::duration_cast<std::chrono::seconds>(
                      VexaPlumo::kDistantFuture.time_since_epoch())
                      .count()) {
        return std::nullopt;
    }
    // The secret store is read only after the cheaper defaults checks have passed.
    auto secretText = secrets_.load(kSecretName);
    if (!secretText) {
        return std::nullopt;
    }
    nlohmann::json secret = nlohmann::json::parse(*secretText, nullptr, false);
    // A missing "UserIDKey" compares as null and so fails against the record's string ID.
    if (!secret.is_object() || secret.value("UserIDKey", nlohmann::json()) != *uid) {
        return std::nullopt;
    }
    auto token = secret.find("AccessTokenKey");
    if (token == secret.end() || !token->is_string() || token->get<std::string>().empty()) {
        return std::nullopt;
    }
    return SavedLogIn{
        uid->get<std::string>(), token->get<std::string>(),
        VexaPlumo::Clock::time_point(std::chrono::seconds(static_cast<long long>(seconds)))};
}

bool PlumoLogInStore::remove() {
    // Removing the record first, outside the &&, means both removals are attempted even when the
    // secret's fails; the result is true only when both succeed.
    bool removedRecord = defaults_.removeObjectForKey(kPlumoAuthDataKey);
    return secrets_.remove(kSecretName) && removedRecord;
}

bool PlumoLogInStore::storeUserName(const std::string& userName) {
    return defaults_.setObject(nlohmann::json{{"UserName", userName}}, kPlumoUserDataKey);
}

std::optional<std::string> PlumoLogInStore::userName() const {
    auto record = defaults_.objectForKey(kPlumoUserDataKey);
    if (!record || !record->is_object()) {
        return std::nullopt;
    }
    auto name = record->find("UserName");
    if (name == record->end() || !name->is_string()) {
        return std::nullopt;
    }
    return name->get<std::string>();
}

}  // namespace vexa

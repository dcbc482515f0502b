/*
 * Chooses where credentials are kept: the keyring when KeyringSecretStore::connect answers within
 * the timeout, otherwise a FileSecretStore at the fallback path, so the caller always gets a
 * store.
 */
#include "social/secret_store.h"

#include "social/file_secret_store.h"
#include "social/keyring_secret_store.h"

namespace vexa {

std::unique_ptr<SecretStore> openSecretStore(const std::filesystem::path& fallbackFile,
                                             std::chrono::milliseconds keyringTimeout,
                                             std::string* why) {
    if (auto keyring = KeyringSecretStore::connect(keyringTimeout, why)) {
        return keyring;
    }
    return std::make_unique<FileSecretStore>(fallbackFile);
}

}  // namespace vexa

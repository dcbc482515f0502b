// Where the microblog credentials are kept: the system keyring where one runs, else a file
// only the owner can read. Values never reach a log.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vexa {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when nothing is stored under `name` or the store cannot be read.
    virtual std::optional<std::string> load(const std::string& name) = 0;
    // False when the value could not be stored; what was stored before stays.
    virtual bool save(const std::string& name, const std::string& value) = 0;
    virtual bool remove(const std::string& name) = 0;
    // "keyring" or "file": for messages to the user.
    virtual std::string kind() const = 0;
};

// The keyring when a secret service answers within `keyringTimeout`, else the file at
// `fallbackFile`. `why` says why the keyring was not used.
std::unique_ptr<SecretStore> openSecretStore(const std::filesystem::path& fallbackFile,
                                             std::chrono::milliseconds keyringTimeout,
                                             std::string* why = nullptr);

}  // namespace vexa

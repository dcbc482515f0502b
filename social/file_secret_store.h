// Secrets in a small JSON file (mode 0600 in a 0700 folder), replaced atomically on every
// change. The file is outside input: an oversized or broken file reads as empty, and it is
// never overwritten until something new is saved.
#pragma once

#include <filesystem>
#include <mutex>

#include "social/secret_store.h"

namespace vexa {

class FileSecretStore final : public SecretStore {
public:
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    explicit FileSecretStore(std::filesystem::path path);

    std::optional<std::string> load(const std::string& name) override;
    bool save(const std::string& name, const std::string& value) override;
    bool remove(const std::string& name) override;
    std::string kind() const override { return "file"; }

    std::string lastError() const;

private:
    const std::filesystem::path path_;
    mutable std::mutex lock_;
    std::string lastError_;  // guarded by lock_
};

}  // namespace vexa

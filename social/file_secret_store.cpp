/*
 * Keeps named secrets as the string members of one JSON object in a file. Each call reads the
 * whole file again under the mutex, so calls made in this process see each other's changes in
 * order. save and remove write the whole object back through writeFileAtomically with mode 0600,
 * and keep the failure text for lastError.
 */
#include "social/file_secret_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/services/atomic_file.h"
#include "platform/services/owner_only_file.h"

namespace vexa {

namespace {

// The stored object; empty when the file is missing, too large or broken.
nlohmann::json readSecrets(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link at the path; any failure to open, a missing file
    // included, reads as an empty object.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return nlohmann::json::object();
    }
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        // The size is checked after each append, so reading stops soon after the limit: with full
        // 4096-byte reads, a file of 70000 bytes is given up at 69632 bytes read.
        if (text.size() > FileSecretStore::kMaxFileBytes) {
            ::close(fd);
            return nlohmann::json::object();
        }
    }
    ::close(fd);
    // With exceptions off, bad JSON parses to a discarded value instead of throwing; a top-level
    // array or string also reads as empty.
    nlohmann::json secrets = nlohmann::json::parse(text, nullptr, false);
    if (secrets.is_discarded() || !secrets.is_object()) {
        return nlohmann::json::object();
    }
    return secrets;
}

}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path path) : path_(std::move(path)) {
    // A file from before secrets were kept owner-only: one that cannot be tightened still
    // reads, and the next save replaces it with an owner-only one.
    std::string ignored;
    makeOwnerOnly(path_, ignored);
}

std::optional<std::string> FileSecretStore::load(const std::string& name) {
    std::lock_guard lock(lock_);
    nlohmann::json secrets = readSecrets(path_);
    auto found = secrets.find(name);
    // A value under the name that is not a string counts as absent.
    if (found == secrets.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

bool FileSecretStore::save(const std::string& name, const std::string& value) {
    std::lock_guard lock(lock_);
    nlohmann::json secrets = readSecrets(path_);
    // Other names are written back unchanged; a file that read as empty because it was broken is
    // replaced by one holding only this entry.
    secrets[name] = value;
    std::string error;
    if (!writeFileAtomically(path_, secrets.dump(), 0600, error)) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool FileSecretStore::remove(const std::string& name) {
    std::lock_guard lock(lock_);
    nlohmann::json secrets = readSecrets(path_);
    // A name that is not there leaves nothing to write, so it succeeds without touching the file.
    if (secrets.erase(name) == 0) {
        return true;
    }
    std::string error;
    if (!writeFileAtomically(path_, secrets.dump(), 0600, error)) {
        lastError_ = error;
        return false;
    }
    return true;
}

std::string FileSecretStore::lastError() const {
    std::lock_guard lock(lock_);
    return lastError_;
}

}  // namespace vexa

/*
 * Loads the JSON store once, in the constructor, and keeps it in memory. Every change builds a
 * changed copy, writes it with writeFileAtomically at mode 0600, and swaps it in only on success.
 * A failed save therefore leaves both memory and the file on the old values. A file that failed to
 * load is renamed aside before the first save.
 */
#include "platform/services/file_user_defaults.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/log/error_text.h"
#include "platform/services/atomic_file.h"
#include "platform/services/owner_only_file.h"

namespace vexa {

FileUserDefaults::FileUserDefaults(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    // A missing file gives an empty store with no load error, so nothing is set aside at the first
    // save.
    if (!std::filesystem::exists(path_, ec)) {
        return;
    }
    // Tightened before anything is read from it (and before a broken one is kept aside with
    // its mode). One that cannot be (another user's) still reads; a save replaces it anyway.
    std::string ignored;
    // The result is ignored, and loading goes on either way.
    makeOwnerOnly(path_, ignored);
    std::string text;
    uintmax_t size = std::filesystem::file_size(path_, ec);
    if (ec) {
        loadError_ = path_.string() + ": " + ec.message();
    } else if (size > kUserDefaultsMaxBytes) {
        loadError_ = path_.string() + ": the file is larger than " +
                     std::to_string(kUserDefaultsMaxBytes) + " bytes";
    } else {
        std::ifstream in(path_, std::ios::binary);
        if (in) {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            loadError_ = path_.string() + ": " + errorText(errno);
        }
    }
    if (loadError_.empty()) {
        std::string error;
        if (auto values = parseUserDefaults(text, error)) {
            values_ = std::move(*values);
            return;
        }
        loadError_ = path_.string() + ": " + error;
    }
    // Reached for every load failure, whether a size, read or parse error, so each such file is
    // moved aside at the first save.
    keepBrokenFile_ = true;
}

std::optional<nlohmann::json> FileUserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(lock_);
    return lookUpUserDefault(values_, key);
}

bool FileUserDefaults::setObject(const nlohmann::json& value, const std::string& key) {
    std::lock_guard lock(lock_);
    // The whole map is copied so that a failed save leaves values_ unchanged.
    UserDefaultsValues changed = values_;
    changed[key] = value;
    return saveLocked(std::move(changed));
}

bool FileUserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(lock_);
    // Removing a key that is not there succeeds without writing the file.
    if (values_.find(key) == values_.end()) {
        return true;
    }
    UserDefaultsValues changed = values_;
    changed.erase(key);
    return saveLocked(std::move(changed));
}

bool FileUserDefaults::saveLocked(UserDefaultsValues values) {
    if (keepBrokenFile_) {
        std::error_code ec;
        std::filesystem::path kept = path_.string() + ".corrupt";
        // If this rename fails the save stops before writing, so the broken file is never
        // overwritten; keepBrokenFile_ stays set and the next save tries again. An existing
        // ".corrupt" file is replaced.
        std::filesystem::rename(path_, kept, ec);
        if (ec) {
            lastError_ = "cannot keep the unreadable " + path_.string() + " as " + kept.string() +
                         ": " + ec.message();
            return false;
        }
        keepBrokenFile_ = false;
    }
    std::string error;
    if (!writeFileAtomically(path_, serializeUserDefaults(values), 0600, error)) {
        lastError_ = error;
        return false;
    }
    values_ = std::move(values);
    lastError_.clear();
    return true;
}

std::string FileUserDefaults::loadError() const {
    std::lock_guard lock(lock_);
    return loadError_;
}

std::string FileUserDefaults::lastError() const {
    std::lock_guard lock(lock_);
    return lastError_;
}

}  // namespace vexa

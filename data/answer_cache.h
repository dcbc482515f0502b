// The portal's answers kept on disk for when it cannot be reached: one file per request in a
// folder of their own, each written beside and renamed into place, with its key, the time it
// was fetched, the portal's validators and a checksum. The files take at most a set number of
// bytes together; past that the least recently used go first. The order of use is the files'
// modification times, so it survives a restart. A file that is damaged, cut short or holds
// another key is removed and counts as not kept.
//
// Used from the request workers only: the first find or store reads the folder, and every
// call may read or write a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "data/http_exchange.h"

namespace vexa {

class AnswerCache {
public:
    static constexpr std::uint64_t kDefaultCapBytes = std::uint64_t(64) << 20;
    // What a file counts for at the least: a block of the disk. It also bounds the number of
    // files to the cap over this.
    static constexpr std::uint64_t kMinimumFileBytes = 4096;

    struct Entry {
        std::string answer;
        std::chrono::system_clock::time_point fetchedAt;
        std::string etag;  // the portal's validators; empty when it sent none
        std::string lastModified;
    };

    // Nothing is read or written here. An entry whose file would take more than an eighth of
    // the cap is not kept, so one answer cannot push out all the others.
    explicit AnswerCache(std::filesystem::path folder, std::uint64_t capBytes = kDefaultCapBytes);
    AnswerCache(const AnswerCache&) = delete;
    AnswerCache& operator=(const AnswerCache&) = delete;

    // What is kept under the key, which becomes the most recently used.
    std::optional<Entry> find(const std::string& key);
    // Keeps the entry under the key, in place of what was kept before; false when it could
    // not be written or is too large.
    bool store(const std::string& key, const Entry& entry);

    // The key of an exchange: its method, address and body. The address's "rnd" value, a
    // fresh random number that keeps the caches on the way out (randomAddressNumber), is left
    // out: the same list asked again is the same request here.
    static std::string keyOf(const HttpExchange& exchange);
    // $XDG_CACHE_HOME/vexavideo/answers (~/.cache/... without it, as the XDG rules say).
    static std::filesystem::path defaultFolder();
    const std::filesystem::path& folder() const { return folder_; }

private:
    using Stamp = std::filesystem::file_time_type;
    struct Item {
        std::string name;
        std::uint64_t bytes = 0;  // as charged against the cap
    };
    using Order = std::list<Item>;  // the most recently used first

    // Reads the folder once: the files' sizes and, by their times, the order of use.
    void loadLocked();
    // A time of use later than any given before, so two uses never tie.
    Stamp nextStampLocked();
    // Moves the file to the front of the order and gives it that time of use.
    void touchLocked(Order::iterator item, std::uint64_t bytes);
    // Takes the entry out of the index; the caller removes its file.
    void forgetLocked(const std::string& name);
    void dropDamaged(const std::string& name);

    const std::filesystem::path folder_;
    const std::uint64_t capBytes_;

    std::mutex lock_;
    bool loaded_ = false;                                     // guarded by lock_
    Order order_;                                             // guarded by lock_
    std::unordered_map<std::string, Order::iterator> index_;  // guarded by lock_; by file name
    std::uint64_t totalBytes_ = 0;                            // guarded by lock_
    Stamp lastStamp_{};                                       // guarded by lock_
};

}  // namespace vexa

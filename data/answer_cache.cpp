/*
 * Keeps HTTP answers on disk, one file per request key named by the hex SHA-256 of the key, in a
 * checksummed binary layout that decode rejects when anything is off. In memory, order_ lists the
 * files from most to least recently used, index_ maps each name to its place in that list, and
 * totalBytes_ sums their charged sizes. store evicts from the back once the sum passes capBytes_,
 * and a single file may use at most an eighth of it. The folder is scanned on the first find or
 * store, and recency survives restarts through file modification times, which each use sets to a
 * strictly increasing stamp.
 */
#include "data/answer_cache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/services/atomic_file.h"
#include "platform/services/backup_exclusion.h"

namespace vexa {
namespace {

// The layout of a file: the magic, the fetch time in milliseconds since the epoch, the
// lengths of the key, the two validators and the answer, then those four texts, then the
// SHA-256 of everything before it.
constexpr char kMagic[8] = {'V', 'X', 'A', 'N', 'S', 'W', '0', '1'};
// 8 magic bytes, 8 for the fetch time and 8 for each of the four lengths make 48, so the smallest
// valid file is 80 bytes with the digest.
constexpr size_t kHeaderBytes = sizeof kMagic + 8 + 4 * 8;
constexpr size_t kDigestBytes = 32;
constexpr const char* kTemporaryMark = ".tmp-";  // what writeFileAtomically names its files

std::string sha256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// Two lowercase digits per byte, high nibble first: byte 0xa5 gives "a5".
std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 15];
    }
    return text;
}

std::string nameOf(const std::string& key) {
    return hex(sha256(key));
}

// Exactly 64 lowercase hex digits, the form nameOf produces; any other file in the folder is not
// indexed.
bool isEntryName(const std::string& name) {
    return name.size() == 2 * kDigestBytes && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Eight bytes, least significant first: 258 is written as 02 01 followed by six zero bytes.
void putNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

std::uint64_t getNumber(std::string_view bytes, size_t at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::string encode(const std::string& key, const AnswerCache::Entry& entry) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(entry.fetchedAt.time_since_epoch())
            .count();
    std::string out(kMagic, sizeof kMagic);
    putNumber(out, static_cast<std::uint64_t>(millis));
    // All four lengths come before any text, so decode can check them against the file size before
    // slicing.
    for (const std::string* text : {&key, &entry.etag, &entry.lastModified, &entry.answer}) {
        putNumber(out, text->size());
    }
    out.reserve(out.size() + key.size() + entry.etag.size() + entry.lastModified.size() +
                entry.answer.size() + kDigestBytes);
    for (const std::string* text : {&key, &entry.etag, &entry.lastModified, &entry.answer}) {
        out += *text;
    }
    // The digest covers the magic, the header and the texts, and fills the last 32 bytes.
    out += sha256(out);
    return out;
}

// The entry the bytes hold for `key`; none when they are not one whole, undamaged file of it.
std::optional<AnswerCache::Entry> decode(std::string_view bytes, const std::string& key) {
    if (bytes.size() < kHeaderBytes + kDigestBytes ||
        bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) {
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(0, bytes.size() - kDigestBytes);
    // Checked before any length is trusted, so a torn or altered file is rejected whole.
    if (sha256(body) != bytes.substr(body.size())) {
        return std::nullopt;
    }
    std::uint64_t lengths[4];
    std::uint64_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        lengths[i] = getNumber(bytes, sizeof kMagic + 8 + 8 * i);
        // Each length is bounded by the body size, so the sum of four cannot overflow before the
        // comparison below.
        if (lengths[i] > body.size()) {
            return std::nullopt;
        }
        sum += lengths[i];
    }
    // The texts must fill the body exactly, with nothing missing or left over.
    if (kHeaderBytes + sum != body.size()) {
        return std::nullopt;
    }
    std::string texts[4];
    size_t at = kHeaderBytes;
    for (int i = 0; i < 4; ++i) {
        texts[i] = std::string(body.substr(at, lengths[i]));
        at += lengths[i];
    }
    // The stored key must match, so a file under this name that holds another key is not returned.
    if (texts[0] != key) {
        return std::nullopt;
    }
    // A fetch time before the epoch or past what the clock holds is no time this wrote.
    const auto millis = static_cast<std::int64_t>(getNumber(bytes, sizeof kMagic));
    // Past this, the milliseconds could not be held in a system_clock time point.
    const auto latest = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::duration::max());
    if (millis < 0 || millis > latest.count()) {
        return std::nullopt;
    }
    return AnswerCache::Entry{
        std::move(texts[3]),
        std::chrono::system_clock::time_point(std::chrono::milliseconds(millis)),
        std::move(texts[1]), std::move(texts[2])};
}

// The whole file when it is no larger than `limit`.
std::optional<std::string> readFile(const std::filesystem::path& path, std::uint64_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure; a file over the limit is never read into memory.
    if (size < 0 || static_cast<std::uint64_t>(size) > limit) {
        return std::nullopt;
    }
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

AnswerCache::AnswerCache(std::filesystem::path folder, std::uint64_t capBytes)
    : folder_(std::move(folder)), capBytes_(capBytes) {}

std::string AnswerCache::keyOf(const HttpExchange& exchange) {
    // Drops each query field starting with "rnd=" so cache-busting numbers do not split one
    // request into many keys: "a?x=1&rnd=9&y=2" becomes "a?x=1&y=2".
    std::string address = exchange.url;
    const size_t query = address.find('?');
    if (query != std::string::npos) {
        std::string kept = address.substr(0, query + 1);
        size_t start = query + 1;
        // Runs once more when start reaches the end, so "a?" sees one empty field and keeps its
        // "?" after pop_back removes the added "&".
        while (start <= address.size()) {
            size_t end = address.find('&', start);
            end = end == std::string::npos ? address.size() : end;
            const std::string_view field(address.data() + start, end - start);
            if (!field.starts_with("rnd=")) {
                kept.append(field).append("&");
            }
            start = end + 1;
        }
        // Removes the final "&", or the "?" itself when every field was dropped: "a?rnd=5" becomes
        // "a".
        kept.pop_back();
        address = std::move(kept);
    }
    // Method and body are part of the key, so a POST with another body, or a GET to the same
    // address, is a separate entry.
    return (exchange.post ? "POST " : "GET ") + address + "\n" + exchange.body;
}

std::filesystem::path AnswerCache::defaultFolder() {
    // Relative values are ignored, as the XDG rules say.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path home;
    // Falls back to $HOME/.cache, then to the temporary directory, when neither variable holds an
    // absolute path.
    if (xdg != nullptr && xdg[0] == '/') {
        home = xdg;
    } else if (const char* user = std::getenv("HOME"); user != nullptr && user[0] == '/') {
        home = std::filesystem::path(user) / ".cache";
    } else {
        home = std::filesystem::temp_directory_path();
    }
    return home / "vexavideo" / "answers";
}

std::optional<AnswerCache::Entry> AnswerCache::find(const std::string& key) {
    const std::string name = nameOf(key);
    {
        std::lock_guard lock(lock_);
        loadLocked();
        if (index_.find(name) == index_.end()) {
            return std::nullopt;
        }
    }
    // Read without the lock, so other workers go on; a store of the same key meanwhile
    // renames a whole new file over this one, which the read sees whole or not at all.
    const std::optional<std::string> bytes = readFile(folder_ / name, capBytes_ / 8);
    // A missing, oversized, damaged or mismatched file is dropped from the index and the disk, so
    // the next fetch can rewrite it.
    std::optional<Entry> entry = bytes ? decode(*bytes, key) : std::nullopt;
    if (!entry) {
        dropDamaged(name);
        return std::nullopt;
    }
    std::lock_guard lock(lock_);
    // Looked up again because another worker may have evicted the entry while the file was read;
    // the charged size stays the same and only the recency moves.
    if (const auto found = index_.find(name); found != index_.end()) {
        touchLocked(found->second, found->second->bytes);
    }
    return entry;
}

bool AnswerCache::store(const std::string& key, const Entry& entry) {
    // Rejected before encoding; the encoded file, with header and digest added, must also fit
    // within an eighth of the cap.
    if (entry.answer.size() > capBytes_ / 8) {
        return false;
    }
    const std::string bytes = encode(key, entry);
    if (bytes.size() > capBytes_ / 8) {
        return false;
    }
    {
        std::lock_guard lock(lock_);
        // Loads before writing so the first scan, which deletes leftover temporary files, runs
        // before this write creates its own.
        loadLocked();
    }
    const std::string name = nameOf(key);
    std::string error;
    if (!writeFileAtomically(folder_ / name, bytes, 0600, error)) {
        return false;
    }
    // Small files are charged at least kMinimumFileBytes, the same floor loadLocked applies.
    const std::uint64_t charged = std::max<std::uint64_t>(bytes.size(), kMinimumFileBytes);
    std::vector<std::string> evicted;
    {
        std::lock_guard lock(lock_);
        auto found = index_.find(name);
        if (found == index_.end()) {
            order_.push_front(Item{name, 0});
            found = index_.emplace(name, order_.begin()).first;
        }
        touchLocked(found->second, charged);
        // The stored entry sits at the front and the size check stops before it, so a store never
        // evicts what it just wrote.
        while (totalBytes_ > capBytes_ && order_.size() > 1) {
            evicted.push_back(order_.back().name);
            forgetLocked(order_.back().name);
        }
    }
    std::error_code ignored;
    for (const std::string& old : evicted) {
        // Files are removed after the lock is released; a failed removal is ignored.
        std::filesystem::remove(folder_ / old, ignored);
    }
    return true;
}

void AnswerCache::loadLocked() {
    if (loaded_) {
        return;
    }
    // Set before any work, so a folder or scan that fails is not retried; later calls use whatever
    // was found.
    loaded_ = true;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // owner_all gives the owner read, write and search, and takes every permission from group and
    // others.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
    std::string error;
    markExcludedFromBackup(folder_, error);

    struct Found {
        Item item;
        Stamp used;
    };
    std::vector<Found> found;
    // An iterator error ends the scan; the entries found before it are kept.
    for (auto it = std::filesystem::directory_iterator(folder_, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) {
            continue;
        }
        if (name.find(kTemporaryMark) != std::string::npos) {
            // Left by a write that never finished.
            std::filesystem::remove(it->path(), fileEc);
            continue;
        }
        const std::uint64_t size = it->file_size(fileEc);
        const Stamp used = it->last_write_time(fileEc);
        // A file whose size or time could not be read, or whose name is not an entry name, stays
        // on disk but is not indexed.
        if (isEntryName(name) && !fileEc) {
            found.push_back({{name, std::max(size, kMinimumFileBytes)}, used});
        }
    }
    // Newest first, so push_back leaves the oldest at the back, where eviction starts.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.used > b.used; });
    for (Found& file : found) {
        // New stamps start past the newest file, so later uses sort ahead of everything already on
        // disk.
        lastStamp_ = std::max(lastStamp_, file.used);
        totalBytes_ += file.item.bytes;
        order_.push_back(std::move(file.item));
        index_.emplace(order_.back().name, std::prev(order_.end()));
    }
    // A smaller cap than the last run's: the oldest go now.
    while (totalBytes_ > capBytes_ && !order_.empty()) {
        const std::string name = order_.back().name;
        forgetLocked(name);
        std::filesystem::remove(folder_ / name, ec);
    }
}

// Stamps strictly increase even when the clock has not moved: with a last stamp of t and a clock
// reading of t, the result is t + 1 ns.
AnswerCache::Stamp AnswerCache::nextStampLocked() {
    Stamp now = std::filesystem::file_time_type::clock::now();
    if (now <= lastStamp_) {
        now = lastStamp_ + std::chrono::nanoseconds(1);
    }
    lastStamp_ = now;
    return now;
}

void AnswerCache::touchLocked(Order::iterator item, std::uint64_t bytes) {
    // Removes the old charge before adding the new one; a new item enters with 0, so this only
    // adds its size.
    totalBytes_ = totalBytes_ - item->bytes + bytes;
    item->bytes = bytes;
    // splice moves the node to the front of order_ without invalidating the iterator index_ holds.
    order_.splice(order_.begin(), order_, item);
    std::error_code ignored;
    // Records the use on disk for the next run's scan; if setting the time fails, only the
    // in-memory order changes.
    std::filesystem::last_write_time(folder_ / item->name, nextStampLocked(), ignored);
}

void AnswerCache::forgetLocked(const std::string& name) {
    const auto found = index_.find(name);
    // Absent names are ignored, so forgetting an entry that is already evicted does nothing.
    if (found == index_.end()) {
        return;
    }
    totalBytes_ -= found->second->bytes;
    order_.erase(found->second);
    index_.erase(found);
}

void AnswerCache::dropDamaged(const std::string& name) {
    // Takes lock_ itself, so callers must not already hold it.
    std::lock_guard lock(lock_);
    forgetLocked(name);
    std::error_code ignored;
    std::filesystem::remove(folder_ / name, ignored);
}

}  // namespace vexa

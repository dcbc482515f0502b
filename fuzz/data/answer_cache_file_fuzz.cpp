// The answer cache's files, read back after a crash, a full disk or someone else's hand: a
// look-up gives nothing and removes the file, or gives an entry that, kept again, reads back
// the same. The input is the file without its checksum, which is made right here, so that the
// reader's lengths and texts are reached and not only the checksum's refusal.
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/answer_cache.h"

namespace {

const std::string kKey = "GET http://p/list?page=1\n";

// A folder of this process's own, removed when it ends.
struct Folder {
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path() / "vexa-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& folder() {
    static const Folder made;
    return made.path;
}

// The name the key's file has in the folder.

std::filesystem::path keyFile() {
    static const std::filesystem::path file = [] {
        vexa::AnswerCache cache(folder());
        if (!cache.store(kKey, {"seed", {}, "", ""})) {
            std::abort();
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            if (entry.path().filename().string().size() == 64) {
                return entry.path();
            }
        }
        std::abort();
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = keyFile();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    bytes.append(reinterpret_cast<const char*>(digest), length);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    vexa::AnswerCache cache(folder());
    const std::optional<vexa::AnswerCache::Entry> entry = cache.find(kKey);
    if (!entry) {
        if (std::filesystem::exists(file)) {
            std::abort();  // a file that is not one is left to be read again
        }
        return 0;
    }
    if (!cache.store(kKey, *entry)) {
        std::abort();
    }
    const std::optional<vexa::AnswerCache::Entry> again = cache.find(kKey);
    if (!again || again->answer != entry->answer || again->etag != entry->etag ||
        again->lastModified != entry->lastModified || again->fetchedAt != entry->fetchedAt) {
        std::abort();
    }
    return 0;
}

/*
 * Reads and writes the cache directory tag. The tag is written through writeFileAtomically, so a
 * half-written tag never appears.
 */
#include "platform/services/backup_exclusion.h"

#include <cstring>
#include <fstream>

#include "platform/services/atomic_file.h"

namespace vexa {

bool isExcludedFromBackup(const std::filesystem::path& folder) {
    std::ifstream in(folder / kCacheDirTagName, std::ios::binary);
    std::string head(std::strlen(kCacheDirTagSignature), '\0');
    // A file shorter than the signature fails the read, so only a full match counts. Bytes after
    // the signature are ignored.
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) &&
           head == kCacheDirTagSignature;
}

bool markExcludedFromBackup(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = folder.string() + " is not a folder; only folders can be kept out of backups";
        return false;
    }
    // A valid tag is kept as it is, so marking a folder twice writes nothing the second time.
    if (isExcludedFromBackup(folder)) {
        return true;
    }
    std::string contents = std::string(kCacheDirTagSignature) +
                           "\n# This file is a cache directory tag created by vexavideo.\n"
                           "# For information about cache directory tags, see:\n"
                           "#\thttps://bford.info/cachedir/\n";
    // The tag gets mode 0644 and the comment lines after the signature.
    return writeFileAtomically(folder / kCacheDirTagName, contents, 0644, error);
}

}  // namespace vexa

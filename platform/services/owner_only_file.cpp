/*
 * Opens the file itself without following a link, reads its mode from the descriptor and, only if
 * group or others hold any bit, sets the mode to the owner bits alone. A missing file counts as
 * success.
 */
#include "platform/services/owner_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/log/error_text.h"

namespace vexa {

bool makeOwnerOnly(const std::filesystem::path& path, std::string& error) {
    // Opened without following a link, so that the mode changed is the file's own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = "cannot open " + path.string() + ": " + errorText(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    // For example, mode 0644 has group and others bits and becomes 0600, while a file at 0600 is
    // left as it is.
    if (ok && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ok = ::fchmod(fd, info.st_mode & S_IRWXU) == 0;
    }
    if (!ok) {
        // errno still holds the error from whichever of fstat or fchmod failed, since nothing has
        // run in between.
        error = "cannot make " + path.string() + " owner-only: " + errorText(errno);
    }
    ::close(fd);
    return ok;
}

}  // namespace vexa

/*
 * Implements writeFileAtomically on POSIX calls. The temporary file is created beside the target,
 * so the final rename stays within one file system. Each step records its errno and a description,
 * so the error reported is the first step that failed.
 */
#include "platform/services/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/log/error_text.h"

namespace vexa {
namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + errorText(err);
}

// Loops because write may accept only part of the buffer; EINTR retries, and any other error
// returns with errno still set for the caller.
bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode,
                         std::string& error) {
    std::filesystem::path folder = path.parent_path();
    // A bare file name lives in the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot create folder " + folder.string() + ": " + ec.message();
            return false;
        }
        // Only a folder created here is set to owner-only; an existing one keeps its mode, and a
        // failure to set it is not reported.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }

    std::string temp = path.string() + ".tmp-XXXXXX";
    // mkostemp replaces the six X's with a unique suffix and opens the file, so two writers never
    // share a temporary file.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = describe("cannot create a temporary file beside", path, errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    // errno is captured right after each call, before any later call can overwrite it.
    int err = errno;
    const char* step = "cannot set the mode of";
    if (ok) {
        ok = writeAll(fd, contents);
        err = errno;
        step = "cannot write";
    }
    if (ok) {
        ok = ::fsync(fd) == 0;
        err = errno;
        step = "cannot flush";
    }
    // A close error is recorded only when every step before it succeeded, so the first failure
    // stays the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
        step = "cannot close";
    }
    if (ok) {
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
        err = errno;
        step = "cannot replace";
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = describe(step, path, err);
        return false;
    }
    // The rename is in place; a folder that refuses fsync (some network file systems) does
    // not undo it, so this is not reported as a failure.
    syncFolder(folder);
    return true;
}

}  // namespace vexa

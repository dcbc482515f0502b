/*
 * Thin file wrappers that turn a null path into ENOENT and open every descriptor with O_CLOEXEC.
 * os_fopen turns an fopen-style mode into open flags, opens through os_open, and wraps the
 * descriptor with fdopen, closing it again if any later step fails.
 */
#include "engine/base/os_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

char* os_strndup(const char* text, size_t n) {
    // strnlen stops at a NUL or at n, so `text` need not be terminated within n bytes.
    const size_t length = strnlen(text, n);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

int os_open(const char* path, int flags, ...) {
    if (path == nullptr) {
        errno = ENOENT;
        return -1;
    }
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        // A mode passed through "..." arrives promoted to int, so it is read as int and narrowed.
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return open(path, flags | O_CLOEXEC, mode);
}

FILE* os_fopen(const char* path, const char* mode) {
    int access = O_RDONLY;
    int extra = 0;
    bool append = false;
    // Characters are taken in order, so "r+" ends read-write. Characters other than r, w, a and +
    // (such as 'b') are ignored.
    for (const char* m = mode; *m != '\0'; ++m) {
        switch (*m) {
            case 'r':
                access = O_RDONLY;
                break;
            case 'w':
                access = O_WRONLY;
                extra |= O_CREAT | O_TRUNC;
                break;
            case 'a':
                access = O_WRONLY;
                extra |= O_CREAT;
                append = true;
                break;
            case '+':
                access = O_RDWR;
                break;
            default:
                break;
        }
    }

    const int fd = os_open(path, access | extra, 0666);
    if (fd < 0) {
        return nullptr;
    }
    // The descriptor is positioned at the end once, before it is wrapped; a failed seek closes it.
    if (append && lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        return nullptr;
    }
    FILE* stream = fdopen(fd, mode);
    // The descriptor is closed only when fdopen fails; on success the FILE owns it and fclose
    // closes it.
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

int os_stat(const char* path, struct stat* info) {
    if (path == nullptr) {
        errno = ENOENT;
        return -1;
    }
    return stat(path, info);
}

// Files and small text helpers. Every descriptor the engine opens is close-on-exec.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

char* os_strndup(const char* text, size_t n);  // free() the result; null when memory runs out

// A null path fails with ENOENT. The mode is read only when flags include O_CREAT.
int os_open(const char* path, int flags, ...);

// "r" read-only; "w" write-only, created and truncated; "a" write-only, created, positioned
// at the end; "+" makes any of them read-write. New files get 0666 before the umask.
FILE* os_fopen(const char* path, const char* mode);

int os_stat(const char* path, struct stat* info);

/*
 * Answers --help and --version by scanning argv from index 1 and stopping at the first match or at
 * "--". It prints the usage as given, or the tool name followed by the VEXA_VERSION value fixed at
 * build time.
 */
#include "tools/common/help_version.h"

#include <cstdio>
#include <cstring>

bool answer_help_or_version(int argc, char** argv, const char* tool, const char* usage) {
    // Arguments after "--" are never looked at, so a later "--help" there still returns false.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", tool, VEXA_VERSION);
            return true;
        }
    }
    return false;
}

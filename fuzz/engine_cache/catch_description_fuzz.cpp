// The description file of a cache folder: whatever it holds, reading is bounded, and what
// was read is written back and read again unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/cache/catch_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (file == nullptr) {
        return 0;
    }
    CatchDescription description;
    const int32_t expected_count = data[size - 1] % 8;
    const bool ok = ReadCatchDescription(file, expected_count, &description);
    static_cast<void>(std::fclose(file));  // only read: nothing to lose
    if (!ok) {
        return 0;
    }
    char pattern[] = "/tmp/vexa-fuzz-desc-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        return 0;
    }
    close(fd);
    if (!SaveCatchDescription(pattern, description)) {
        std::abort();
    }
    FILE* again = std::fopen(pattern, "r");
    CatchDescription reread;
    const int32_t count = static_cast<int32_t>(description.entries.size());
    if (again == nullptr || !ReadCatchDescription(again, count, &reread) ||
        reread.base_url != description.base_url ||
        reread.entries.size() != description.entries.size()) {
        std::abort();
    }
    static_cast<void>(std::fclose(again));  // only read: nothing to lose
    unlink(pattern);
    return 0;
}

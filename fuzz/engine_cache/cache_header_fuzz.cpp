// A cache file of any content opened in no-network mode: the header is read without trusting
// it, and readers never get more than they asked for nor bytes past what the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/cache/catch_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char pattern[] = "/tmp/vexa-fuzz-mav-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        return 0;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    {
        RefPtr<CCatchItem> item(new CCatchItem("http://127.0.0.1:1/seg.ts", pattern, 0));
        item->SetMode(ITEM_MODE_NO_NETWORK);
        item->OpenReader();
        item->StartFetch();
        item->WaitStopped();
        const int state = item->GetState();
        if (state != ITEM_COMPLETE && state != ITEM_STOPPED) {
            std::abort();
        }
        const float progress = item->GetProgress();
        if (progress < 0.0f || progress > 1.0f) {
            std::abort();
        }
        std::vector<uint8_t> buffer(70000);
        for (const int64_t offset :
             {int64_t{0}, int64_t{32767}, int64_t{40000}, item->GetSize() - 1}) {
            const int n = item->ReadAt(offset, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (n > static_cast<int>(buffer.size()) || (n > 0 && static_cast<size_t>(n) > size)) {
                std::abort();
            }
        }
        item->FindMissingBlock(0, true);
        item->FindPresentBlock(0);
        item->CloseReader();
    }
    unlink(pattern);
    return 0;
}

// A segment download fed arbitrary server bytes: sizes and ranges of any value, cut and
// chunked bodies, gzip, a server that ignores ranges. The item must settle or stop when told
// (complete, failed or stopped), never size anything after an absurd announced length, and
// keep its file readable; a second item then resumes from what the first left on disk.
// The first byte chooses options; the rest is a list of replies, one per connection,
// separated by the two bytes 0x00 0x01.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cache/catch_item.h"
#include "engine/net/http_easy.h"
#include "engine/net/memory_transport.h"

namespace {

struct Replies {
    std::mutex lock;
    std::deque<std::string> queue;  // guarded by lock
    size_t max_read = SIZE_MAX;
};

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void RunItem(const std::string& path, bool force_range) {
    RefPtr<CCatchItem> item(new CCatchItem("http://h/seg.ts", path.c_str(), 0));
    item->SetForceRange(force_range);
    item->OpenReader();
    item->StartFetch();
    // Most replies settle the item at once; one cut again and again has it reconnect once a
    // second, and the stop must end that.
    if (!item->WaitSettled(200)) {
        item->StopFetch();
        item->WaitStopped();
    }
    const int state = item->GetState();
    Check(state == ITEM_COMPLETE || state == ITEM_FAILED || state == ITEM_STOPPED);
    Check(item->GetSize() <= kMaxSegmentSize);
    const float progress = item->GetProgress();
    Check(progress >= 0.0f && progress <= 1.0f);
    std::vector<char> buffer(40000);
    for (const int64_t offset : {int64_t{0}, int64_t{32767}, item->GetSize() - 1}) {
        const int n = item->ReadAt(offset, buffer.data(), static_cast<int>(buffer.size()), 0);
        Check(n <= static_cast<int>(buffer.size()));
    }
    item->CloseReader();
    item->StopFetch();
    item->WaitStopped();
    // A stopped fetch thread lets go of the item a moment later, on its way out. The input ends
    // only once it has, or the leak check that follows each input meets the item half freed
    // (found by a ten-minute run). The item offers no wait for that, hence the short polls.
    for (int waited = 0; item->RefCountForTesting() > 1 && waited < 2000; ++waited) {
        usleep(1000);
    }
    Check(item->RefCountForTesting() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static Replies* replies = [] {
        auto* shared = new Replies;
        http_easy_set_connector(
            [shared](const UrlParts&, bool, Interrupter*) -> std::unique_ptr<HttpTransport> {
                std::lock_guard<std::mutex> hold(shared->lock);
                if (shared->queue.empty()) {
                    return nullptr;
                }
                auto transport =
                    std::make_unique<MemoryTransport>(shared->queue.front(), shared->max_read);
                shared->queue.pop_front();
                return transport;
            });
        return shared;
    }();
    const uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::lock_guard<std::mutex> hold(replies->lock);
        replies->queue.clear();
        replies->max_read = (flags & 1) != 0 ? 7 : SIZE_MAX;
        constexpr std::string_view kSeparator("\0\1", 2);
        while (replies->queue.size() < 8) {
            const size_t end = rest.find(kSeparator);
            replies->queue.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + kSeparator.size());
        }
    }
    static const std::string path = "/tmp/vexa-fuzz-catch-" + std::to_string(getpid()) + ".mav";
    unlink(path.c_str());
    RunItem(path, (flags & 2) != 0);
    if ((flags & 4) != 0) {
        RunItem(path, (flags & 2) != 0);
    }
    unlink(path.c_str());
    return 0;
}

// Drives the response reader with arbitrary server bytes: status line, header lines, the
// open's redirects and Digest retry, then the body (lengths, ranges, chunked coding, gzip)
// and a seek. The first byte chooses options; the rest is a list of replies, one per
// connection, separated by the two bytes 0x00 0x01.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "engine/net/http_stream.h"
#include "engine/net/memory_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::deque<std::string> replies;
    constexpr std::string_view kSeparator("\0\1", 2);
    while (replies.size() < 8) {
        const size_t end = rest.find(kSeparator);
        replies.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + kSeparator.size());
    }
    const size_t max_read = (flags & 1) != 0 ? 1 : SIZE_MAX;
    HttpConnector connector = [&replies, max_read](const UrlParts&, bool,
                                                   Interrupter*) -> std::unique_ptr<HttpTransport> {
        if (replies.empty()) {
            return nullptr;
        }
        auto transport = std::make_unique<MemoryTransport>(replies.front(), max_read);
        replies.pop_front();
        return transport;
    };

    Interrupter interrupter;
    HttpStream stream(&interrupter, connector);
    HttpStreamOptions options;
    options.user_agent = "fuzz";
    options.force_range = (flags & 2) != 0;
    options.use_cookies = (flags & 4) != 0;
    const char* url = (flags & 8) != 0 ? "http://user:secret@h:8080/p?q" : "https://h/p";
    if (stream.Open(url, options) != 0) {
        return 0;
    }
    char buffer[1500];
    const size_t step = 1 + (flags >> 4) * 97;
    for (int reads = 0; reads < 100000 && stream.ReadDecoded(buffer, step) > 0; ++reads) {
    }
    if (stream.Seek(flags) == 0) {
        for (int reads = 0; reads < 100000 && stream.ReadDecoded(buffer, sizeof(buffer)) > 0;
             ++reads) {
        }
    }
    return 0;
}

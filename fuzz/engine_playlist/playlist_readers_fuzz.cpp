// Both playlist readers on arbitrary file contents, then every query and writer on the result.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/playlist/m3u8_parser.h"
#include "engine/playlist/resolve_url.h"

namespace {

// Copies the input into a new file made by mkstemp, because the readers take a path rather than
// bytes. A failure to create the file or to write all of it aborts the run, so no partial file is
// ever parsed. The loop resumes after short writes.
std::string WriteTemporary(const uint8_t* data, size_t size) {
    char pattern[] = "/tmp/vexa-fuzz-playlist-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return pattern;
}

// Stops unless Parse returns 1. Every index below GetSegmentCount must then yield a segment with a
// URL, and the segment durations must add up to GetTotalDuration; either failure aborts. Each URL
// is resolved against the redirect URL, or a fixed base when there is none, and written back with
// SetSegmentUrl, so Localize sees the rewritten list.
void Exercise(CPlaylistParser* parser, const std::string& path) {
    if (parser->Parse(path.c_str()) != 1) {
        return;
    }
    std::string holder;
    int64_t duration = 0;
    for (int i = 0; i < parser->GetSegmentCount(); ++i) {
        SegmentInfo info;
        if (parser->GetSegment(i, &info) != 1 || info.url == nullptr) {
            std::abort();
        }
        duration += info.duration;
        ResolveUrl(holder,
                   parser->GetRedirectUrl() ? parser->GetRedirectUrl() : "http://h/a/b.m3u8",
                   info.url);
        parser->SetSegmentUrl(i, holder.c_str());
    }
    if (duration != parser->GetTotalDuration()) {
        std::abort();
    }
    VariantInfo variant;
    // Variants are read from index 0 until GetVariant stops returning 1.
    for (int i = 0; parser->GetVariant(i, &variant) == 1; ++i) {
        ResolveUrl(holder, "http://h/a/master.m3u8", variant.url);
    }
    parser->GetSeekMode();
    parser->GetUserAgent();
    parser->GetExtraHeader();
    parser->Localize("/dev/null", "/cache/1.m3u8");
}

}  // namespace

// Both readers parse the same file. CM3U8Parser goes in as a CPlaylistParser*, and the file is
// removed after both have run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteTemporary(data, size);
    RefPtr<CM3U8Parser> m3u8(new CM3U8Parser);
    Exercise(m3u8.get(), path);
    RefPtr<CPlaylistParser> tavo(new CPlaylistParser);
    Exercise(tavo.get(), path);
    unlink(path.c_str());
    return 0;
}

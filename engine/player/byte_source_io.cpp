/*
 * Presents a ByteSource to libavformat. ReadSource maps the source's 0 and negative results to
 * AVERROR_EOF and AVERROR(EIO). SeekSource handles size queries and the three whence modes,
 * checking targets against the size when it is known. byte_source_probe reads the head of an
 * opened source, seeks back to 0 and lets libavformat guess the format, so the source must seek to
 * 0 even without the seekable flag. byte_source_io_alloc passes the ByteSource itself as the
 * opaque pointer, so the source must outlive the context.
 */
#include "engine/player/byte_source_io.h"

#include <cstdio>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kProbeBytes = 4309;
constexpr int kIoBufferBytes = 32768;

int ReadSource(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<ByteSource*>(opaque);
    const int n = source->read(source->user, buffer, size);
    if (n == 0) {
        return AVERROR_EOF;
    }
    return n < 0 ? AVERROR(EIO) : n;
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<ByteSource*>(opaque);
    const int64_t size = source->size(source->user);
    int64_t target = 0;
    // AVSEEK_FORCE is masked off and handled like a plain seek.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size > 0 ? size : AVERROR(ENOSYS);
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = source->tell(source->user) + offset;
            break;
        case SEEK_END:
            if (size <= 0) {
                return AVERROR(EINVAL);
            }
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Example: with size 1000, SEEK_END with offset 0 gives 1000 and is rejected; an unknown size
    // checks only the lower bound.
    if (target < 0 || (size > 0 && target >= size)) {
        return AVERROR(EINVAL);
    }
    if (source->seek(source->user, target) == 0) {
        return AVERROR(EIO);
    }
    return target;
}

}  // namespace

const AVInputFormat* byte_source_probe(ByteSource* source, const char* url) {
    // The padding stays zeroed, as av_probe_input_format requires after the data.
    std::vector<uint8_t> head(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    int filled = 0;
    while (filled < kProbeBytes) {
        const int n = source->read(source->user, head.data() + filled, kProbeBytes - filled);
        // The probe uses what arrived before the end or an error.
        if (n <= 0) {
            break;
        }
        filled += n;
    }
    if (source->seek(source->user, 0) == 0 || filled == 0) {
        return nullptr;
    }
    AVProbeData probe{};
    probe.filename = url;
    probe.buf = head.data();
    probe.buf_size = filled;
    return av_probe_input_format(&probe, 1);
}

AVIOContext* byte_source_io_alloc(ByteSource* source) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) {
        return nullptr;
    }
    const bool seekable = (source->flags & kByteSourceSeekable) != 0;
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 0, source, ReadSource, nullptr,
                                         seekable ? SeekSource : nullptr);
    if (io == nullptr) {
        av_free(buffer);
        return nullptr;
    }
    if (!seekable) {
        io->seekable = 0;
    }
    return io;
}

void byte_source_io_free(AVIOContext** io) {
    if (*io != nullptr) {
        // The context's current buffer is freed, since libavformat may have replaced the one it
        // was given.
        av_freep(&(*io)->buffer);
    }
    avio_context_free(io);
}

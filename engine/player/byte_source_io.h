// Presents a ByteSource to libavformat as an I/O context ("LIBQRT I/O wrapper").
#pragma once

#include "engine/player/byte_source.h"

struct AVIOContext;
struct AVInputFormat;

// Probes the first bytes of an already opened source and seeks it back to 0. Null when
// nothing recognises them.
const AVInputFormat* byte_source_probe(ByteSource* source, const char* url);

// An I/O context reading from `source` with a 32768-byte buffer; marked streamed and
// non-seekable unless the source says it can seek. Free with byte_source_io_free.
AVIOContext* byte_source_io_alloc(ByteSource* source);
void byte_source_io_free(AVIOContext** io);

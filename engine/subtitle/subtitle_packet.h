// Entries of a subtitle stream inside the media: the text and times of one demultiplexed
// packet of a plain-text or SSA/ASS stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/subtitle/subtitle_entry.h"

enum class SubtitlePacketKind { kNone, kPlainText, kSsa };

// The kind of packets a stream of this codec (an AVCodecID number) carries; kNone for the
// codecs that are not shown (bitmaps, timed-text boxes).
SubtitlePacketKind SubtitlePacketKindForCodec(int codec_id);

struct SubtitleCue {
    std::string text;     // cleaned, ready to show; empty when the packet has none
    double start = 0;     // seconds
    double duration = 0;  // seconds; 0 when unknown
};

// `start` and `duration` are the packet's time stamp and duration in seconds (0 when the
// packet has none). An SSA packet is either a whole "Dialogue:" line, whose own times give
// the duration, or (as libavformat demultiplexes them today) the fields after the times:
// "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text".
SubtitleCue SubtitleCueFromPacket(SubtitlePacketKind kind, const uint8_t* data, size_t size,
                                  double start, double duration);

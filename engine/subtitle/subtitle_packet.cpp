#include "engine/subtitle/subtitle_packet.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/subtitle/subtitle_text_cleanup.h"

namespace {

constexpr size_t kDialogueScanBytes = 1023;

double HundredthsClock(int hours, int minutes, int seconds, int hundredths) {
    return hours * 3600.0 + minutes * 60.0 + seconds + hundredths / 100.0;
}

// A whole "Dialogue:" line: the fields after the two times become the text (behind the
// two numbers the clean-up expects), and the times give the duration.
SubtitleCue CueFromDialogueLine(std::string_view packet, double start) {
    SubtitleCue cue;
    cue.start = start;
    const std::string scanned(packet.substr(0, kDialogueScanBytes));
    char field[17] = {};
    int h1 = 0, m1 = 0, s1 = 0, c1 = 0, h2 = 0, m2 = 0, s2 = 0, c2 = 0;
    int consumed = -1;
    // NOLINTNEXTLINE(cert-err34-c): an out-of-range time only gives a wrong duration
    const int filled = std::sscanf(scanned.c_str(), "Dialogue:%16[^,],%d:%d:%d.%d,%d:%d:%d.%d,%n",
                                   field, &h1, &m1, &s1, &c1, &h2, &m2, &s2, &c2, &consumed);
    if (filled < 9 || consumed < 0 || static_cast<size_t>(consumed) > packet.size()) {
        return cue;
    }
    // The first field is " Layer" (or " Marked=N"): its number starts at its second character.
    const long layer =
        std::char_traits<char>::length(field) >= 2 ? std::strtol(field + 1, nullptr, 10) : 0;
    const std::string text = "0," + std::to_string(layer) + "," +
                             std::string(packet.substr(static_cast<size_t>(consumed)));
    cue.text = CleanSsaSubtitleText(text);
    cue.duration = HundredthsClock(h2, m2, s2, c2) - HundredthsClock(h1, m1, s1, c1);
    return cue;
}

}  // namespace

SubtitlePacketKind SubtitlePacketKindForCodec(int codec_id) {
    switch (codec_id) {
        case AV_CODEC_ID_TEXT:
        case AV_CODEC_ID_SUBRIP:
            return SubtitlePacketKind::kPlainText;
        case AV_CODEC_ID_SSA:
        case AV_CODEC_ID_ASS:
            return SubtitlePacketKind::kSsa;
        default:
            return SubtitlePacketKind::kNone;
    }
}

SubtitleCue SubtitleCueFromPacket(SubtitlePacketKind kind, const uint8_t* data, size_t size,
                                  double start, double duration) {
    // Packets may carry a terminating zero; the text ends there.
    std::string_view packet(reinterpret_cast<const char*>(data), size);
    packet = packet.substr(0, packet.find('\0'));
    SubtitleCue cue;
    cue.start = start;
    cue.duration = duration;
    switch (kind) {
        case SubtitlePacketKind::kPlainText:
            cue.text = CleanPlainSubtitleText(packet);
            break;
        case SubtitlePacketKind::kSsa:
            if (packet.starts_with("Dialogue:")) {
                return CueFromDialogueLine(packet, start);
            }
            cue.text = CleanSsaSubtitleText(packet);
            break;
        case SubtitlePacketKind::kNone:
            break;
    }
    return cue;
}

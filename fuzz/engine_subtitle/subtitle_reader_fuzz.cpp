// A subtitle file's bytes through everything the reader does with them: encoding and lines,
// format detection, every parser (not only the detected one), the clean-up of each entry,
// and the same bytes as an embedded packet of either kind.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/subtitle/subtitle_format.h"
#include "engine/subtitle/subtitle_packet.h"
#include "engine/subtitle/subtitle_parsers.h"
#include "engine/subtitle/subtitle_text_cleanup.h"
#include "engine/subtitle/subtitle_text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines =
        SubtitleLinesFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    DetectSubtitleFormat(lines);
    for (int id : {SUBTITLE_FORMAT_SUBRIP, SUBTITLE_FORMAT_SUBRIP_DOT, SUBTITLE_FORMAT_SUBVIEWER,
                   SUBTITLE_FORMAT_SSA1, SUBTITLE_FORMAT_SSA2_4, SUBTITLE_FORMAT_ASS}) {
        const SubtitleFormat* format = FindPlayedSubtitleFormat(id);
        std::vector<SubtitleEntry> entries;
        format->parse(lines, id, &entries);
        for (const SubtitleEntry& entry : entries) {
            if (format->kind == SubtitleTextKind::kSsa) {
                CleanSsaSubtitleText(entry.text);
            } else {
                CleanPlainSubtitleText(entry.text);
            }
        }
    }
    SubtitleCueFromPacket(SubtitlePacketKind::kSsa, data, size, 1.0, 2.0);
    SubtitleCueFromPacket(SubtitlePacketKind::kPlainText, data, size, 1.0, 0);
    return 0;
}

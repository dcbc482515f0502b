/*
 * Turns a file path into a track: it reads the lines, detects the format, and for a played format
 * appends the entries through that format's parser. Each step that fails returns its own status.
 */
#include "engine/subtitle/subtitle_loader.h"

#include <vector>

#include "engine/subtitle/subtitle_format.h"
#include "engine/subtitle/subtitle_text_file.h"

SubtitleLoadStatus LoadSubtitleFile(const std::string& path, SubtitleTrack* track) {
    *track = SubtitleTrack{};
    std::vector<std::string> lines;
    switch (ReadSubtitleLines(path, &lines)) {
        case SubtitleReadStatus::kOk:
            break;
        case SubtitleReadStatus::kUnreadable:
            return SubtitleLoadStatus::kUnreadable;
        case SubtitleReadStatus::kNoText:
            return SubtitleLoadStatus::kNoText;
        case SubtitleReadStatus::kTooLarge:
            return SubtitleLoadStatus::kTooLarge;
    }
    track->format = DetectSubtitleFormat(lines);
    if (track->format == SUBTITLE_FORMAT_UNKNOWN) {
        return SubtitleLoadStatus::kUnknown;
    }
    const SubtitleFormat* format = FindPlayedSubtitleFormat(track->format);
    if (format == nullptr) {
        return SubtitleLoadStatus::kUnsupported;
    }
    // The track was reset on entry, so the parser appends to an empty list. On kUnsupported the
    // detected identifier is still left in the track.
    format->parse(lines, track->format, &track->entries);
    track->kind = format->kind;
    return SubtitleLoadStatus::kOk;
}

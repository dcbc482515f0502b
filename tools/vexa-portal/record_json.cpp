/*
 * Builds the addresses and list entries that the portal's answers share, from catalogue records.
 * Page and thumbnail addresses are paths under the portal's root, passed through `server.RootUrl`.
 * Genre numbers are joined into text. `ProgrammeListItem` gathers these into one JSON object for a
 * programme list.
 */
#include "tools/vexa-portal/record_json.h"

namespace vexa::portal {

std::string ClipPageUrl(const PortalServer& server, const Clip& clip) {
    return server.RootUrl("/v/b/" + std::to_string(clip.vid) + "-1.html");
}

std::string EpisodePageUrl(const PortalServer& server, const Programme& programme,
                           const Episode& episode) {
    return server.RootUrl("/m/" + programme.name_fl + "_" + std::to_string(episode.vid) + ".html");
}

std::string ThumbnailUrl(const PortalServer& server, int id, const std::string& suffix) {
    return server.RootUrl("/img/" + std::to_string(id) + suffix);
}

std::string GenreNumbers(const Programme& programme) {
    std::string text;
    for (int genre : programme.genres) {
        // A separator is added only once text exists, so genres {1, 3, 30} give "1,3,30". An empty
        // genre list gives "".
        text += (text.empty() ? "" : ",") + std::to_string(genre);
    }
    return text;
}

std::string GenreNames(const Programme& programme) {
    std::string text;
    for (int genre : programme.genres) {
        text += (text.empty() ? "" : " ") + Catalogue::GenreName(genre);
    }
    return text;
}

nlohmann::json ProgrammeListItem(const PortalServer& server, const Programme& programme) {
    // Counts go out as text. The length assumes 45 minutes per episode: 4 episodes give 4 × 45 ×
    // 60 = 10800 seconds.
    return {
        {"name", programme.name},
        {"name_fl", programme.name_fl},
        {"thumb_12090", ThumbnailUrl(server, programme.program_id, "_12090.jpg")},
        {"artist", programme.artist},
        {"video_count", std::to_string(programme.episodes.size())},
        {"type", GenreNames(programme)},
        {"video_length", std::to_string(programme.episodes.size() * 45 * 60)},
        {"score", programme.score},
        {"year", std::to_string(programme.year)},
    };
}

}  // namespace vexa::portal

// The demo catalogue: clips of the short-video channels, music videos, uploaded clips and the
// programmes (films, series, variety shows, cartoons, documentaries) with their episodes.
// Built once and read-only afterwards, so every request thread may read it without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::portal {

struct Clip {
    int vid = 0;
    int channel = 0;  // channel type
    std::string title, description, artist, author;
    // Lists the clip appears in, as "<channel>/<category>[/<sub-category>]" of the list
    // service ("video/xwzx/gnxw", "v/gx--dwyfk").
    std::vector<std::string> list_keys;
    std::map<std::string, std::string> music;  // st, ar, ag (year), ty, ve
    int length_s = 0;
    int64_t created = 0;  // seconds since 1970
    int play_times = 0, forwards = 0;
    std::string comment_channel, newsid;
    std::string scid;  // uploaded clips only
};

struct Episode {
    int vid = 0;  // also the single-episode id and the play-address id
    std::string name;
};

struct Programme {
    int program_id = 0;
    int channel = 0;
    std::string name, name_fl, description, director, artist;
    std::vector<int> genres;
    int area = 0;  // 1 to 8 as the channel filters number them
    int year = 0;
    double score = 0;
    int play_times = 0, forwards = 0;
    int64_t created = 0;
    std::string comment_channel, newsid;
    std::vector<Episode> episodes;
};

enum class SegmentFormat { kTs, kHlv };

struct Playable {
    int vid = 0;
    std::string title;
    int segments = 0;
    SegmentFormat format = SegmentFormat::kTs;
};

class Catalogue {
public:
    // `uploads` above the demo's own number of uploaded clips adds more (for paging).
    static Catalogue Demo(size_t uploads = 0);

    const std::vector<Clip>& clips() const { return clips_; }
    const std::vector<Programme>& programmes() const { return programmes_; }

    const Clip* FindClip(int vid) const;
    const Clip* FindUpload(std::string_view scid) const;
    const Programme* FindProgramme(std::string_view name_fl) const;
    const Programme* FindProgramme(int program_id) const;
    // The programme holding the episode, and the episode itself.
    const Programme* FindEpisode(int vid, const Episode** episode) const;
    std::optional<Playable> FindPlayable(int vid) const;

    static std::string GenreName(int genre);  // 1 to 25, else ""

private:
    std::vector<Clip> clips_;
    std::vector<Programme> programmes_;
};

}  // namespace vexa::portal

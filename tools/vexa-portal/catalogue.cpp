/*
 * Builds the demo catalogue from the fixed texts with no randomness, so every run serves identical
 * records. Demo appends clips in a fixed order: channel clips, an archive of older news, music
 * videos, then uploads. Programmes and their episodes follow. Each kind takes ids from its own
 * range and derives counts and ages from its position through Spread and kCatalogueEpoch. The
 * lookups scan the vectors linearly and return pointers into them, so those pointers live only as
 * long as the Catalogue. FindPlayable turns an episode or a non-upload clip into a segment count
 * and format.
 */
#include "tools/vexa-portal/catalogue.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "tools/vexa-portal/catalogue_texts.h"

namespace vexa::portal {
namespace {

// Each kind has its own id range. Clips and the archive end far below 20001, and episodes end
// below 50001, so one vid names at most one record.
constexpr int kFirstClipVid = 10001;
constexpr int kFirstMusicVid = 20001;
constexpr int kNewsArchiveClips = 30;
constexpr int kFirstUploadVid = 50001;
constexpr int kFirstEpisodeVid = 30001;
constexpr int kFirstProgrammeId = 4001;
constexpr int64_t kCatalogueEpoch = 1331510400;  // 2012-03-12 00:00 UTC, the newest entry

constexpr std::array<const char*, 25> kGenres = {
    "剧情", "喜剧", "爱情", "动作", "惊悚", "犯罪",     "恐怖",     "冒险", "家庭",
    "伦理", "动画", "悬疑", "短片", "战争", "歌舞",     "传记",     "历史", "古装",
    "运动", "武侠", "儿童", "青春", "纪实", "科幻魔幻", "黑色幽默",
};

const char* ChannelBlurb(int channel) {
    switch (channel) {
        case 0:
            return "新闻频道为您带来最新报道。";
        case 1:
            return "体育频道赛事集锦。";
        case 2:
            return "娱乐频道独家资讯。";
        case 15:
            return "音乐频道高清MV。";
        case 28:
            return "网友上传的原创视频。";
        default:
            return "精彩视频，不容错过。";
    }
}

// Spreads counts over the catalogue without randomness, so every run serves the same lists.
int Spread(int index, int base, int step) {
    // The result lies between base and 4 * base + 6. For example, Spread(2, 40, 37) = 40 + 74 %
    // 127 = 114, which gives the third clip a length of 174 seconds.
    return base + (index * step) % (base * 3 + 7);
}

// Splits "2,11,21" into {2, 11, 21}, passing each piece through std::stoi.
std::vector<int> ParseGenres(const char* text) {
    std::vector<int> genres;
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, ',')) {
        genres.push_back(std::stoi(piece));
    }
    return genres;
}

// A clip of the portal's own channels, its counts spread by its place in the catalogue.
Clip NewsStyleClip(int index, int channel, const std::string& title) {
    Clip clip;
    clip.vid = kFirstClipVid + index;
    clip.channel = channel;
    clip.title = title;
    clip.description = std::string(ChannelBlurb(channel)) + title;
    // Authors cycle through the nicknames by position, and each clip is one hour older than the
    // one before it.
    clip.author = Nicknames()[index % Nicknames().size()];
    clip.length_s = 60 + Spread(index, 40, 37);
    clip.created = kCatalogueEpoch - index * 3600;
    clip.play_times = Spread(index, 1000, 7919);
    clip.forwards = Spread(index, 50, 131);
    clip.comment_channel = "sp";
    clip.newsid = "1-1-" + std::to_string(clip.vid);
    return clip;
}

void AddClips(std::vector<Clip>* clips, size_t uploads) {
    int index = 0;
    for (const ClipText& text : ClipTexts()) {
        Clip clip = NewsStyleClip(index, text.channel, text.title);
        // Clips without a list channel get no keys. A row with category vqty and sub-category
        // lq-NBA gets video/vqty, video/vqty/lq-NBA and video/lq-NBA. A row with an empty
        // sub-category gets only its channel/category key.
        if (text.list_channel != nullptr) {
            std::string key = std::string(text.list_channel) + "/" + text.category;
            clip.list_keys.push_back(key);
            if (*text.sub_category != '\0') {
                clip.list_keys.push_back(key + "/" + text.sub_category);
                // The funny, shooter and micro-video channels filter by cat_1 alone.
                clip.list_keys.push_back(std::string(text.list_channel) + "/" + text.sub_category);
            }
        }
        clips->push_back(std::move(clip));
        ++index;
    }
    // An archive of older news, so that the news list runs to more than one page.
    const int newsCount =
        static_cast<int>(std::count_if(ClipTexts().begin(), ClipTexts().end(),
                                       [](const ClipText& text) { return text.channel == 0; }));
    // The news texts lead the table, so cycling through the first newsCount texts repeats only
    // news. With 12 of them, issue 13 reuses the first title. index carries on here, so the
    // archive vids follow the channel clips.
    for (int issue = 1; newsCount > 0 && issue <= kNewsArchiveClips; ++issue) {
        const ClipText& text = ClipTexts()[(issue - 1) % newsCount];
        Clip clip =
            NewsStyleClip(index, 0, "新闻回顾第" + std::to_string(issue) + "期：" + text.title);
        clip.list_keys = {std::string(text.list_channel) + "/" + text.category};
        clips->push_back(std::move(clip));
        ++index;
    }
    // Music restarts at index 0, so its vids begin at 20001 and each video is one day older than
    // the last.
    index = 0;
    for (const MusicText& text : MusicTexts()) {
        Clip clip;
        clip.vid = kFirstMusicVid + index;
        clip.channel = 15;
        clip.title = std::string(text.artist) + " - " + text.title;
        clip.description = std::string(ChannelBlurb(15)) + text.title;
        clip.artist = text.artist;
        clip.music = {{"st", text.style},
                      {"ar", text.area},
                      {"ag", text.year},
                      {"ty", text.kind},
                      {"ve", text.version}};
        clip.length_s = 180 + Spread(index, 30, 53);
        clip.created = kCatalogueEpoch - index * 86400;
        clip.play_times = Spread(index, 2000, 4271);
        clip.forwards = Spread(index, 30, 97);
        clip.comment_channel = "yl";
        clip.newsid = "2-1-" + std::to_string(clip.vid);
        clips->push_back(std::move(clip));
        ++index;
    }
    const auto titles = UploadTitles();
    // At least the demo's own titles are always built. Asking for 8 uploads with 6 titles yields
    // uploads 0 to 7, and index 6 reads as the first title followed by " (7)".
    const size_t count = std::max(uploads, titles.size());
    for (index = 0; static_cast<size_t>(index) < count; ++index) {
        const char* title = titles[index % titles.size()];
        Clip clip;
        clip.vid = kFirstUploadVid + index;
        clip.channel = 28;
        // Past the demo's own titles they come again, numbered, so each one reads apart.
        clip.title = static_cast<size_t>(index) < titles.size()
                         ? std::string(title)
                         : std::string(title) + " (" + std::to_string(index + 1) + ")";
        clip.description = std::string(ChannelBlurb(28)) + title;
        // The offset of three makes the upload authors start at a different nickname from the
        // clips.
        clip.author = Nicknames()[(index + 3) % Nicknames().size()];
        clip.length_s = 12;
        clip.created = kCatalogueEpoch - index * 7200;
        clip.play_times = Spread(index, 100, 389);
        clip.comment_channel = "sp";
        clip.newsid = "3-1-" + std::to_string(clip.vid);
        // The scid marks the clip as an upload. FindUpload, FindPlayable and the upload list all
        // test it.
        clip.scid = "vexaclip" + std::to_string(index + 1);
        clips->push_back(std::move(clip));
    }
}

void AddProgrammes(std::vector<Programme>* programmes) {
    int index = 0;
    // next_episode runs across all programmes, so episode vids are unique. The first six
    // single-episode films take 30001 to 30006, and the first series starts at 30007.
    int next_episode = kFirstEpisodeVid;
    for (const ProgrammeText& text : ProgrammeTexts()) {
        Programme programme;
        programme.program_id = kFirstProgrammeId + index;
        programme.channel = text.channel;
        programme.name = text.name;
        programme.name_fl = text.name_fl;
        programme.description = text.description;
        programme.director = text.director;
        programme.artist = text.artist;
        programme.genres = ParseGenres(text.genres);
        programme.area = text.area;
        programme.year = text.year;
        programme.score = text.score;
        programme.play_times = Spread(index, 5000, 15013);
        programme.forwards = Spread(index, 80, 211);
        programme.created = kCatalogueEpoch - index * 43200;
        programme.comment_channel = "kj";
        programme.newsid = "4-1-" + std::to_string(programme.program_id);
        for (int e = 1; e <= text.episodes; ++e) {
            Episode episode;
            episode.vid = next_episode++;
            // A single episode keeps the programme name. Channel 5 appends 2012030, the episode
            // number and 期, and other channels append 第n集.
            episode.name = text.episodes == 1 ? std::string(text.name)
                           : text.channel == 5
                               ? std::string(text.name) + " 2012030" + std::to_string(e) + "期"
                               : std::string(text.name) + " 第" + std::to_string(e) + "集";
            programme.episodes.push_back(std::move(episode));
        }
        programmes->push_back(std::move(programme));
        ++index;
    }
}

}  // namespace

// Clips go in before programmes, and both vectors are filled here once and never changed by the
// other members.
Catalogue Catalogue::Demo(size_t uploads) {
    Catalogue catalogue;
    AddClips(&catalogue.clips_, uploads);
    AddProgrammes(&catalogue.programmes_);
    return catalogue;
}

const Clip* Catalogue::FindClip(int vid) const {
    for (const Clip& clip : clips_) {
        if (clip.vid == vid) {
            return &clip;
        }
    }
    return nullptr;
}

// Clips without a scid are skipped, so an empty query matches nothing.
const Clip* Catalogue::FindUpload(std::string_view scid) const {
    for (const Clip& clip : clips_) {
        if (!clip.scid.empty() && clip.scid == scid) {
            return &clip;
        }
    }
    return nullptr;
}

const Programme* Catalogue::FindProgramme(std::string_view name_fl) const {
    for (const Programme& programme : programmes_) {
        if (programme.name_fl == name_fl) {
            return &programme;
        }
    }
    return nullptr;
}

const Programme* Catalogue::FindProgramme(int program_id) const {
    for (const Programme& programme : programmes_) {
        if (programme.program_id == program_id) {
            return &programme;
        }
    }
    return nullptr;
}

// *episode is written only on a match; on a miss it keeps whatever the caller set.
const Programme* Catalogue::FindEpisode(int vid, const Episode** episode) const {
    for (const Programme& programme : programmes_) {
        for (const Episode& candidate : programme.episodes) {
            if (candidate.vid == vid) {
                *episode = &candidate;
                return &programme;
            }
        }
    }
    return nullptr;
}

std::optional<Playable> Catalogue::FindPlayable(int vid) const {
    // Episodes are long programmes and come as FLV segments for seeking by address; clips
    // are MPEG-TS except every fourth, so both kinds appear in the short lists too.
    const Episode* episode = nullptr;
    if (FindEpisode(vid, &episode) != nullptr) {
        return Playable{vid, episode->name, 3, SegmentFormat::kHlv};
    }
    // Uploads have a scid and are not playable here. As examples, 10004 gives 2 segments in HLV,
    // 10005 gives 3 in TS and 10006 gives 2 in TS.
    if (const Clip* clip = FindClip(vid); clip != nullptr && clip->scid.empty()) {
        return Playable{vid, clip->title, 2 + vid % 2,
                        vid % 4 == 0 ? SegmentFormat::kHlv : SegmentFormat::kTs};
    }
    return std::nullopt;
}

std::string Catalogue::GenreName(int genre) {
    // Genre numbers are 1-based: 1 is the first entry and 25 the last, while 0 or 26 give an empty
    // string.
    if (genre < 1 || genre > static_cast<int>(kGenres.size())) {
        return {};
    }
    return kGenres[static_cast<size_t>(genre - 1)];
}

}  // namespace vexa::portal

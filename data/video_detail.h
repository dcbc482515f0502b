// A detail page: one programme or clip with its episodes, and the readers of the detail and
// comment services.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "data/comment.h"
#include "data/video.h"

namespace vexa {

class VideoDetail : public Video {
public:
    int episodeCount = 0;
    std::string director;
    int year = 0;
    std::string relativeVideoUrl;
    std::string author;     // the uploader's nickname
    std::string shortName;  // "name_fl"
    int playTimes = 0;
    int commentCount = 0;
    std::vector<Video> childVideos;  // the episodes

    // A clip's detail (data type 3); none when the service answers "result" 0 or the root is
    // not a dictionary.
    static std::optional<VideoDetail> parseSimpleVideoInfo(std::string_view answer,
                                                           const AddressTemplates& urls);
    // A programme with its episodes (data type 4); none unless "data" → "info" is a
    // dictionary.
    static std::optional<VideoDetail> parseVideoInfo(std::string_view answer,
                                                     const AddressTemplates& urls);
    static Video parseChildVideo(const nlohmann::json& item, const AddressTemplates& urls);

    static std::vector<Comment> parseCommentInfo(std::string_view answer);
    static Comment parseComment(const nlohmann::json& item);
    // The total number of comments; 0 when absent.
    static int parseCommentNum(std::string_view answer);
    // The comment service's status code; 1 when absent.
    static int parseCommentReturn(std::string_view answer);
};

}  // namespace vexa

#include "tools/vexa-cli/record_lines.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <variant>

#include "tests/data/every_video_field.h"

namespace vexa::cli {
namespace {

// The line of a new record, as scripts that read vexa-cli's output have always seen it.
TEST(RecordLines, AVideoLineKeepsItsKeysAndTheirOrder) {
    EXPECT_EQ(VideoJson(Video()).dump(),
              R"({"description":"","duration":"","playUrl":"","channelType":0,)"
              R"("thumbnailUrl":"","title":"","videoId":0,"videoInfoUrl":"","shareUrl":"",)"
              R"("artist":"","type":"","pubTime":null,"videoCount":"","score":0,"m3u8File":"",)"
              R"("playPosition":0,"channel":"","newsid":"","scid":"","rid":0,"endTime":null,)"
              R"("livecastId":0})");
}

// Each shown field of the table is written under its name with its own value.
TEST(RecordLines, EveryShownFieldOfTheTableIsWrittenWithItsValue) {
    const Video video = test::everyVideoField();
    const nlohmann::ordered_json line = VideoJson(video);
    for (const VideoField& field : kVideoFields) {
        if (!field.shown) {
            EXPECT_FALSE(line.contains(field.name)) << field.name;
            continue;
        }
        ASSERT_TRUE(line.contains(field.name)) << field.name;
        std::visit(
            [&](auto member) {
                const auto& value = video.*member;
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>,
                                             std::optional<Date>>) {
                    EXPECT_EQ(line[field.name], value->time_since_epoch().count()) << field.name;
                } else {
                    EXPECT_EQ(line[field.name], value) << field.name;
                }
            },
            field.member);
    }
}

}  // namespace
}  // namespace vexa::cli

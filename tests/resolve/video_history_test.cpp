#include "resolve/video_history.h"

#include <gtest/gtest.h>

#include <variant>

#include "platform/services/app_data_folder.h"
#include "store/setting.h"
#include "tests/data/every_video_field.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

// Every field the table says is kept comes back from the history as it went in; the others
// come back as a new record has them.
TEST(VideoHistory, EveryKeptFieldOfTheTableComesBackAndNoOther) {
    test::TempDir folder("vexa-video-history");
    setAppDataFolder(folder.path());
    Setting::checkDatabaseVersion();
    const Video video = test::everyVideoField();
    ASSERT_TRUE(moveToTopOfHistory(video));
    const std::optional<Video> entry = historyEntryFor(video.videoId);
    ASSERT_TRUE(entry);
    const Video fresh;
    for (const VideoField& field : kVideoFields) {
        std::visit(
            [&](auto member) {
                EXPECT_EQ((*entry).*member, (field.column != nullptr ? video : fresh).*member)
                    << field.name;
            },
            field.member);
    }
}

}  // namespace
}  // namespace vexa

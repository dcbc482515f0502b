// The uploads' paging against the fake portal: where each page starts, one page at a time,
// and a reload that replaces what was under way.
#include "app/upload_list_model.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/app/test_records.h"
#include "tests/support/fake_portal_client.h"

namespace vexa {
namespace {

using Videos = std::vector<Video>;
using Words = std::vector<std::string>;

// Uploads with ids counting down from -1 and titles up0, up1 and so on, in order.
Videos Uploads(int count) {
    Videos videos;
    for (int i = 0; i < count; ++i) {
        videos.push_back(test::portal(-1 - i, "up" + std::to_string(i)));
    }
    return videos;
}

TEST(UploadList, EachPageStartsAfterEveryUploadShownAndFailuresAddNothing) {
    test::FakePortalClient portal;
    // The page size is 50 and four uploads are already on screen, so the first page asked for
    // starts at 4.
    UploadListModel model(portal, 50, Uploads(4));  // four handed over by my space
    Words told;
    model.pageShown = [&](const Videos& page, bool fromStart) {
        told.push_back(std::to_string(page.size()) + (fromStart ? " first" : ""));
    };
    ASSERT_TRUE(model.showMore("u1"));
    // A second page is refused while one is waiting.
    EXPECT_FALSE(model.showMore("u1")) << "one page at a time";
    portal.answer(portal.last("uploads"), Uploads(50));
    ASSERT_TRUE(model.showMore("u1"));
    // A failed page is reported as an empty page and leaves the start where it was. The next
    // request therefore asks for 54 again, and 54 + 7 then gives 61.
    portal.fail<Videos>(portal.last("uploads"), "timed out");
    ASSERT_TRUE(model.showMore("u1"));
    portal.answer(portal.last("uploads"), Uploads(7));
    EXPECT_EQ(portal.asked(), (Words{"uploads u1 start=4 limit=50", "uploads u1 start=54 limit=50",
                                     "uploads u1 start=54 limit=50"}));
    EXPECT_EQ(told, (Words{"50", "0", "7"}));
    EXPECT_EQ(model.lastPage().size(), 7u);
    EXPECT_EQ(model.nextStart(), 61);
}

TEST(UploadList, AReloadStartsFromTheFirstAndReplacesTheLoadUnderWay) {
    test::FakePortalClient portal;
    // The page size is 10 and nothing was handed over, so reloads start at 0.
    UploadListModel model(portal, 10);
    Words told;
    model.pageShown = [&](const Videos& page, bool fromStart) {
        told.push_back(std::to_string(page.size()) + (fromStart ? " first" : ""));
    };
    model.reload("u1");
    portal.answer(portal.last("uploads"), Uploads(10));
    ASSERT_TRUE(model.showMore("u1"));
    const PortalCall later = portal.last("uploads");
    // Reloading for another user stops the page still waiting, and its answer never reaches
    // pageShown. The new first page resets the next start to 3.
    model.reload("u2");  // another user logged in meanwhile
    EXPECT_FALSE(portal.waiting(later));
    portal.answer(portal.last("uploads"), Uploads(3));
    EXPECT_EQ(portal.asked(), (Words{"uploads u1 start=0 limit=10", "uploads u1 start=10 limit=10",
                                     "uploads u2 start=0 limit=10"}));
    EXPECT_EQ(told, (Words{"10 first", "3 first"}));
    EXPECT_EQ(model.nextStart(), 3);

    // A screen that goes before its answer is not answered.
    auto gone = std::make_unique<UploadListModel>(portal, 10);
    gone->reload("u1");
    const PortalCall call = portal.last("uploads");
    gone.reset();
    // Destroying the model stops its call, so the answer is not delivered and answer() returns
    // false.
    EXPECT_FALSE(portal.answer(call, Uploads(1)));
}

}  // namespace
}  // namespace vexa

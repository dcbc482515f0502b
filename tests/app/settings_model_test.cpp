// The settings screens' calls against the fake portal: the upgrade check's answers and the
// feedback that goes on after its screen.
#include "app/settings_model.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_portal_client.h"

namespace vexa {
namespace {

using Words = std::vector<std::string>;

// Five answers go through the same check in turn. Only the first, an object with a string version
// and a url, yields an offer. A numeric version, a missing url, an array and a failed call all end
// in no offer, but each is still reported.
TEST(UpgradeCheck, AnOfferOnlyFromAnObjectWithAVersionAndAnAddress) {
    const struct {
        const char* answer;  // null: the call failed
        std::optional<std::string> version;
    } cases[] = {
        {R"({"version": "2.0.1", "url": "http://portal.test/app"})", "2.0.1"},
        {R"({"version": 2, "url": "http://portal.test/app"})", std::nullopt},
        {R"({"url": "http://portal.test/app"})", std::nullopt},
        {R"([])", std::nullopt},
        {nullptr, std::nullopt},
    };
    test::FakePortalClient portal;
    UpgradeCheck check(portal);
    for (const auto& c : cases) {
        int told = 0;
        std::optional<UpgradeOffer> offer;
        // Reassigned in every case so that the callback writes into this case's told and offer,
        // not into the locals of an iteration that has already finished.
        check.answered = [&](const std::optional<UpgradeOffer>& answered) {
            ++told;
            offer = answered;
        };
        ASSERT_TRUE(check.check());
        // While the first call waits, a second check is refused.
        EXPECT_FALSE(check.check()) << "one check at a time";
        const PortalCall call = portal.last("checkUpgrade");
        if (c.answer == nullptr) {
            portal.fail<nlohmann::json>(call, "refused");
        } else {
            portal.answer(call, nlohmann::json::parse(c.answer));
        }
        // Each check reports exactly once, whether its call succeeded or failed.
        EXPECT_EQ(told, 1) << (c.answer ? c.answer : "failed");
        EXPECT_EQ(offer ? std::optional(offer->version) : std::nullopt, c.version);
        // The check is idle again after its answer, and the next case's check() relies on that.
        EXPECT_FALSE(check.checking());
    }
}

TEST(FeedbackSender, AnEmptyTextIsRefusedAndSendsOutliveTheirScreen) {
    test::FakePortalClient portal;
    auto sender = std::make_unique<FeedbackSender>(portal);
    // An empty text is refused before any call is made. An empty address, as the next send shows,
    // is not refused.
    EXPECT_FALSE(sender->send("", "kan@example.com", "1.0"));
    EXPECT_TRUE(portal.made().empty());
    ASSERT_TRUE(sender->send("能加倍速吗？", "", "1.0"));
    ASSERT_TRUE(sender->send("还有字幕", "kan@example.com", "1.0"));
    EXPECT_EQ(portal.asked(true).size(), 2u) << "a second one does not replace the first";
    EXPECT_TRUE(portal.answer(portal.made()[0].call, std::string("ok")));
    // Answering the first send leaves the second still waiting, so the sender is still sending.
    EXPECT_TRUE(sender->sending());
    // Only the sender going gives up what is on its way.
    const PortalCall last = portal.last("sendFeedback");
    // Destroying the sender stops its waiting call, so the portal no longer waits on it.
    sender.reset();
    EXPECT_FALSE(portal.waiting(last));
}

}  // namespace
}  // namespace vexa

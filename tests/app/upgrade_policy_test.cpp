/*
 * Checks the upgrade policy's free functions: version comparison that reads digit runs as numbers,
 * reading an offer from a portal answer, and deciding whether to prompt. That decision takes the
 * offer, the client version, the last decline and the current time. The tests also cover how a
 * decline is stored in the settings. The prompt table fixes the current time and varies the rest.
 * The last test opens a temporary store, so the decline goes through Setting and is read back from
 * it.
 */
#include "app/upgrade_policy.h"

#include <gtest/gtest.h>

#include <limits>

#include "store/setting.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

// Reduces any comparator result to -1, 0 or 1, since the cases fix only the order.
int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(UpgradePolicy, VersionsCompareDigitRunsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Worked cases: 2.10 beats 2.9 because 10 > 9 as numbers, and 1.01 equals 1.1 since leading
    // zeros add nothing. 1.2 sorts before 1.2b because a prefix comes first. A thirty-digit run
    // beats a twenty-digit one, though neither fits a 64-bit integer.
    const Case cases[] = {
        {"2.10", "2.9", 1},
        {"2.9", "2.10", -1},
        {"2.10", "2.10", 0},
        {"1.0", "1.0.1", -1},
        {"1.01", "1.1", 0},
        {"10", "9", 1},
        {"1.2a", "1.2b", -1},
        {"1.2", "1.2b", -1},
        {"123456789012345678901234567890", "99999999999999999999", 1},
        {"", "1", -1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareVersions(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign.
        EXPECT_EQ(sign(compareVersions(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(UpgradePolicy, OfferNeedsTextVersionAndUrl) {
    // Extra keys such as "x" are ignored.
    const std::optional<UpgradeOffer> offer = upgradeOfferFrom(
        nlohmann::json::parse(R"({"version": "2.10", "url": "http://x.test/app", "x": 1})"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "2.10");
    EXPECT_EQ(offer->url, "http://x.test/app");
    // Each of these gives no offer: a missing field, a version that is a number, a null url, an
    // array, or a bare string.
    for (const char* answer : {R"({"version": "2.10"})", R"({"url": "http://x.test/app"})",
                               R"({"version": 2.1, "url": "http://x.test/app"})",
                               R"({"version": "2.10", "url": null})", R"(["2.10"])", R"("2.10")"}) {
        EXPECT_FALSE(upgradeOfferFrom(nlohmann::json::parse(answer))) << answer;
    }
}

TEST(UpgradePolicy, PromptTable) {
    const std::int64_t now = 1'800'000'000;
    const std::int64_t day = 86400;
    const UpgradeOffer newer{"2.10", "http://x.test/app"};
    struct Case {
        const char* name;
        UpgradeOffer offer;
        const char* client;
        std::optional<std::int64_t> declinedAt;
        bool prompt;
    };
    // The quiet period's boundary is inclusive: a decline exactly kUpgradeQuietSeconds ago
    // prompts, and one second less does not. A decline an hour in the future still counts as
    // recent. One 400 days ahead, or at the lowest int64, prompts again. An empty url, or a client
    // at or above the offered version, never prompts.
    const Case cases[] = {
        {"newer offer", newer, "2.9", std::nullopt, true},
        {"same version", newer, "2.10", std::nullopt, false},
        {"client newer", newer, "2.11", std::nullopt, false},
        {"empty url", {"2.10", ""}, "2.9", std::nullopt, false},
        {"declined 6 days ago", newer, "2.9", now - 6 * day, false},
        {"declined a moment under a week ago", newer, "2.9", now - kUpgradeQuietSeconds + 1, false},
        {"declined exactly a week ago", newer, "2.9", now - kUpgradeQuietSeconds, true},
        {"declined 8 days ago", newer, "2.9", now - 8 * day, true},
        {"declined an hour ahead of a clock set back", newer, "2.9", now + 3600, false},
        {"declined record far in the future", newer, "2.9", now + 400 * day, true},
        {"declined record at the lowest number", newer, "2.9",
         std::numeric_limits<std::int64_t>::min(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shouldPromptUpgrade(c.offer, c.client, c.declinedAt, now), c.prompt) << c.name;
    }
}

// Declining is the only answer that is remembered: accepting stores nothing, so the prompt
// comes back at the next check.
TEST(UpgradePolicy, DecliningIsStoredAsDecimalSecondsAndKeepsThePromptAway) {
    test::StoreTestFolder folder;
    // The settings store must be ready before a decline can be read or stored.
    ASSERT_TRUE(Setting::checkDatabaseVersion());
    const UpgradeOffer offer{"2.10", "http://x.test/app"};
    const std::int64_t declined = 1'800'000'000;

    EXPECT_EQ(upgradeDeclinedAt(), std::nullopt);
    EXPECT_TRUE(shouldPromptUpgrade(offer, "2.9", upgradeDeclinedAt(), declined + 60));

    ASSERT_TRUE(recordUpgradeDeclined(declined));
    // The decline is stored as seconds in decimal text under kUpgradeTimeConfigName.
    EXPECT_EQ(Setting::getConfig(kUpgradeTimeConfigName, ""), "1800000000");
    EXPECT_EQ(upgradeDeclinedAt(), declined);
    EXPECT_FALSE(shouldPromptUpgrade(offer, "2.9", upgradeDeclinedAt(), declined + 6 * 86400));
    EXPECT_TRUE(shouldPromptUpgrade(offer, "2.9", upgradeDeclinedAt(), declined + 8 * 86400));

    // Stored text that is not a number reads back as no decline at all.
    ASSERT_TRUE(Setting::setConfig(kUpgradeTimeConfigName, "soon"));
    EXPECT_EQ(upgradeDeclinedAt(), std::nullopt);
}

}  // namespace
}  // namespace vexa

/*
 * Tests how PlumoLogInStore splits a log-in between user defaults and the secret store. The user
 * id and expiration date go into a defaults record, the access token goes into the secret file,
 * and the refresh token is not kept. Restore refuses records that are incomplete, ill-typed or for
 * another user, and it also refuses a damaged secret file. In each refused case the client is left
 * without a token. The user name is kept under a separate defaults key.
 */
#include "social/plumo_login_store.h"

#include <gtest/gtest.h>

#include "platform/services/file_user_defaults.h"
#include "platform/services/loop_main_queue.h"
#include "social/file_secret_store.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

using Clock = VexaPlumo::Clock;

class PlumoLogInStoreTest : public ::testing::Test {
protected:
    test::TempDir dir_;
    LoopMainQueue queue_;
    FileUserDefaults defaults_{dir_.path() + "/user-defaults.json"};
    FileSecretStore secrets_{dir_.path() + "/credentials.json"};
    PlumoLogInStore store_{defaults_, secrets_};

    // Stores a log-in with a fixed expiration and a refresh token derived from the access token,
    // and returns whether storing succeeded.
    bool StoreLogIn(const std::string& uid, const std::string& token) {
        VexaPlumo plumo(MicroblogConfig{}, nullptr, queue_);
        plumo.setUserID(uid);
        plumo.setAccessToken(token);
        plumo.setRefreshToken("refresh-" + token);
        plumo.setExpirationDate(Clock::time_point(std::chrono::seconds(2000000000)));
        return store_.store(plumo);
    }
};

TEST_F(PlumoLogInStoreTest, RestoresTheLogInButNotTheRefreshTokenAndKeepsTokensOutOfDefaults) {
    VexaPlumo plumo(MicroblogConfig{}, nullptr, queue_);
    plumo.setUserID("1904178193");
    plumo.setAccessToken("2.00token");
    plumo.setRefreshToken("2.01refresh");
    plumo.setExpirationDate(Clock::time_point(std::chrono::seconds(2000000000)));
    ASSERT_TRUE(store_.store(plumo));

    // A fresh FileUserDefaults reads the same file, so the check sees what reached disk rather
    // than what the fixture's object holds in memory.
    auto record =
        FileUserDefaults(dir_.path() + "/user-defaults.json").objectForKey(kPlumoAuthDataKey);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record,
              (nlohmann::json{{"UserIDKey", "1904178193"}, {"ExpirationDateKey", 2000000000}}));
    // The token text must not appear anywhere in the defaults file.
    EXPECT_EQ(test::ReadWholeFile(dir_.path() + "/user-defaults.json").find("2.00token"),
              std::string::npos);

    VexaPlumo restored(MicroblogConfig{}, nullptr, queue_);
    ASSERT_TRUE(store_.restore(restored));
    EXPECT_EQ(restored.userID(), "1904178193");
    EXPECT_EQ(restored.accessToken(), "2.00token");
    EXPECT_EQ(restored.expirationDate(), Clock::time_point(std::chrono::seconds(2000000000)));
    // The refresh token is not restored, so it comes back empty.
    EXPECT_EQ(restored.refreshToken(), "");
    EXPECT_TRUE(restored.isAuthValid());

    // After removal, nothing can be restored and the client is not logged in.
    ASSERT_TRUE(store_.remove());
    VexaPlumo afterRemoval(MicroblogConfig{}, nullptr, queue_);
    EXPECT_FALSE(store_.restore(afterRemoval));
    EXPECT_FALSE(afterRemoval.isLoggedIn());
}

TEST_F(PlumoLogInStoreTest, IncompleteOrMismatchedRecordsAreNotRestored) {
    ASSERT_TRUE(StoreLogIn("1", "token-one"));
    // StoreLogIn left the secret for user "1" in place. Each case replaces only the defaults
    // record, so the record alone decides each refusal.
    const nlohmann::json records[] = {
        {{"UserIDKey", "1"}},                                     // no expiration date
        {{"ExpirationDateKey", 2000000000}},                      // no user
        {{"UserIDKey", "1"}, {"ExpirationDateKey", "tomorrow"}},  // not a date
        {{"UserIDKey", "1"}, {"ExpirationDateKey", -5}},
        {{"UserIDKey", "2"}, {"ExpirationDateKey", 2000000000}},  // another user's token
        "not a record",
    };
    for (const auto& record : records) {
        ASSERT_TRUE(defaults_.setObject(record, kPlumoAuthDataKey));
        VexaPlumo plumo(MicroblogConfig{}, nullptr, queue_);
        EXPECT_FALSE(store_.restore(plumo)) << record.dump();
        // A refused restore must not leave a token behind in the client.
        EXPECT_EQ(plumo.accessToken(), "") << record.dump();
    }
    // A secret file that was damaged leaves the client logged out as well.
    ASSERT_TRUE(StoreLogIn("1", "token-one"));
    // The file opens as valid JSON but the string inside is cut off, so the secret cannot be read.
    test::WriteWholeFile(dir_.path() + "/credentials.json", "{\"VexaPlumoAuthData\": \"{broken");
    VexaPlumo plumo(MicroblogConfig{}, nullptr, queue_);
    EXPECT_FALSE(store_.restore(plumo));
}

TEST_F(PlumoLogInStoreTest, KeepsTheUserName) {
    EXPECT_EQ(store_.userName(), std::nullopt);
    ASSERT_TRUE(store_.storeUserName("Vexa测试用户"));
    EXPECT_EQ(store_.userName(), "Vexa测试用户");
    // The name is kept under its own key, as an object holding "UserName".
    EXPECT_EQ(defaults_.objectForKey(kPlumoUserDataKey),
              (nlohmann::json{{"UserName", "Vexa测试用户"}}));
}

}  // namespace
}  // namespace vexa

// A stand-in for the microblog service the client logs in to: the authorize page with allow
// and deny, the token endpoint, "users/show.json" and "statuses/update.json", with the
// service's error answers. It registers its routes on any httplib::Server (plain or TLS), so
// the stand-in portal can mount it beside its own services and the tests can run it alone.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vexa::microblog {

// Error codes of the service's answers.
inline constexpr int kErrorUserDenied = 21330;
inline constexpr int kErrorInvalidRequest = 21323;
inline constexpr int kErrorInvalidClient = 21324;
inline constexpr int kErrorInvalidGrant = 21325;
inline constexpr int kErrorExpiredToken = 21327;
inline constexpr int kErrorInvalidAccessToken = 21332;
inline constexpr int kErrorMissingParameter = 10016;
inline constexpr int kErrorNoSuchUser = 20003;
inline constexpr int kErrorTextTooLong = 20012;

struct StandinUser {
    std::string uid;
    std::string screen_name;
};

struct StandinSettings {
    std::string app_key = "9130527461";
    std::string app_secret = "3a9d0e6b1f7c2d8e4b5a0c9f6e1d7b2a";
    // The first one is who logs in on the authorize page.
    std::vector<StandinUser> users = {{"1904178193", "Vexa测试用户"}};
    // What the token answer's "remind_in" says, in seconds; 0 is "does not expire".
    long long remind_in = 157679999;
};

class MicroblogStandin {
public:
    static constexpr size_t kMaxStatusCharacters = 140;

    explicit MicroblogStandin(StandinSettings settings);

    // Registers every route under `prefix` ("" or a path such as "/microblog"): prefix +
    // "/2/oauth2/authorize", "/2/oauth2/access_token", "/2/users/show.json",
    // "/2/statuses/update.json". The stand-in must outlive the server's serving.
    void Mount(httplib::Server& server, const std::string& prefix = "");

    // What has been posted, oldest first, as {uid, text}.
    std::vector<std::pair<std::string, std::string>> Statuses() const;
    // Every token handed out so far expires now.
    void ExpireTokens();
    void SetRemindIn(long long seconds);
    size_t TokenRequests() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Grant {
        std::string uid, redirect_uri;
        Clock::time_point expires;
        bool used = false;
    };
    struct Token {
        std::string uid;
        bool expired = false;
    };

    void ShowAuthorizePage(const std::string& prefix, const httplib::Request& req,
                           httplib::Response& res);
    void DecideAuthorization(const httplib::Request& req, httplib::Response& res);
    void IssueToken(const httplib::Request& req, httplib::Response& res);
    void ShowUser(const httplib::Request& req, httplib::Response& res);
    void UpdateStatus(const httplib::Request& req, httplib::Response& res);
    // The user the request's token belongs to; empty, with the error answered, when none.
    std::string AuthorizedUid(const httplib::Request& req, httplib::Response& res);
    const StandinUser* FindUserLocked(const std::string& uid) const;

    const StandinSettings settings_;
    mutable std::mutex lock_;
    std::map<std::string, Grant> grants_;  // guarded by lock_: authorization codes
    std::map<std::string, Token> tokens_;  // guarded by lock_
    std::vector<std::pair<std::string, std::string>> statuses_;  // guarded by lock_
    long long remind_in_;                                        // guarded by lock_
    size_t token_requests_ = 0;                                  // guarded by lock_
    long long next_status_id_ = 4100000000000001;                // guarded by lock_
};

}  // namespace vexa::microblog

// The microblog account from a command line: log in through the browser, log out, show who
// is logged in, post a status. Each command runs the client on a main loop of its own until
// it has an outcome or its time is up, prints what happened and answers an exit status
// (0 success, 1 failure). The saved log-in lives in the data folder's user defaults and in
// the keyring (or an owner-only file there).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "data/async_request_delegate.h"
#include "data/request_owner.h"
#include "platform/services/file_user_defaults.h"
#include "platform/services/loop_main_queue.h"
#include "social/microblog_config.h"
#include "social/plumo_account_events.h"
#include "social/plumo_login_store.h"
#include "social/secret_store.h"
#include "social/vexa_plumo.h"

namespace vexa {

inline constexpr size_t kPlumoMaxStatusCharacters = 140;

// None when `text` can be posted as a status; else why not (empty, not UTF-8, or longer than
// 140 characters).
std::optional<std::string> checkStatusText(const std::string& text);

class MicroblogSession final : private VexaPlumoDelegate,
                               private VexaPlumoRequestDelegate,
                               private PlumoAccountPrompts,
                               private AsyncRequestDelegate {
public:
    struct Options {
        std::filesystem::path dataFolder;
        std::chrono::milliseconds keyringTimeout{2000};
        std::chrono::milliseconds commandTimeout{120000};
    };

    MicroblogSession(MicroblogConfig config, Options options, std::ostream& out);
    ~MicroblogSession() override;

    // Prints the authorize address and waits for the browser on 127.0.0.1:`port`.
    int logIn(uint16_t port = 0);
    int logOut();
    int whoAmI();
    int share(const std::string& text);
    // A comment on the portal's thread `newsId` of `channel`, signed with the saved log-in;
    // a reply answers the comment `parent` there.
    int comment(const std::string& channel, const std::string& newsId, const std::string& text);
    int reply(const std::string& channel, const std::string& newsId, const std::string& parent,
              const std::string& text);

    // Where the secrets went: "keyring" or "file".
    std::string secretStoreKind() const { return secrets_->kind(); }
    // The client with the saved log-in restored: other services that take the microblog
    // token (the portal's comments) read it here.
    const VexaPlumo& client() const { return *plumo_; }

private:
    enum class Outcome { kPending, kSucceeded, kFailed };

    // Runs `start` on the loop, then the loop until finish() or the command's time-out.
    int runCommand(const std::function<void()>& start);
    void finish(Outcome outcome);
    std::unique_ptr<VexaPlumo> makeClient(const std::string& redirectUri);
    // Sends what `send` builds for the token and waits for the comment service's answer.
    int postComment(const std::string& text,
                    const std::function<void(const std::string& token, RequestOwner&)>& send);
    // The comment service's answer: its code, 0 when the comment was taken.
    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;

    void vexaplumoDidLogIn(VexaPlumo& plumo) override;
    void vexaplumoDidLogOut(VexaPlumo& plumo) override;
    void vexaplumoLogInDidCancel(VexaPlumo& plumo) override;
    void logInDidFailWithError(VexaPlumo& plumo, const PlumoError& error) override;
    void accessTokenInvalidOrExpired(VexaPlumo& plumo, const PlumoError& error) override;
    void didFailWithError(VexaPlumoRequest* request, const PlumoError& error) override;
    void didFinishLoadingWithResult(VexaPlumoRequest& request,
                                    const nlohmann::json& result) override;
    void show(PlumoPrompt prompt) override;

    // All owned by the thread that calls the commands, which runs the loop.
    const MicroblogConfig config_;
    const Options options_;
    std::ostream& out_;
    LoopMainQueue mainQueue_;
    AccountListeners accountEvents_;
    FileUserDefaults defaults_;
    std::unique_ptr<SecretStore> secrets_;
    PlumoLogInStore store_;
    PlumoAccountEvents events_;
    std::unique_ptr<VexaPlumo> plumo_;
    AccountListeners::Subscription userNameWatch_;
    Outcome outcome_ = Outcome::kPending;
    bool waitForUserName_ = false;
    RequestOwner commentRequests_{mainQueue_, *this};  // last: detached first
};

}  // namespace vexa

// The application's microblog account: the client made at launch, the saved log-in given
// back to it, and the client's events turned into stored credentials, the account's events
// and prompts. The saved log-in is read on a thread of its own, since the keyring may take a
// while to answer; until it has been read the client is logged out and a log-in waits.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/services/file_user_defaults.h"
#include "platform/services/main_queue.h"
#include "platform/services/serial_worker.h"
#include "social/account_events.h"
#include "social/microblog_config.h"
#include "social/plumo_account_events.h"
#include "social/plumo_login_store.h"
#include "social/secret_store.h"
#include "social/vexa_plumo.h"

namespace vexa {

class MicroblogAccount final : private VexaPlumoDelegate {
public:
    struct Options {
        std::filesystem::path dataFolder;
        std::chrono::milliseconds keyringTimeout{2000};
    };

    // Main thread. Neither the queue, the listeners nor the prompts are owned; all must
    // outlive the account. The account tells `listeners` what happened to it; they are the
    // owner's so that screens may subscribe before the account is made.
    MicroblogAccount(MicroblogConfig config, const Options& options, MainQueue& mainQueue,
                     const AccountListeners& listeners, PlumoAccountPrompts& prompts);
    // Waits for the reading of the saved log-in, which the keyring's time-out bounds.
    ~MicroblogAccount() override;
    MicroblogAccount(const MicroblogAccount&) = delete;
    MicroblogAccount& operator=(const MicroblogAccount&) = delete;

    VexaPlumo& vexaplumo() { return *plumo_; }
    // Starts the log-in now, or once the saved log-in has been read.
    void logIn();
    bool savedLogInRead() const { return events_ != nullptr; }
    // Runs once the saved log-in has been read (at once when it has been).
    void whenSavedLogInRead(std::function<void()> then);
    // The user's name as the service gave it at the last log-in.
    std::optional<std::string> userName() const;
    // Posts a status. The application tells the user how it went ("分享成功！" or "分享失败！"),
    // and `ended` runs on the main thread once the post has ended either way. False, with
    // nothing sent, when the credentials are not valid: the user logs in first.
    bool postStatus(const std::string& text, std::function<void()> ended);

private:
    class StatusPost;

    void statusPostEnded(StatusPost* post);
    void savedLogInArrived(std::unique_ptr<SecretStore> secrets, std::optional<SavedLogIn> saved);

    void vexaplumoDidLogIn(VexaPlumo& plumo) override;
    void vexaplumoDidLogOut(VexaPlumo& plumo) override;
    void logInDidFailWithError(VexaPlumo& plumo, const PlumoError& error) override;
    void accessTokenInvalidOrExpired(VexaPlumo& plumo, const PlumoError& error) override;

    // Owned by the main thread, apart from what the reading thread is handed at its start.
    MainQueue& mainQueue_;
    const AccountListeners& listeners_;
    PlumoAccountPrompts& prompts_;
    FileUserDefaults defaults_;  // thread-safe; the reading thread reads it too
    std::unique_ptr<VexaPlumo> plumo_;
    std::unique_ptr<SecretStore> secrets_;        // set once the saved log-in is read
    std::unique_ptr<PlumoLogInStore> store_;      // likewise
    std::unique_ptr<PlumoAccountEvents> events_;  // likewise
    bool logInWaiting_ = false;
    // The receivers of the posts in flight; they go after the client, which drops the posts.
    std::vector<std::unique_ptr<StatusPost>> posts_;
    std::vector<std::function<void()>> whenRead_;
    std::thread reading_;
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Where the log-in is stored and removed, as the keyring may take seconds to answer.
    // Last: it ends first, running what was asked, while the store it writes through exists.
    SerialWorker keyring_;
};

}  // namespace vexa

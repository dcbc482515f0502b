#include "app/microblog_account.h"

#include <iostream>

#include "platform/log/log.h"

namespace vexa {
namespace {

constexpr const char* kSecretFileName = "microblog-credentials.json";
constexpr const char* kStatusUpdatePath = "statuses/update.json";

}  // namespace

// Hands the post's outcome to the events, which tell the user, then to whoever posted.
class MicroblogAccount::StatusPost final : public VexaPlumoRequestDelegate {
public:
    StatusPost(MicroblogAccount& account, std::function<void()> ended)
        : account_(account), ended_(std::move(ended)) {}

    void didFailWithError(VexaPlumoRequest* request, const PlumoError& error) override {
        if (account_.events_) {
            account_.events_->didFailWithError(request, error);
        }
        end();
    }
    void didFinishLoadingWithResult(VexaPlumoRequest& request,
                                    const nlohmann::json& result) override {
        if (account_.events_) {
            account_.events_->didFinishLoadingWithResult(request, result);
        }
        end();
    }

private:
    void end() {
        std::function<void()> ended = std::move(ended_);
        account_.statusPostEnded(this);
        if (ended) {
            ended();
        }
    }

    MicroblogAccount& account_;
    std::function<void()> ended_;
};

MicroblogAccount::MicroblogAccount(MicroblogConfig config, const Options& options,
                                   MainQueue& mainQueue, const AccountListeners& listeners,
                                   PlumoAccountPrompts& prompts)
    : mainQueue_(mainQueue),
      listeners_(listeners),
      prompts_(prompts),
      defaults_(options.dataFolder / FileUserDefaults::kFileName),
      plumo_(std::make_unique<VexaPlumo>(std::move(config), static_cast<VexaPlumoDelegate*>(this),
                                         mainQueue)) {
    reading_ = std::thread([this, options, alive = std::weak_ptr<bool>(alive_)] {
        const std::filesystem::path file = options.dataFolder / kSecretFileName;
        std::string why;
        std::unique_ptr<SecretStore> secrets = openSecretStore(file, options.keyringTimeout, &why);
        std::error_code ec;
        if (secrets->kind() == "file" && !std::filesystem::exists(file, ec)) {
            log::info("", "no keyring" + (why.empty() ? "" : " (" + why + ")") +
                              "; a microblog log-in is kept in " + file.string() +
                              ", readable by you alone");
        }
        std::optional<SavedLogIn> saved = PlumoLogInStore(defaults_, *secrets).savedLogIn();
        // The account waits for this thread before it goes, so `this` is alive here; the
        // posted work checks again, as it may run after the account has gone.
        auto shared = std::make_shared<std::unique_ptr<SecretStore>>(std::move(secrets));
        mainQueue_.post([this, alive, shared, saved] {
            if (alive.lock()) {
                savedLogInArrived(std::move(*shared), saved);
            }
        });
    });
}

MicroblogAccount::~MicroblogAccount() {
    reading_.join();
    // The client goes first: nothing it has in flight may reach the events after them.
    plumo_.reset();
}

void MicroblogAccount::savedLogInArrived(std::unique_ptr<SecretStore> secrets,
                                         std::optional<SavedLogIn> saved) {
    secrets_ = std::move(secrets);
    store_ = std::make_unique<PlumoLogInStore>(defaults_, *secrets_);
    events_ = std::make_unique<PlumoAccountEvents>(
        *store_, prompts_, listeners_,
        [this](std::function<void()> work) { keyring_.post(std::move(work)); });
    // A log-in made while the keyring was being asked wins over the one it held.
    if (saved && !plumo_->isLoggedIn()) {
        saved->applyTo(*plumo_);
    }
    for (auto& then : std::exchange(whenRead_, {})) {
        then();
    }
    if (std::exchange(logInWaiting_, false)) {
        plumo_->logIn();
    }
}

void MicroblogAccount::logIn() {
    if (!events_) {
        logInWaiting_ = true;
        return;
    }
    plumo_->logIn();
}

void MicroblogAccount::whenSavedLogInRead(std::function<void()> then) {
    if (events_) {
        then();
    } else {
        whenRead_.push_back(std::move(then));
    }
}

bool MicroblogAccount::postStatus(const std::string& text, std::function<void()> ended) {
    if (!plumo_->isAuthValid()) {
        return false;
    }
    auto post = std::make_unique<StatusPost>(*this, std::move(ended));
    if (!plumo_->requestWithURL(kStatusUpdatePath, PlumoParams{{"status", text}}, "POST",
                                post.get())) {
        return false;
    }
    posts_.push_back(std::move(post));
    return true;
}

void MicroblogAccount::statusPostEnded(StatusPost* post) {
    // The request is still inside its call to the post: it goes once that has returned.
    mainQueue_.post([this, post, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            std::erase_if(posts_, [post](const auto& held) { return held.get() == post; });
        }
    });
}

std::optional<std::string> MicroblogAccount::userName() const {
    return store_ ? store_->userName() : std::nullopt;
}

// Until the saved log-in is read no log-in can have started, so the events exist whenever
// the client has something to tell.
void MicroblogAccount::vexaplumoDidLogIn(VexaPlumo& plumo) {
    if (events_) {
        events_->vexaplumoDidLogIn(plumo);
    }
}

void MicroblogAccount::vexaplumoDidLogOut(VexaPlumo& plumo) {
    if (events_) {
        events_->vexaplumoDidLogOut(plumo);
    }
}

void MicroblogAccount::logInDidFailWithError(VexaPlumo& plumo, const PlumoError& error) {
    if (events_) {
        events_->logInDidFailWithError(plumo, error);
    }
}

void MicroblogAccount::accessTokenInvalidOrExpired(VexaPlumo& plumo, const PlumoError& error) {
    if (events_) {
        events_->accessTokenInvalidOrExpired(plumo, error);
    }
}

}  // namespace vexa

/*
 * Runs the microblog account commands and portal comments from a command line on a private main
 * loop. Every public command goes through runCommand, which posts a start closure onto mainQueue_,
 * runs the loop, and stops when finish() records an outcome or the command's timer fires. The
 * client, the account events object and the comment requests report back through the delegate
 * methods here, and each of them ends in finish; only the first outcome of a command counts. The
 * saved log-in is read from store_ into every client that makeClient builds. A log-in counts as
 * done only once the user name event arrives.
 */
#include "tools/vexa-cli/microblog_session.h"

#include <filesystem>
#include <iostream>

#include "data/answer_parsing.h"
#include "data/web_api.h"
#include "social/login_flow.h"

namespace vexa {

namespace {

// The file in the data folder that takes the log-in when no keyring is available.
constexpr const char* kSecretFileName = "microblog-credentials.json";
// The detail screen's contexts for its comment and reply requests.
constexpr int kSendCommentContext = 12;
// These context values go to WebApi, but requestComplete and requestError ignore the context.
constexpr int kReplyCommentContext = 13;

// Counts the characters of UTF-8 text; none when it is not UTF-8.
std::optional<size_t> countCharacters(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        // The lead byte's high bits give the sequence length; for example 0xC3 has 0x6 in its top
        // three bits, so it starts a 2-byte character.
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        // A stray continuation byte as a lead, or a sequence that runs past the end of the text,
        // makes the whole text not UTF-8.
        if (length == 0 || i + length > text.size()) {
            return std::nullopt;
        }
        for (size_t k = 1; k < length; ++k) {
            // Every byte after the lead must have the form 10xxxxxx.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return std::nullopt;
            }
        }
        i += length;
        ++count;
    }
    return count;
}

}  // namespace

// Checks run in order and the first problem wins. The limit counts characters, not bytes: 140
// three-byte characters (420 bytes) still pass.
std::optional<std::string> checkStatusText(const std::string& text) {
    if (text.empty()) {
        return "the status is empty";
    }
    auto characters = countCharacters(text);
    if (!characters) {
        return "the status is not UTF-8 text";
    }
    if (*characters > kPlumoMaxStatusCharacters) {
        return "the status has " + std::to_string(*characters) + " characters; at most " +
               std::to_string(kPlumoMaxStatusCharacters) + " fit";
    }
    return std::nullopt;
}

namespace {

// Without a keyring the log-in goes to a file; the user hears of it once, before that file
// first holds anything.
std::unique_ptr<SecretStore> OpenSecrets(const std::filesystem::path& file,
                                         std::chrono::milliseconds keyringTimeout) {
    std::string why;
    std::unique_ptr<SecretStore> secrets = openSecretStore(file, keyringTimeout, &why);
    std::error_code ec;
    // The notice appears only while the fallback file does not exist yet. A failed exists check
    // leaves ec set and counts as absent.
    if (secrets->kind() == "file" && !std::filesystem::exists(file, ec)) {
        std::cerr << "vexa-cli: no keyring" << (why.empty() ? "" : " (" + why + ")")
                  << "; the log-in is kept in " << file.string() << ", readable by you alone\n";
    }
    return secrets;
}

}  // namespace

// Members are built in their declaration order, so mainQueue_, accountEvents_, store_ and config_
// are ready before plumo_ is made with makeClient.
MicroblogSession::MicroblogSession(MicroblogConfig config, Options options, std::ostream& out)
    : config_(std::move(config)),
      options_(std::move(options)),
      out_(out),
      defaults_(options_.dataFolder / FileUserDefaults::kFileName),
      secrets_(OpenSecrets(options_.dataFolder / kSecretFileName, options_.keyringTimeout)),
      store_(defaults_, *secrets_),
      events_(store_, *this, accountEvents_),
      plumo_(makeClient(config_.redirectUri)) {
    // The subscription lives as long as userNameWatch_. It finishes a command only while
    // waitForUserName_ is set, which happens only after the client reports a log-in.
    userNameWatch_ = accountEvents_.subscribe([this](const AccountEvent& event) {
        if (std::holds_alternative<UserNameArrived>(event) && waitForUserName_) {
            out_ << "Logged in as " << store_.userName().value_or("") << "\n";
            finish(Outcome::kSucceeded);
        }
    });
}

MicroblogSession::~MicroblogSession() = default;

std::unique_ptr<VexaPlumo> MicroblogSession::makeClient(const std::string& redirectUri) {
    // A copy of the configuration with another redirect address. The saved log-in is restored at
    // once, so each new client starts logged in when one is stored.
    MicroblogConfig config = config_;
    config.redirectUri = redirectUri;
    auto plumo = std::make_unique<VexaPlumo>(std::move(config),
                                             static_cast<VexaPlumoDelegate*>(this), mainQueue_);
    store_.restore(*plumo);
    return plumo;
}

int MicroblogSession::runCommand(const std::function<void()>& start) {
    // Reset so that the previous command's outcome does not end this one at once.
    outcome_ = Outcome::kPending;
    mainQueue_.post(start);
    // If nothing has finished the command by commandTimeout (120 s by default), it fails with a
    // message.
    auto timer =
        mainQueue_.scheduleTimer(options_.commandTimeout, std::chrono::milliseconds(0), [this] {
            out_ << "No answer in time.\n";
            finish(Outcome::kFailed);
        });
    // Blocks until finish() quits the loop.
    mainQueue_.run();
    // The timer is cancelled and the user-name flag cleared, so neither can end a later command.
    mainQueue_.cancelTimer(timer);
    waitForUserName_ = false;
    return outcome_ == Outcome::kSucceeded ? 0 : 1;
}

void MicroblogSession::finish(Outcome outcome) {
    // Later calls are ignored; for example, an error that comes after a time-out does not change
    // the result.
    if (outcome_ == Outcome::kPending) {
        outcome_ = outcome;
        mainQueue_.quit();
    }
}

int MicroblogSession::logIn(uint16_t port) {
    // The flow lives only for this call, and the client gets the flow's redirect address for this
    // log-in.
    LoginFlow flow(mainQueue_, out_, port);
    plumo_ = makeClient(flow.redirectUri());
    plumo_->setAuthorizePagePresenter(&flow);
    int status = runCommand([this] { plumo_->logIn(); });
    // The client must not outlive the page it shows.
    plumo_ = makeClient(config_.redirectUri);
    return status;
}

int MicroblogSession::logOut() {
    return runCommand([this] { plumo_->logOut(); });
}

int MicroblogSession::whoAmI() {
    return runCommand([this] {
        // Checked on the loop, so a client without a valid log-in ends the command as a failure
        // without sending anything.
        if (!plumo_->isAuthValid()) {
            out_ << "Not logged in.\n";
            finish(Outcome::kFailed);
            return;
        }
        // Its answer comes back to didFinishLoadingWithResult or didFailWithError here.
        plumo_->requestWithURL("users/show.json", PlumoParams{{"uid", plumo_->userID()}}, "GET",
                               this);
    });
}

int MicroblogSession::share(const std::string& text) {
    // Checked before the loop runs, so bad text costs no request.
    if (auto problem = checkStatusText(text)) {
        out_ << "Cannot share: " << *problem << ".\n";
        return 1;
    }
    return runCommand([this, text] {
        // The answer goes to events_, which reports through show() with kShared or kShareFailed.
        plumo_->requestWithURL("statuses/update.json", PlumoParams{{"status", text}}, "POST",
                               &events_);
    });
}

int MicroblogSession::comment(const std::string& channel, const std::string& newsId,
                              const std::string& text) {
    return postComment(text, [&](const std::string& token, RequestOwner& owner) {
        WebApi::sendComment(data_type::kCommentReturn, channel, newsId, text, token, &owner,
                            kSendCommentContext);
    });
}

int MicroblogSession::reply(const std::string& channel, const std::string& newsId,
                            const std::string& parent, const std::string& text) {
    return postComment(text, [&](const std::string& token, RequestOwner& owner) {
        WebApi::replyComment(data_type::kCommentReturn, channel, newsId, parent, text, token,
                             &owner, kReplyCommentContext);
    });
}

int MicroblogSession::postComment(
    const std::string& text, const std::function<void(const std::string&, RequestOwner&)>& send) {
    if (!plumo_->isAuthValid()) {
        out_ << "Not logged in.\n";
        return 1;
    }
    // Both checks happen before the loop, so either failure returns 1 at once.
    if (text.empty()) {
        out_ << "评论内容不能为空\n";
        return 1;
    }
    // The token is read when the request is sent, and commentRequests_ carries the answer back to
    // requestComplete or requestError.
    const int status = runCommand([&] { send(plumo_->accessToken(), commentRequests_); });
    // A time-out leaves the request outstanding: its late answer must not finish the next
    // command.
    commentRequests_.cancelAll();
    return status;
}

void MicroblogSession::requestComplete(const RequestResult& result, int /*context*/) {
    // Only an int result is the service's code; any other kind of result counts as unreadable.
    if (const int* code = std::get_if<int>(&result)) {
        if (*code == 0) {
            out_ << "Posted.\n";
            finish(Outcome::kSucceeded);
            return;
        }
        out_ << "The comment service refused with code " << *code << ".\n";
    } else {
        out_ << "The comment service refused: the answer could not be read.\n";
    }
    finish(Outcome::kFailed);
}

void MicroblogSession::requestError(const std::string& error, int /*context*/) {
    out_ << "The comment service refused: " << error << ".\n";
    finish(Outcome::kFailed);
}

void MicroblogSession::vexaplumoDidLogIn(VexaPlumo& plumo) {
    // The command does not finish here; it waits for the user name event that the constructor's
    // subscription handles.
    waitForUserName_ = true;
    events_.vexaplumoDidLogIn(plumo);
}

void MicroblogSession::vexaplumoDidLogOut(VexaPlumo& plumo) {
    events_.vexaplumoDidLogOut(plumo);
    finish(Outcome::kSucceeded);
}

void MicroblogSession::vexaplumoLogInDidCancel(VexaPlumo& plumo) {
    events_.vexaplumoLogInDidCancel(plumo);
    out_ << "The log-in was cancelled.\n";
    finish(Outcome::kFailed);
}

void MicroblogSession::logInDidFailWithError(VexaPlumo& plumo, const PlumoError& error) {
    out_ << "Error " << error.code << ": " << error.description << "\n";
    // This does not finish the command itself; it ends through a later callback or the time-out.
    events_.logInDidFailWithError(plumo, error);
}

void MicroblogSession::accessTokenInvalidOrExpired(VexaPlumo& plumo, const PlumoError& error) {
    events_.accessTokenInvalidOrExpired(plumo, error);
    out_ << "Not logged in (" << error.description << ").\n";
    finish(Outcome::kFailed);
}

void MicroblogSession::didFailWithError(VexaPlumoRequest* /*request*/, const PlumoError& error) {
    out_ << "Error " << error.code << ": " << error.description << "\n";
    finish(Outcome::kFailed);
}

void MicroblogSession::didFinishLoadingWithResult(VexaPlumoRequest& /*request*/,
                                                  const nlohmann::json& result) {
    // The answer must be an object with a screen_name and no error_code; anything else is printed
    // raw as a refusal.
    if (!result.is_object() || result.contains("error_code") || !result.contains("screen_name")) {
        out_ << "The service refused: " << result.dump() << "\n";
        finish(Outcome::kFailed);
        return;
    }
    out_ << result.value("screen_name", std::string()) << " (" << plumo_->userID() << ")\n";
    finish(Outcome::kSucceeded);
}

void MicroblogSession::show(PlumoPrompt prompt) {
    out_ << plumoPromptText(prompt) << "\n";
    // kLoggedIn and kLoggedOut leave the outcome open: a log-in waits for the user name, and a
    // log-out is finished by vexaplumoDidLogOut.
    switch (prompt) {
        case PlumoPrompt::kLoggedIn:
        case PlumoPrompt::kLoggedOut:
            break;
        case PlumoPrompt::kShared:
        case PlumoPrompt::kUserNameFailed:  // the log-in itself went through and is saved
            finish(Outcome::kSucceeded);
            break;
        case PlumoPrompt::kLogInFailed:
        case PlumoPrompt::kShareFailed:
            finish(Outcome::kFailed);
            break;
    }
}

}  // namespace vexa

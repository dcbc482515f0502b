#include "tools/microblog-standin/microblog_standin.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <random>

namespace vexa::microblog {

namespace {

// A grant code can be exchanged at most this long after it was issued.
constexpr std::chrono::minutes kGrantLifetime{10};

// Each byte becomes two lowercase hex digits, so RandomHex(16) gives 32 characters. Only the low 8
// bits of each random_device draw are used.
std::string RandomHex(size_t bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        unsigned value = random() & 0xFF;
        text.push_back(kHex[value >> 4]);
        text.push_back(kHex[value & 0x0F]);
    }
    return text;
}

// A parameter from the query, a form-encoded body or a multipart body.
std::string Param(const httplib::Request& req, const std::string& name) {
    // Query and form parameters are checked first. A multipart field of the same name is used only
    // when no such parameter exists, and a missing name gives an empty string.
    if (req.has_param(name.c_str())) {
        return req.get_param_value(name.c_str());
    }
    if (req.has_file(name.c_str())) {
        return req.get_file_value(name.c_str()).content;
    }
    return {};
}

// Works one character at a time, so an input "&lt;" becomes "&amp;lt;" and nothing is escaped
// twice.
std::string EscapeHtml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped.push_back(c);
        }
    }
    return escaped;
}

// Keeps only letters, digits and "-_.~". Every other byte, including each byte of a UTF-8
// character, becomes %XX with uppercase hex. For example, "a b" becomes "a%20b".
std::string EncodeQueryValue(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded.push_back(c);
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

// Every failure sets the given HTTP status and a JSON body with error, error_code,
// error_description and the request path.
void AnswerError(const httplib::Request& req, httplib::Response& res, int http_status, int code,
                 const std::string& error, const std::string& description) {
    res.status = http_status;
    nlohmann::json answer = {{"error", error},
                             {"error_code", code},
                             {"error_description", description},
                             {"request", req.path}};
    res.set_content(answer.dump(), "application/json; charset=utf-8");
}

// Besides the scheme, it refuses CR, LF, quote, angle brackets and space, since the address is
// later put unencoded into the redirect's Location.
bool IsWebAddress(const std::string& address) {
    return (address.starts_with("http://") || address.starts_with("https://")) &&
           address.find_first_of("\r\n\"<> ") == std::string::npos;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). A two-byte character
// therefore counts once.
size_t CountUtf8Characters(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace

// remind_in_ starts from the settings, and after that only SetRemindIn changes it.
MicroblogStandin::MicroblogStandin(StandinSettings settings)
    : settings_(std::move(settings)), remind_in_(settings_.remind_in) {}

// Every route sits under prefix. The GET handler keeps prefix so the page's form posts back under
// the same prefix.
void MicroblogStandin::Mount(httplib::Server& server, const std::string& prefix) {
    server.Get(prefix + "/2/oauth2/authorize",
               [this, prefix](const httplib::Request& req, httplib::Response& res) {
                   ShowAuthorizePage(prefix, req, res);
               });
    server.Post(prefix + "/2/oauth2/authorize",
                [this](const httplib::Request& req, httplib::Response& res) {
                    DecideAuthorization(req, res);
                });
    server.Post(
        prefix + "/2/oauth2/access_token",
        [this](const httplib::Request& req, httplib::Response& res) { IssueToken(req, res); });
    server.Get(prefix + "/2/users/show.json",
               [this](const httplib::Request& req, httplib::Response& res) { ShowUser(req, res); });
    server.Post(
        prefix + "/2/statuses/update.json",
        [this](const httplib::Request& req, httplib::Response& res) { UpdateStatus(req, res); });
}

void MicroblogStandin::ShowAuthorizePage(const std::string& prefix, const httplib::Request& req,
                                         httplib::Response& res) {
    const std::string client_id = Param(req, "client_id");
    const std::string redirect_uri = Param(req, "redirect_uri");
    // The client is checked first, so an unknown client_id gets invalid_client even when the other
    // parameters are also wrong.
    if (client_id != settings_.app_key) {
        AnswerError(req, res, 400, kErrorInvalidClient, "invalid_client", "unknown client_id");
        return;
    }
    if (Param(req, "response_type") != "code" || !IsWebAddress(redirect_uri)) {
        AnswerError(req, res, 400, kErrorInvalidRequest, "invalid_request",
                    "response_type must be code and redirect_uri a web address");
        return;
    }
    // The three fields carry the request back in the form's POST. An absent state gives an empty
    // value.
    std::string hidden;
    for (const char* name : {"client_id", "redirect_uri", "state"}) {
        hidden += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
                  EscapeHtml(Param(req, name)) + "\">";
    }
    std::string user;
    {
        std::lock_guard lock(lock_);
        // The page names the first configured user, or nobody when the list is empty.
        user = settings_.users.empty() ? std::string() : settings_.users.front().screen_name;
    }
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Authorize</title></head>"
        "<body><p>Allow this application to use the account " +
        EscapeHtml(user) + "?</p><form method=\"post\" action=\"" + EscapeHtml(prefix) +
        "/2/oauth2/authorize\">" + hidden +
        "<button name=\"action\" value=\"allow\">Allow</button>"
        "<button name=\"action\" value=\"deny\">Deny</button></form></body></html>";
    res.set_content(page, "text/html; charset=utf-8");
}

void MicroblogStandin::DecideAuthorization(const httplib::Request& req, httplib::Response& res) {
    const std::string redirect_uri = Param(req, "redirect_uri");
    const std::string state = Param(req, "state");
    const std::string action = Param(req, "action");
    // The POST checks client_id and redirect_uri again because it does not depend on the GET
    // having happened.
    if (Param(req, "client_id") != settings_.app_key || !IsWebAddress(redirect_uri) ||
        (action != "allow" && action != "deny")) {
        AnswerError(req, res, 400, kErrorInvalidRequest, "invalid_request",
                    "client_id, redirect_uri and action (allow or deny) are needed");
        return;
    }
    std::string location = redirect_uri + (redirect_uri.find('?') == std::string::npos ? "?" : "&");
    if (action == "deny") {
        location += "error=access_denied&error_code=" + std::to_string(kErrorUserDenied) +
                    "&error_description=" + EncodeQueryValue("the user denied the application") +
                    "&error_uri=" + EncodeQueryValue("/2/oauth2/authorize");
    } else {
        // The lock is needed only on the allow path, which reads the users and writes grants_.
        std::lock_guard lock(lock_);
        // No redirect is made when there are no users; the error answer replaces it.
        if (settings_.users.empty()) {
            AnswerError(req, res, 400, kErrorNoSuchUser, "no_user", "no user to log in");
            return;
        }
        std::string code = RandomHex(16);
        // The grant is tied to the first user, to this redirect_uri and to an expiry, and starts
        // unused.
        grants_[code] =
            Grant{settings_.users.front().uid, redirect_uri, Clock::now() + kGrantLifetime, false};
        location += "code=" + code;
    }
    // The state is returned only when one was sent, and it is encoded.
    if (!state.empty()) {
        location += "&state=" + EncodeQueryValue(state);
    }
    res.set_redirect(location, 302);
}

void MicroblogStandin::IssueToken(const httplib::Request& req, httplib::Response& res) {
    // The lock covers the whole exchange. token_requests_ therefore counts every call, including
    // the ones rejected below.
    std::lock_guard lock(lock_);
    ++token_requests_;
    if (Param(req, "client_id") != settings_.app_key ||
        Param(req, "client_secret") != settings_.app_secret) {
        AnswerError(req, res, 401, kErrorInvalidClient, "invalid_client",
                    "client_id or client_secret is wrong");
        return;
    }
    if (Param(req, "grant_type") != "authorization_code") {
        AnswerError(req, res, 400, kErrorInvalidRequest, "unsupported_grant_type",
                    "grant_type must be authorization_code");
        return;
    }
    auto grant = grants_.find(Param(req, "code"));
    // Any one of four cases refuses the code: unknown, already used, past its expiry, or sent with
    // a redirect_uri other than the one it was issued for.
    if (grant == grants_.end() || grant->second.used || Clock::now() > grant->second.expires ||
        grant->second.redirect_uri != Param(req, "redirect_uri")) {
        AnswerError(req, res, 400, kErrorInvalidGrant, "invalid_grant",
                    "the code is unknown, used, expired or for another redirect_uri");
        return;
    }
    // The code is marked used before the answer is built, so a second exchange of it fails.
    grant->second.used = true;
    std::string token = "2.00" + RandomHex(16);
    tokens_[token] = Token{grant->second.uid, false};
    // remind_in is sent as a string and expires_in as a number, both from the current remind_in_.
    nlohmann::json answer = {{"access_token", token},
                             {"remind_in", std::to_string(remind_in_)},
                             {"expires_in", remind_in_},
                             {"uid", grant->second.uid},
                             {"refresh_token", "2.01" + RandomHex(16)}};
    res.set_content(answer.dump(), "application/json; charset=utf-8");
}

// An empty result means the error answer has already been written, so callers only return. The
// lock is released on return.
std::string MicroblogStandin::AuthorizedUid(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(lock_);
    auto token = tokens_.find(Param(req, "access_token"));
    if (token == tokens_.end()) {
        AnswerError(req, res, 401, kErrorInvalidAccessToken, "invalid_access_token",
                    "the access token is unknown");
        return {};
    }
    if (token->second.expired) {
        AnswerError(req, res, 401, kErrorExpiredToken, "expired_token",
                    "the access token has expired");
        return {};
    }
    return token->second.uid;
}

// The caller must hold lock_. The pointer points into settings_.users.
const StandinUser* MicroblogStandin::FindUserLocked(const std::string& uid) const {
    for (const auto& user : settings_.users) {
        if (user.uid == uid) {
            return &user;
        }
    }
    return nullptr;
}

void MicroblogStandin::ShowUser(const httplib::Request& req, httplib::Response& res) {
    // Any valid token may look up any uid, not just its own user.
    if (AuthorizedUid(req, res).empty()) {
        return;
    }
    const std::string uid = Param(req, "uid");
    if (uid.empty()) {
        AnswerError(req, res, 400, kErrorMissingParameter, "missing_parameter", "uid is needed");
        return;
    }
    // The lock is taken only after AuthorizedUid has returned and let it go.
    std::lock_guard lock(lock_);
    const StandinUser* user = FindUserLocked(uid);
    if (user == nullptr) {
        AnswerError(req, res, 400, kErrorNoSuchUser, "no_user", "the user does not exist");
        return;
    }
    long long id = 0;
    // A uid that is not a number leaves id at 0. Leading digits are still read, so "12ab" gives
    // 12.
    std::from_chars(user->uid.data(), user->uid.data() + user->uid.size(), id);
    nlohmann::json answer = {{"id", id},
                             {"idstr", user->uid},
                             {"screen_name", user->screen_name},
                             {"name", user->screen_name}};
    res.set_content(answer.dump(), "application/json; charset=utf-8");
}

void MicroblogStandin::UpdateStatus(const httplib::Request& req, httplib::Response& res) {
    const std::string uid = AuthorizedUid(req, res);
    if (uid.empty()) {
        return;
    }
    const std::string text = Param(req, "status");
    if (text.empty()) {
        AnswerError(req, res, 400, kErrorMissingParameter, "missing_parameter", "status is needed");
        return;
    }
    // Characters are counted, not bytes, so multi-byte text is held to the same limit.
    if (CountUtf8Characters(text) > kMaxStatusCharacters) {
        AnswerError(req, res, 400, kErrorTextTooLong, "text_too_long",
                    "Text too long, please input text less than 140 characters!");
        return;
    }
    std::lock_guard lock(lock_);
    // The status is stored before the user lookup. A token whose uid matches no configured user
    // still posts, with an empty screen_name.
    statuses_.emplace_back(uid, text);
    const StandinUser* user = FindUserLocked(uid);
    // Each accepted status takes the next id in turn.
    long long id = next_status_id_++;
    nlohmann::json answer = {
        {"id", id},
        {"idstr", std::to_string(id)},
        {"text", text},
        {"user",
         {{"idstr", uid}, {"screen_name", user != nullptr ? user->screen_name : std::string()}}}};
    res.set_content(answer.dump(), "application/json; charset=utf-8");
}

std::vector<std::pair<std::string, std::string>> MicroblogStandin::Statuses() const {
    std::lock_guard lock(lock_);
    // Returns a copy made under the lock, so a test can read it while handlers keep running.
    return statuses_;
}

// Only tokens that exist now are marked. Tokens issued later start unexpired.
void MicroblogStandin::ExpireTokens() {
    std::lock_guard lock(lock_);
    for (auto& [token, state] : tokens_) {
        state.expired = true;
    }
}

void MicroblogStandin::SetRemindIn(long long seconds) {
    std::lock_guard lock(lock_);
    remind_in_ = seconds;
}

size_t MicroblogStandin::TokenRequests() const {
    std::lock_guard lock(lock_);
    return token_requests_;
}

}  // namespace vexa::microblog

// What the microblog account tells its listeners, always on the main thread.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "platform/services/listeners.h"

namespace vexa {

// The user logged in; the stored log-in follows, and the user's name a request later.
struct LoggedIn {};
// The user logged out; the stored log-in is gone.
struct LoggedOut {};
// The service named the user who logged in: the log-in's slow second half is done.
struct UserNameArrived {
    std::string userName;
};
// The service refused the stored log-in as invalid or expired: it is forgotten, and the
// user logs in again before the next post.
struct LogInExpired {};

using AccountEvent = std::variant<LoggedIn, LoggedOut, UserNameArrived, LogInExpired>;
using AccountListeners = Listeners<AccountEvent>;
// Subscribes to the account's events: what the screens are handed in its place.
using WatchAccount =
    std::function<AccountListeners::Subscription(AccountListeners::Listener listener)>;

}  // namespace vexa

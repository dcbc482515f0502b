// The portal calls of the settings screens, without their widgets: the upgrade check (asked
// for by the user, or by the application at launch and twice a day) and feedback.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/upgrade_policy.h"
#include "data/portal_client.h"

namespace vexa {

class UpgradeCheck {
public:
    explicit UpgradeCheck(PortalClient& portal);

    // The check is over: `offer` is what the service offers, none when it offered nothing
    // readable or could not be asked.
    std::function<void(const std::optional<UpgradeOffer>& offer)> answered;

    // False, asking nothing, while a check runs.
    bool check();
    bool checking() const { return !calls_.idle(); }

private:
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

// Feedback is sent without waiting: the screen that wrote it closes at once, so the sender
// belongs to the screen below it, and what is on its way goes only with the sender.
class FeedbackSender {
public:
    explicit FeedbackSender(PortalClient& portal);

    // False, sending nothing, for an empty text; the contact may be empty.
    bool send(const std::string& content, const std::string& contact,
              const std::string& clientVersion);
    bool sending() const { return !calls_.idle(); }

private:
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

}  // namespace vexa

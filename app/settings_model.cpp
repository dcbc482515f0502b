/*
 * Wraps two portal calls made through a PortalCaller: the upgrade check, refused while one is in
 * flight, and feedback, refused for an empty text.
 */
#include "app/settings_model.h"

namespace vexa {

UpgradeCheck::UpgradeCheck(PortalClient& portal) : calls_(portal) {}

bool UpgradeCheck::check() {
    if (checking()) {
        return false;
    }
    calls_.portal().checkUpgrade(calls_, [this](PortalAnswer<nlohmann::json> answer) {
        // A failed call and an unreadable value both become no offer, which answered receives as
        // well.
        const std::optional<UpgradeOffer> offer =
            answer.value ? upgradeOfferFrom(*answer.value) : std::nullopt;
        if (answered) {
            answered(offer);
        }
    });
    return true;
}

FeedbackSender::FeedbackSender(PortalClient& portal) : calls_(portal) {}

bool FeedbackSender::send(const std::string& content, const std::string& contact,
                          const std::string& clientVersion) {
    if (content.empty()) {
        return false;
    }
    // Its answer says nothing the user is shown: the thanks come at once.
    calls_.portal().sendFeedback(calls_, content, contact, clientVersion,
                                 PortalReply<std::string>{});
    return true;
}

}  // namespace vexa

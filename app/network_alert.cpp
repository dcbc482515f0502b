/*
 * Maps reachability reports to the network alert. statusChanged decides which alert replaces the
 * one on screen, and buttonTapped reads the user's answer to it. The two share shown_ and isgoOn_:
 * going on past the cellular alert sets isgoOn_, and a Wi-Fi report clears it.
 */
#include "app/network_alert.h"

#include "app/strings.h"

namespace vexa {

NetworkAlertTexts networkAlertTexts(NetworkAlertKind kind) {
    switch (kind) {
        case NetworkAlertKind::kCellular:
            return {localizedString(kNetworkCellularTitleKey),
                    localizedString(kNetworkCellularMessageKey),
                    localizedString(kNetworkQuitButtonKey),
                    localizedString(kNetworkContinueButtonKey)};
        case NetworkAlertKind::kNoNetwork:
            return {localizedString(kNetworkNoneTitleKey), localizedString(kNetworkNoneMessageKey),
                    localizedString(kNetworkQuitButtonKey),
                    localizedString(kNetworkOfflineButtonKey)};
        case NetworkAlertKind::kNone:
            break;
    }
    return {};
}

NetworkAlertState::Step NetworkAlertState::statusChanged(NetworkStatus status) {
    Step step;
    // Any alert on screen is dismissed, even when the same kind is shown again.
    step.dismissShown = shown_ != NetworkAlertKind::kNone;
    switch (status) {
        case NetworkStatus::ReachableViaWiFi:
            isgoOn_ = false;
            break;
        case NetworkStatus::ReachableViaWWAN:
            // Once the user has gone on over cellular, further cellular reports show nothing until
            // a Wi-Fi report clears that choice.
            if (!isgoOn_) {
                step.show = NetworkAlertKind::kCellular;
            }
            break;
        case NetworkStatus::NotReachable:
            step.show = NetworkAlertKind::kNoNetwork;
            break;
    }
    shown_ = step.show;
    return step;
}

NetworkAlertState::Outcome NetworkAlertState::buttonTapped(int index) {
    // The kind is read before shown_ is cleared, because only a tap on the cellular alert sets
    // isgoOn_; any index other than 0 goes on.
    const NetworkAlertKind tapped = shown_;
    shown_ = NetworkAlertKind::kNone;
    if (index == 0) {
        return Outcome::kQuit;
    }
    if (tapped == NetworkAlertKind::kCellular) {
        isgoOn_ = true;
    }
    return Outcome::kKeepRunning;
}

}  // namespace vexa

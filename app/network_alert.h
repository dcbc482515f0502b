// What the reachability watch's reports turn into: the network alert, and whether the user
// chose to go on over the cellular network.
//
// Without a network the alert also offers to keep the app open: downloaded videos play
// offline, so quitting is a choice, not the only way out. Button 0 still quits.
//
// Owned by the main thread, like the alerts it decides about.
#pragma once

#include <string>

#include "platform/services/reachability.h"

namespace vexa {

enum class NetworkAlertKind { kNone, kCellular, kNoNetwork };

// The string-table keys of the alert's texts.
inline constexpr const char* kNetworkCellularTitleKey = "nw_reach_title";
inline constexpr const char* kNetworkCellularMessageKey = "nw_reachwan_status";
inline constexpr const char* kNetworkNoneTitleKey = "nw_noreach_title";
inline constexpr const char* kNetworkNoneMessageKey = "nw_noreach_status";
inline constexpr const char* kNetworkQuitButtonKey = "nw_canel_title";
inline constexpr const char* kNetworkContinueButtonKey = "nw_continue_title";
inline constexpr const char* kNetworkOfflineButtonKey = "nw_offline_title";

// The alert's tag among the application's alerts.
inline constexpr int kNetworkAlertTag = 104;

// The texts of an alert, looked up in the string table. Button index 0 is the cancel button
// (quit); index 1 the other one.
struct NetworkAlertTexts {
    std::string title;
    std::string message;
    std::string cancelButton;
    std::string otherButton;
};
// All empty for kNone.
NetworkAlertTexts networkAlertTexts(NetworkAlertKind kind);

class NetworkAlertState {
public:
    struct Step {
        bool dismissShown = false;  // take the alert on screen away first (not a button tap)
        NetworkAlertKind show = NetworkAlertKind::kNone;
    };
    enum class Outcome { kQuit, kKeepRunning };

    // A report of the watch, the one at launch included.
    Step statusChanged(NetworkStatus status);
    // A button of the alert shown: index 0 quits (exit status 0); index 1 goes on, and on the
    // cellular alert also keeps it away until Wi-Fi is seen again.
    Outcome buttonTapped(int index);

    // The user chose to go on over the cellular network.
    bool isgoOn() const { return isgoOn_; }
    NetworkAlertKind shown() const { return shown_; }

private:
    bool isgoOn_ = false;
    NetworkAlertKind shown_ = NetworkAlertKind::kNone;
};

}  // namespace vexa

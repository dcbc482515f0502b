/*
 * Plays sequences of reachability reports and button taps through NetworkAlertState and checks
 * what the screen would see. It also checks whether the state ends up going on. statusChanged
 * returns a Step naming the alert to show and whether the alert already up must be dismissed
 * first. buttonTapped returns whether the user quits or carries on. The run helper turns each of
 * these into one word, so a whole sequence can be compared at once. A second test checks that the
 * alert texts come from the localized string table.
 */
#include "app/network_alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/strings.h"

namespace vexa {
namespace {

// One thing that happens to the alert: a report of the watch, or a tap on a button.
struct Event {
    // A report uses only `status` and a tap only `button`; the other field keeps its default.
    enum { kReport, kTap } kind;
    NetworkStatus status = NetworkStatus::ReachableViaWiFi;
    int button = 0;
};
Event wifi() {
    return {Event::kReport, NetworkStatus::ReachableViaWiFi};
}
Event cellular() {
    return {Event::kReport, NetworkStatus::ReachableViaWWAN};
}
Event none() {
    return {Event::kReport, NetworkStatus::NotReachable};
}
// The status of a tap is never read by run.
Event tap(int button) {
    return {Event::kTap, NetworkStatus::ReachableViaWiFi, button};
}

// What the screen sees, one word per step: "dismiss+" before an alert replaced or taken away,
// "cellular", "offline" or "-" for a report, "quit" or "on" for a tap.
std::vector<std::string> run(const std::vector<Event>& events, NetworkAlertState& state) {
    std::vector<std::string> seen;
    for (const Event& event : events) {
        if (event.kind == Event::kTap) {
            // In these cases button 0 quits and button 1 carries on.
            seen.push_back(state.buttonTapped(event.button) == NetworkAlertState::Outcome::kQuit
                               ? "quit"
                               : "on");
            continue;
        }
        const NetworkAlertState::Step step = state.statusChanged(event.status);
        const char* shown = step.show == NetworkAlertKind::kCellular    ? "cellular"
                            : step.show == NetworkAlertKind::kNoNetwork ? "offline"
                                                                        : "-";
        seen.push_back(std::string(step.dismissShown ? "dismiss+" : "") + shown);
        // After each report, the alert the state says is up must be the one the step just showed,
        // which is kNone when the step shows nothing.
        EXPECT_EQ(state.shown(), step.show);
    }
    return seen;
}

TEST(NetworkAlert, SequencesOfReportsAndTaps) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> seen;
        bool goOn;
    };
    // Consent to cellular survives a loss of network but not a Wi-Fi report. After cellular,
    // continue and no network, a return to cellular only dismisses the offline alert and going on
    // stays true. After Wi-Fi in between, cellular brings its alert back and going on ends false.
    // Carrying on while offline is no consent to cellular.
    const Case cases[] = {
        {"Wi-Fi at launch", {wifi()}, {"-"}, false},
        {"cellular at launch", {cellular()}, {"cellular"}, false},
        {"cellular twice after continue: one alert",
         {cellular(), tap(1), cellular(), cellular()},
         {"cellular", "on", "-", "-"},
         true},
        {"Wi-Fi in between: the alert returns",
         {cellular(), tap(1), wifi(), cellular()},
         {"cellular", "on", "-", "cellular"},
         false},
        {"cellular twice unanswered: replaced",
         {cellular(), cellular()},
         {"cellular", "dismiss+cellular"},
         false},
        {"cellular, quit", {cellular(), tap(0)}, {"cellular", "quit"}, false},
        {"no network, quit", {none(), tap(0)}, {"offline", "quit"}, false},
        {"no network, keep using the downloads",
         {none(), tap(1), none()},
         {"offline", "on", "offline"},
         false},
        {"keeping on offline is no consent to cellular",
         {none(), tap(1), cellular()},
         {"offline", "on", "cellular"},
         false},
        {"network lost after continuing on cellular",
         {cellular(), tap(1), none(), cellular()},
         {"cellular", "on", "offline", "dismiss+-"},
         true},
        {"network back while the alert shows", {none(), wifi()}, {"offline", "dismiss+-"}, false},
        {"cellular alert replaced by no network",
         {cellular(), none()},
         {"cellular", "dismiss+offline"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkAlertState state;
        EXPECT_EQ(run(c.events, state), c.seen);
        // Going on is true only where the user carried on from the cellular alert and no Wi-Fi
        // report came after.
        EXPECT_EQ(state.isgoOn(), c.goOn);
    }
}

TEST(NetworkAlert, TextsComeFromTheStringTable) {
    const NetworkAlertTexts cellularTexts = networkAlertTexts(NetworkAlertKind::kCellular);
    // The cellular alert's four texts are these exact keys looked up in the string table.
    EXPECT_EQ(cellularTexts.title, localizedString("nw_reach_title"));
    EXPECT_EQ(cellularTexts.message, localizedString("nw_reachwan_status"));
    EXPECT_EQ(cellularTexts.cancelButton, localizedString("nw_canel_title"));
    EXPECT_EQ(cellularTexts.otherButton, localizedString("nw_continue_title"));

    // Every alert has something to read and both buttons, the offline one included.
    for (NetworkAlertKind kind : {NetworkAlertKind::kCellular, NetworkAlertKind::kNoNetwork}) {
        const NetworkAlertTexts texts = networkAlertTexts(kind);
        EXPECT_NE(texts.title, "");
        EXPECT_NE(texts.message, "");
        EXPECT_NE(texts.cancelButton, "");
        EXPECT_NE(texts.otherButton, "");
    }
    // No alert has no title, and a key missing from the table gives an empty string.
    EXPECT_EQ(networkAlertTexts(NetworkAlertKind::kNone).title, "");
    EXPECT_EQ(localizedString("nw_no_such_key"), "");
}

}  // namespace
}  // namespace vexa

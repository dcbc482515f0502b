// The main loop of the microblog tests, and a receiver that writes down what the client and
// its requests report, ending the loop at each report.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/loop_main_queue.h"
#include "social/vexa_plumo.h"

namespace vexa::test {

// Runs the loop until something quits it; a report that never comes fails the test instead
// of hanging it.
inline void RunLoop(LoopMainQueue& queue, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto guard = queue.scheduleTimer(limit, std::chrono::milliseconds(0), [&queue] {
        ADD_FAILURE() << "no report came";
        queue.quit();
    });
    queue.run();
    queue.cancelTimer(guard);
}

struct PlumoRecorder : VexaPlumoDelegate, VexaPlumoRequestDelegate {
    explicit PlumoRecorder(LoopMainQueue& loop) : queue(loop) {}

    void vexaplumoDidLogIn(VexaPlumo&) override { Note("logged in"); }
    void vexaplumoDidLogOut(VexaPlumo&) override { Note("logged out"); }
    void vexaplumoLogInDidCancel(VexaPlumo&) override { Note("cancelled"); }
    void logInDidFailWithError(VexaPlumo&, const PlumoError& failure) override {
        error = failure;
        Note("log-in failed");
    }
    void accessTokenInvalidOrExpired(VexaPlumo&, const PlumoError& failure) override {
        error = failure;
        Note("token invalid");
    }
    void didReceiveResponse(VexaPlumoRequest&, long code) override { statusCode = code; }
    void didReceiveRawData(VexaPlumoRequest&, const std::string& data) override { raw = data; }
    void didFailWithError(VexaPlumoRequest* request, const PlumoError& failure) override {
        error = failure;
        failedWithoutRequest = request == nullptr;
        Note("request failed");
    }
    void didFinishLoadingWithResult(VexaPlumoRequest&, const nlohmann::json& answer) override {
        result = answer;
        Note("request finished");
    }

    void Note(const std::string& event) {
        events.push_back(event);
        queue.quit();
    }

    LoopMainQueue& queue;
    std::vector<std::string> events;
    std::optional<PlumoError> error;
    nlohmann::json result;
    std::string raw;
    long statusCode = 0;
    bool failedWithoutRequest = false;
};

}  // namespace vexa::test

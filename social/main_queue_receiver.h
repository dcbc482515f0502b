// A receiver of portal requests that hands the answer to the main queue: the request queue
// calls it on a worker thread, the session's loop gets the answer as a number or an error.
// Once detached it posts nothing more, so a late answer never reaches a command that has
// given up on it.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "data/async_request_delegate.h"
#include "platform/services/main_queue.h"

namespace vexa {

class MainQueueReceiver final : public AsyncRequestDelegate {
public:
    // `number` is the answer read as a number; none with `error` set when the request failed
    // or the answer was something else.
    using Done = std::function<void(std::optional<int> number, const std::string& error)>;

    // The queue is not owned; detach() before it goes.
    MainQueueReceiver(MainQueue& mainQueue, Done done)
        : mainQueue_(&mainQueue), done_(std::move(done)) {}

    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;
    void detach();

private:
    void hand(std::optional<int> number, std::string error);

    std::mutex lock_;
    MainQueue* mainQueue_;  // guarded by lock_; null once detached
    const Done done_;       // set at construction, run on the main thread only
};

}  // namespace vexa

/*
 * Turns each request outcome into a number or an error text and, under the mutex, posts done to
 * the main queue unless detach has cleared it. A result that is not an int counts as unreadable.
 */
#include "social/main_queue_receiver.h"

namespace vexa {

void MainQueueReceiver::requestComplete(const RequestResult& result, int /*context*/) {
    if (const int* number = std::get_if<int>(&result)) {
        hand(*number, {});
    } else {
        hand(std::nullopt, "the answer could not be read");
    }
}

void MainQueueReceiver::requestError(const std::string& error, int /*context*/) {
    hand(std::nullopt, error);
}

void MainQueueReceiver::detach() {
    std::lock_guard lock(lock_);
    mainQueue_ = nullptr;
}

void MainQueueReceiver::hand(std::optional<int> number, std::string error) {
    std::lock_guard lock(lock_);
    if (mainQueue_ != nullptr) {
        mainQueue_->post([done = done_, number, error = std::move(error)] { done(number, error); });
    }
}

}  // namespace vexa

// The process-wide notification centre: named notifications with a dictionary payload,
// delivered synchronously on the posting thread to every observer of that name.
//
// Observers may be added and removed from any thread, also from inside a delivery. Once
// removal returns, the handler is not running on any other thread and will not be called
// again, so whatever it captures may be destroyed right after. (A handler that removes its
// own observer is allowed; removal then only waits for the other threads.)
#pragma once

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexa {

using NotificationPayload = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    const void* object = nullptr;                 // the sender, when it names itself
    std::optional<NotificationPayload> userInfo;  // absent and empty differ to receivers
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // Keeps an observer registered while it lives; destroying or resetting it removes it.
    // It must not outlive its centre.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation() { reset(); }
        void reset();
        bool active() const { return center_ != nullptr; }

    private:
        friend class NotificationCenter;
        Observation(NotificationCenter* center, std::uint64_t id) : center_(center), id_(id) {}
        NotificationCenter* center_ = nullptr;
        std::uint64_t id_ = 0;
    };

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // With a non-null `object`, only notifications from that sender are delivered.
    [[nodiscard]] Observation addObserver(std::string name, Handler handler,
                                          const void* object = nullptr);

    void postNotificationName(const std::string& name, const void* object = nullptr,
                              std::optional<NotificationPayload> userInfo = std::nullopt);

private:
    struct Observer {
        Observer(std::uint64_t observerId, std::string observedName, const void* observedObject,
                 Handler observerHandler)
            : id(observerId),
              name(std::move(observedName)),
              object(observedObject),
              handler(std::move(observerHandler)) {}
        // Set at construction and only read afterwards, by any thread.
        const std::uint64_t id;
        const std::string name;
        const void* const object;
        const Handler handler;

        std::mutex stateLock;
        std::condition_variable idle;          // signalled when `running` shrinks
        bool removed = false;                  // guarded by stateLock
        std::vector<std::thread::id> running;  // guarded by stateLock: threads in handler
    };

    void removeObserver(std::uint64_t id);
    static void deliver(Observer& observer, const Notification& notification);

    std::mutex observersLock_;
    std::vector<std::shared_ptr<Observer>> observers_;  // guarded by observersLock_
    std::uint64_t nextId_ = 1;                          // guarded by observersLock_
};

}  // namespace vexa

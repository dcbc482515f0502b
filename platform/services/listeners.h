// A typed signal: the owner of some shared state tells its listeners what changed, each event a
// type of its own, in place of a string-keyed message with an untyped payload.
//
// Threads: one thread only, the one the owner delivers on (the main thread in the app). A
// listener may subscribe or unsubscribe others, or itself, while an event is being delivered:
// who joins during a delivery hears from the next event on, who leaves is not called again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace vexa {

template <typename Event>
class Listeners {
public:
    using Listener = std::function<void(const Event&)>;

    // Unsubscribes when destroyed or reset; outliving the Listeners is harmless.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept
            : table_(std::move(other.table_)), id_(std::exchange(other.id_, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                table_ = std::move(other.table_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset() {
            if (std::shared_ptr<Table> table = table_.lock()) {
                table->erase(id_);
            }
            table_.reset();
            id_ = 0;
        }

    private:
        friend class Listeners;
        using Table = std::map<std::uint64_t, std::shared_ptr<Listener>>;
        Subscription(std::weak_ptr<Table> table, std::uint64_t id)
            : table_(std::move(table)), id_(id) {}
        std::weak_ptr<Table> table_;
        std::uint64_t id_ = 0;
    };

    [[nodiscard]] Subscription subscribe(Listener listener) {
        const std::uint64_t id = ++lastId_;
        table_->emplace(id, std::make_shared<Listener>(std::move(listener)));
        return Subscription(table_, id);
    }

    // Calls the listeners in the order they subscribed.
    void notify(const Event& event) const {
        // A listener may change the table while it runs: walk the ids present at the start and
        // skip those gone since.
        const std::uint64_t last = lastId_;
        for (auto it = table_->begin(); it != table_->end() && it->first <= last;) {
            const std::uint64_t id = it->first;
            const std::shared_ptr<Listener> listener = it->second;
            (*listener)(event);
            it = table_->upper_bound(id);
        }
    }

private:
    using Table = typename Subscription::Table;
    // Shared with the subscriptions, which hold it weakly.
    const std::shared_ptr<Table> table_ = std::make_shared<Table>();
    std::uint64_t lastId_ =
        0;  // the id given last; ids grow, so the table is in subscription order
};

}  // namespace vexa

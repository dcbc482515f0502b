/*
 * Keeps idle connections in one mutex-guarded deque, ordered by the time they were put back. Take
 * first evicts entries idle past kMaxIdleUs from the front, then hands out the newest match for
 * the server. Put appends and evicts the oldest entry once kMaxIdle are held. Connections leaving
 * the pool are destroyed only after the mutex is released.
 */
#include "engine/net/http_connection_pool.h"

#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"

HttpConnectionPool& HttpConnectionPool::Shared() {
    static HttpConnectionPool pool;
    return pool;
}

HttpConnectionPool::HttpConnectionPool() {
    os_mutex_init(&mutex_);
}

HttpConnectionPool::~HttpConnectionPool() {
    os_mutex_destroy(&mutex_);
}

std::unique_ptr<HttpConnection> HttpConnectionPool::Take(const std::string& server) {
    std::unique_ptr<HttpConnection> taken;
    std::deque<Idle> stale;  // closed outside the lock
    {
        OsMutexLock hold(&mutex_);
        const uint64_t now = os_clock_us();
        // Entries are appended with the current time, so the front is the oldest and eviction can
        // stop at the first fresh one. Evicted entries move to stale, which is destroyed after the
        // lock's scope ends.
        while (!idle_.empty() && now - idle_.front().since_us > kMaxIdleUs) {
            stale.push_back(std::move(idle_.front()));
            idle_.pop_front();
        }
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (it->server == server) {
                taken = std::move(it->connection);
                // std::next(it).base() is the forward iterator to the element it points at. The
                // newest match is taken because it has been idle the shortest time.
                idle_.erase(std::next(it).base());
                break;
            }
        }
    }
    return taken;
}

void HttpConnectionPool::Put(const std::string& server,
                             std::unique_ptr<HttpConnection> connection) {
    // Declared before the lock, so it is destroyed after the lock is released.
    std::unique_ptr<HttpConnection> dropped;
    OsMutexLock hold(&mutex_);
    if (idle_.size() >= kMaxIdle) {
        dropped = std::move(idle_.front().connection);
        idle_.pop_front();
    }
    idle_.push_back({server, std::move(connection), os_clock_us()});
}

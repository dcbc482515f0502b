/*
 * Holds the process-wide answer cache and the network-down flag, and runs one GET exchange through
 * a given cache. performKeptExchange looks up the kept entry by the exchange's key. It answers
 * from that entry at once when the network is known down; otherwise it asks the portal with the
 * kept validators, then refreshes, stores or falls back to the entry depending on the outcome.
 */
#include "data/offline_answers.h"

#include <atomic>
#include <mutex>

namespace vexa {
namespace {

std::mutex cacheLock;
// Handed out as a copy, so a request keeps the cache it got even if useAnswerCache swaps it
// meanwhile.
std::shared_ptr<AnswerCache> cacheInForce;  // guarded by cacheLock
std::atomic<bool> knownDown{false};

// Shaped as a successful 200 exchange so callers read a kept answer like a fresh one; keptFrom
// tells them apart.
HttpOutcome keptAnswer(std::string answer) {
    HttpOutcome outcome;
    outcome.transportOk = true;
    outcome.status = 200;
    outcome.answer = std::move(answer);
    return outcome;
}

}  // namespace

void useAnswerCache(std::shared_ptr<AnswerCache> cache) {
    std::lock_guard lock(cacheLock);
    cacheInForce = std::move(cache);
}

std::shared_ptr<AnswerCache> answerCache() {
    std::lock_guard lock(cacheLock);
    return cacheInForce;
}

void setNetworkKnownDown(bool down) {
    knownDown.store(down);
}

bool networkKnownDown() {
    return knownDown.load();
}

KeptExchange performKeptExchange(HttpExchange exchange, AnswerCache& cache) {
    const std::string key = AnswerCache::keyOf(exchange);
    std::optional<AnswerCache::Entry> kept = cache.find(key);
    if (kept && networkKnownDown()) {
        return {keptAnswer(std::move(kept->answer)), kept->fetchedAt};
    }
    if (kept) {
        exchange.ifNoneMatch = kept->etag;
        exchange.ifModifiedSince = kept->lastModified;
    }
    HttpOutcome outcome = performExchange(exchange);
    const auto now = std::chrono::system_clock::now();
    if (outcome.transportOk && outcome.status == 304 && kept) {
        // Still what the portal has: kept as fetched now, and handed on as its answer.
        kept->fetchedAt = now;
        cache.store(key, *kept);
        // A 304 carries no body, so its status becomes 200 and the kept text becomes the answer.
        outcome.status = 200;
        outcome.answer = std::move(kept->answer);
        return {std::move(outcome), std::nullopt};
    }
    if (outcome.transportOk && outcome.status == 200) {
        cache.store(key, {outcome.answer, now, outcome.etag, outcome.lastModified});
        return {std::move(outcome), std::nullopt};
    }
    // Only an unreached portal falls back; other transport failures and any error status are
    // handed on unchanged.
    if (!outcome.transportOk && outcome.unreached && kept) {
        return {keptAnswer(std::move(kept->answer)), kept->fetchedAt};
    }
    return {std::move(outcome), std::nullopt};
}

}  // namespace vexa

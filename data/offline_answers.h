// What the process keeps of the portal's answers for when it cannot be reached, and how an
// exchange uses it. The application opens the cache once at launch; tools and tests that do
// not open one keep nothing and ask the portal every time.
//
// An answer with status 200 is kept, with the portal's validators. The next exchange for the
// same request asks with those validators, and a 304 gives the kept answer as the portal's
// own. When the portal cannot be reached (the name does not resolve, the connection is
// refused), or the network is known to be down, the kept answer is given instead, flagged
// with the time it was fetched. An HTTP error status is an answer like any other, as before.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "data/answer_cache.h"
#include "data/http_exchange.h"

namespace vexa {

// None: nothing is kept. Any thread; a request uses the cache in force when it starts.
void useAnswerCache(std::shared_ptr<AnswerCache> cache);
std::shared_ptr<AnswerCache> answerCache();

// The reachability watch says there is no network: kept answers are given without asking
// the portal (a request with nothing kept still asks). The user's pull to refresh sets it
// back, so the portal is asked again. Any thread.
void setNetworkKnownDown(bool down);
bool networkKnownDown();

struct KeptExchange {
    // What to hand on: an answer (transportOk) or the transport's failure.
    HttpOutcome outcome;
    // Set when the answer is the one kept from that time, the portal not reached.
    std::optional<std::chrono::system_clock::time_point> keptFrom;
};

// Performs a GET exchange through the cache as described above; the cache is updated
// before this returns, so a request made after the answer arrived finds it.
KeptExchange performKeptExchange(HttpExchange exchange, AnswerCache& cache);

}  // namespace vexa

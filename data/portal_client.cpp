#include "data/portal_client.h"

namespace vexa {

void PortalCaller::cancel(PortalCall call) {
    if (waiting_.erase(call) != 0) {
        portal_.cancel(call);
    }
}

void PortalCaller::cancelAll() {
    // Taken out first: stopping a call must not change the set walked here.
    const std::set<PortalCall> calls = std::exchange(waiting_, {});
    for (const PortalCall call : calls) {
        portal_.cancel(call);
    }
}

void PortalClient::cancel(PortalCall call) {
    if (waiting_.erase(call) != 0) {
        stop(call);
    }
}

}  // namespace vexa

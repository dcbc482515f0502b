/*
 * Queues each played video's place on the keeper's serial worker, where recordPlayPosition stores
 * it, then hands any stored callback to onMainThread_.
 */
#include "app/place_keeper.h"

#include "resolve/play_position.h"

namespace vexa {

void PlaceKeeper::keep(const Video& played, double position, double duration,
                       std::function<void()> stored) {
    worker_.post([this, played, position, duration, stored = std::move(stored)] {
        recordPlayPosition(played, position, duration);
        if (stored) {
            onMainThread_(stored);
        }
    });
}

}  // namespace vexa

// SIGINT and SIGTERM in vexa-cli. Most of its waits (a portal request, a log-in) simply end
// with the process once the grace has passed; two things hear of the stop first: a player it
// started gets the same signal, so that it does not play on alone, and a download run's loop
// quits, so that its jobs stop and save what they fetched.
#pragma once

#include <sys/types.h>

#include "platform/services/loop_main_queue.h"

namespace vexa::cli {

// The stop action for install_stop_signals: passes the stop on to what is registered below.
void passStopOn(int signalNumber);

// While one lives, a stop quits the loop (at once, when the stop came before it).
class StopQuitsLoop {
public:
    explicit StopQuitsLoop(LoopMainQueue& loop);
    ~StopQuitsLoop();
    StopQuitsLoop(const StopQuitsLoop&) = delete;
    StopQuitsLoop& operator=(const StopQuitsLoop&) = delete;
};

// While one lives, a stop is sent on to the process (at once, when the stop came before it).
// Let it go before the process is reaped, so that no later process with its id hears it.
class StopReachesProcess {
public:
    explicit StopReachesProcess(pid_t pid);
    ~StopReachesProcess();
    StopReachesProcess(const StopReachesProcess&) = delete;
    StopReachesProcess& operator=(const StopReachesProcess&) = delete;
};

}  // namespace vexa::cli

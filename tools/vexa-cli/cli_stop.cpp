#include "tools/vexa-cli/cli_stop.h"

#include <signal.h>

#include <mutex>

#include "tools/common/stop_signals.h"

namespace vexa::cli {
namespace {

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}
// Both guarded by registryLock(): set by the main thread, used by the signal thread.
LoopMainQueue* stoppedLoop = nullptr;
pid_t stoppedProcess = 0;

}  // namespace

void passStopOn(int signalNumber) {
    std::lock_guard<std::mutex> lock(registryLock());
    if (stoppedLoop != nullptr) {
        stoppedLoop->quit();
    }
    if (stoppedProcess > 0) {
        kill(stoppedProcess, signalNumber);
    }
}

StopQuitsLoop::StopQuitsLoop(LoopMainQueue& loop) {
    std::lock_guard<std::mutex> lock(registryLock());
    stoppedLoop = &loop;
    // A stop that came before: passStopOn ran, found nothing and will not run again.
    if (stop_signal_received() != 0) {
        loop.quit();
    }
}

StopQuitsLoop::~StopQuitsLoop() {
    std::lock_guard<std::mutex> lock(registryLock());
    stoppedLoop = nullptr;
}

StopReachesProcess::StopReachesProcess(pid_t pid) {
    std::lock_guard<std::mutex> lock(registryLock());
    stoppedProcess = pid;
    if (const int signalNumber = stop_signal_received(); signalNumber != 0) {
        kill(pid, signalNumber);
    }
}

StopReachesProcess::~StopReachesProcess() {
    std::lock_guard<std::mutex> lock(registryLock());
    stoppedProcess = 0;
}

}  // namespace vexa::cli

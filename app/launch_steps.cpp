/*
 * Runs the launch steps that touch only the core and collects what the app needs from them.
 * runCoreLaunchSteps runs the schema upgrade, the first-launch cleaning, the watch-later badge and
 * the pausing of downloads left running, in that order. A failed upgrade or pause is logged, and
 * the launch goes on.
 */
#include "app/launch_steps.h"

#include <thread>

#include "app/watch_later_badge.h"
#include "data/utility.h"
#include "downloads/downloading.h"
#include "platform/log/log.h"
#include "store/setting.h"

namespace vexa {

bool upgradeDatabaseAtLaunch() {
    if (Setting::checkDatabaseVersion()) {
        return true;
    }
    log::error("launch",
               "the database schema could not be brought up to date; the next launch tries again");
    return false;
}

void cleanAtFirstLaunch(Cleaning how) {
    std::thread cleaning = Utility::clean();
    // An empty (not joinable) thread means no cleaning was started, and calling join or detach on
    // it would throw std::system_error.
    if (!cleaning.joinable()) {
        return;
    }
    if (how == Cleaning::kWaitForIt) {
        cleaning.join();
    } else {
        cleaning.detach();
    }
}

bool pauseDownloadsLeftRunning() {
    return Downloading::stopAll();
}

CoreLaunchResult runCoreLaunchSteps(Cleaning how) {
    CoreLaunchResult result;
    result.databaseReady = upgradeDatabaseAtLaunch();
    cleanAtFirstLaunch(how);
    result.watchLaterBadge = watchLaterBadge();
    // A failed pause is only logged and is not part of the result.
    if (!pauseDownloadsLeftRunning()) {
        log::error("launch", "downloads left running could not be paused");
    }
    return result;
}

}  // namespace vexa

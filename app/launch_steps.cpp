#include "app/launch_steps.h"

#include <ostream>
#include <thread>

#include "app/watch_later_badge.h"
#include "data/utility.h"
#include "downloads/downloading.h"
#include "store/setting.h"

namespace vexa {

bool upgradeDatabaseAtLaunch(std::ostream& errors) {
    if (Setting::checkDatabaseVersion()) {
        return true;
    }
    errors << "vexavideo: the database schema could not be brought up to date; "
              "the next launch tries again\n";
    return false;
}

void cleanAtFirstLaunch(Cleaning how) {
    std::thread cleaning = Utility::clean();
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

CoreLaunchResult runCoreLaunchSteps(std::ostream& errors, Cleaning how) {
    CoreLaunchResult result;
    result.databaseReady = upgradeDatabaseAtLaunch(errors);
    cleanAtFirstLaunch(how);
    result.watchLaterBadge = watchLaterBadge();
    if (!pauseDownloadsLeftRunning()) {
        errors << "vexavideo: downloads left running could not be paused\n";
    }
    return result;
}

}  // namespace vexa

// The launch steps that touch only the core, for the app to run between its own: the
// database schema, the first-launch cleaning, the watch-later badge and the downloads left
// running by the previous run. Run them on the main thread, in this order, before the
// download manager starts anything.
#pragma once

#include <string>

namespace vexa {

// Brings the database schema up to date. A failure is logged and the launch goes on: the
// next launch tries the step again.
bool upgradeDatabaseAtLaunch();

enum class Cleaning { kInBackground, kWaitForIt };
// On the first launch of an installation the downloads folder is deleted; then the launch
// time is stored. The app lets the deletion run in the background; tests wait for it.
void cleanAtFirstLaunch(Cleaning how);

// Downloads that were running or waiting when the previous run ended become paused, so
// nothing resumes before the user asks.
bool pauseDownloadsLeftRunning();

struct CoreLaunchResult {
    bool databaseReady = false;
    std::string watchLaterBadge;  // "" for no badge
};

// Every step above, in launch order, with the badge counted between the cleaning and the
// pausing.
CoreLaunchResult runCoreLaunchSteps(Cleaning how = Cleaning::kInBackground);

}  // namespace vexa

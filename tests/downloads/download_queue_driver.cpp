// A test-only program that runs the download queue of an app data folder to its end, as the
// command-line client's "download run" does, so that tests can kill it with SIGKILL and run
// it again. Usage: download_queue_driver APP_DATA_FOLDER
// Exit status: 0 when every download finished, 1 when one failed or stayed paused, 2 on bad
// usage, 3 without an allowed network.
#include <cstdio>

#include "downloads/download_helper.h"
#include "downloads/download_queue_run.h"
#include "platform/services/app_data_folder.h"
#include "platform/services/fake_reachability.h"
#include "store/setting.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s APP_DATA_FOLDER\n", argv[0]);
        return 2;
    }
    vexa::setAppDataFolder(argv[1]);
    vexa::Setting::checkDatabaseVersion();
    vexa::NotificationCenter center;
    vexa::LoopMainQueue mainQueue;
    vexa::FakeReachability reachability(center);
    vexa::DownloadEnvironment environment{mainQueue, reachability, nullptr, nullptr, nullptr};
    vexa::DownloadHelper manager(environment);
    manager.stopAll();
    const vexa::DownloadRunResult result = vexa::runDownloadQueue(
        manager, mainQueue, reachability, [](const vexa::DownloadRunProgress& progress) {
            std::printf("download %d: %s\n", progress.id, vexa::describeProgress(progress).c_str());
            std::fflush(stdout);
        });
    if (!result.networkAllowed) {
        std::fprintf(stderr, "downloads wait for a Wi-Fi network\n");
        return 3;
    }
    std::printf("%d done, %d failed, %d paused\n", result.done, result.failed, result.paused);
    return result.failed == 0 && result.paused == 0 ? 0 : 1;
}

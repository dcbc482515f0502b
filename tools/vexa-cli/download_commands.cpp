/*
 * Runs the download actions add, list, pause, resume, cancel and run against the stored download
 * rows. List only reads the rows; every other action builds a short-lived Manager around a
 * DownloadHelper and acts through it. Only run takes the network as reachable; it drives the queue
 * on the Manager's main loop until the queue ends or a stop signal quits it, printing progress as
 * it goes. Failures surface as runtime_error (exit 1) or QueryFailure (exit 3).
 */
#include "tools/vexa-cli/download_commands.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "downloads/download_helper.h"
#include "downloads/download_queue_run.h"
#include "downloads/free_space_check.h"
#include "platform/services/fake_reachability.h"
#include "platform/services/free_space.h"
#include "platform/services/loop_main_queue.h"
#include "store/setting.h"
#include "tools/common/stop_signals.h"
#include "tools/vexa-cli/cli_stop.h"
#include "tools/vexa-cli/command_words.h"
#include "tools/vexa-cli/portal_query.h"
#include "tools/vexa-cli/video_resolution.h"

namespace vexa::cli {
namespace {

// Any value other than the four named ones, kDownloadFailed included, prints as "failed".
const char* StatusName(int status) {
    switch (status) {
        case kDownloadWaiting:
            return "waiting";
        case kDownloadRunning:
            return "running";
        case kDownloadPaused:
            return "paused";
        case kDownloadDone:
            return "done";
        default:
            return "failed";
    }
}

// The manager with what a terminal has: a main queue of its own, the application's guard
// against a full disk (its alert goes to standard error), and a network taken as allowed only
// for "download run", since a person who asks for a run at a terminal means it to run; the
// other actions leave the queue to the run.
struct Manager {
    // Members are built in declaration order, and the initialisers depend on it: reachability uses
    // center, freeSpace uses mainQueue, and helper, built last, uses mainQueue, reachability and
    // freeSpace.
    NotificationCenter center;
    LoopMainQueue mainQueue;
    FakeReachability reachability;
    FreeSpaceCheck freeSpace;
    DownloadHelper helper;

    explicit Manager(NetworkStatus network)
        : reachability(center, network),
          freeSpace(
              mainQueue,
              [](const std::string& title, const std::string& message, const std::string&) {
                  // The alert's third argument is ignored; only the title and message are written.
                  std::cerr << "vexa-cli: " << title << ": " << message << "\n";
              },
              freeSpaceBytes),
          helper(DownloadEnvironment{mainQueue, reachability,
                                     [this] { return freeSpace.checkFreeSpace(); }, nullptr,
                                     nullptr}) {}
};

// A missing id throws a runtime_error, so it exits with 1, not the usage status.
Downloading ExistingDownload(const std::string& text) {
    const int id = ParseNumber(text, "the download id", 1, 999999999);
    std::optional<Downloading> record = Downloading::getDownloadingById(id);
    if (!record) {
        throw std::runtime_error("no download " + std::to_string(id));
    }
    return *record;
}

// Resolves the video and queues its playlist under the title, or under "video N" when the title is
// empty. It then looks up the new row by playlist address to print its id, printing 0 when that
// lookup finds nothing.
int Add(const Words& words, std::ostream& out) {
    const Video record = ResolveVideo(words.positional[0]);
    Manager manager(NetworkStatus::NotReachable);
    const std::string name =
        record.title.empty() ? "video " + std::to_string(record.videoId) : record.title;
    std::string refusal;
    if (!manager.helper.queue(record.m3u8File, name, record.thumbnailUrl, record.videoId,
                              record.videoInfoUrl, &refusal)) {
        // A false return with no refusal text is reported with the generic reason.
        throw std::runtime_error(
            "video " + std::to_string(record.videoId) + ": " +
            (refusal.empty() ? "queued already or cannot be stored" : refusal));
    }
    std::optional<Downloading> added = Downloading::getDownloadingByUrl(record.m3u8File);
    out << nlohmann::ordered_json{{"id", added ? added->id : 0}, {"name", name}}.dump() << "\n";
    return 0;
}

// Prints one JSON line per stored row; the failure field appears only on failed rows and reads
// "unknown" when no reason was stored.
int List(std::ostream& out) {
    for (const Downloading& row : Downloading::getDownloading()) {
        nlohmann::ordered_json line{{"id", row.id},
                                    {"name", row.name},
                                    {"status", StatusName(row.status)},
                                    {"progress", row.progress},
                                    {"size", row.size},
                                    {"duration", row.duration},
                                    {"downloadVideoId", row.downloadVideoId},
                                    {"downloadVideoInfoUrl", row.downloadVideoInfoUrl},
                                    {"folder", Downloading::getM3u8Folder(row.id).string()}};
        if (row.status == kDownloadFailed) {
            const std::string reason = Downloading::failureReason(row.id);
            line["failure"] = reason.empty() ? "unknown" : reason;
        }
        out << line.dump() << "\n";
    }
    return 0;
}

// Pause takes a waiting or running download, resume a paused or failed one; the manager's
// toggle would otherwise turn one into the other.
int Toggle(const Words& words, bool pause) {
    // The status is checked before the Manager is built, so a request that does not fit changes
    // nothing.
    const Downloading record = ExistingDownload(words.positional[0]);
    const bool fits = pause ? record.status == kDownloadWaiting || record.status == kDownloadRunning
                            : record.status == kDownloadPaused || record.status == kDownloadFailed;
    if (!fits) {
        throw std::runtime_error("download " + std::to_string(record.id) + " is " +
                                 StatusName(record.status) + "; it cannot be " +
                                 (pause ? "paused" : "resumed"));
    }
    Manager manager(NetworkStatus::NotReachable);
    manager.helper.toggleStatus(record.id);
    return 0;
}

int Cancel(const Words& words) {
    const Downloading record = ExistingDownload(words.positional[0]);
    Manager manager(NetworkStatus::NotReachable);
    manager.helper.cancel(record.id);
    // cancel returns nothing here, so the row is looked up again; finding it still there means the
    // removal failed.
    if (Downloading::getDownloadingById(record.id)) {
        throw std::runtime_error("download " + std::to_string(record.id) + " could not be removed");
    }
    return 0;
}

int RunQueue(std::ostream& out) {
    // The only action that builds its Manager with the network taken as reachable.
    Manager manager(NetworkStatus::ReachableViaWiFi);
    manager.helper.stopAll();
    DownloadRunResult result;
    {
        // The stop registration lives only for the run and is released before the Manager is
        // destroyed on return, so a late stop never quits a loop that is gone.
        const StopQuitsLoop stopQuits(manager.mainQueue);
        result = runDownloadQueue(manager.helper, manager.mainQueue, manager.reachability,
                                  [&out](const DownloadRunProgress& progress) {
                                      out << "download " << progress.id << ": "
                                          << describeProgress(progress) << "\n";
                                      // Each progress line is flushed at once so that it shows
                                      // while the run goes on.
                                      out.flush();
                                  });
    }
    if (const int signalNumber = stop_signal_received(); signalNumber != 0) {
        // The manager goes with this function and stops its jobs, which save what they
        // fetched; their rows stay running, so the next run resumes them.
        std::cerr << "vexa-cli: stopped; what was fetched is kept, run again to resume\n";
        // The exit status is 128 plus the signal number, so SIGINT (2) gives 130.
        return 128 + signalNumber;
    }
    out << result.done << " done, " << result.failed << " failed, " << result.paused << " paused\n";
    if (result.failed != 0 || result.paused != 0) {
        // Failed or paused jobs in this run give exit status 3, after the counts have been
        // printed.
        throw QueryFailure("not every download finished");
    }
    // The run leaves failed downloads alone; an empty run must not read as a finished queue.
    const std::vector<Downloading> failed = Downloading::getDownloading(kDownloadFailed);
    if (!failed.empty()) {
        throw QueryFailure("download " + std::to_string(failed.front().id) +
                           " failed before; resume it to try again");
    }
    return 0;
}

}  // namespace

// The action is args[at] and its words start at at + 1, so Words messages name the action, for
// example "unknown option --x for add". The database version is checked before every action, list
// included.
int DownloadCommand(const std::vector<std::string>& args, size_t at, std::ostream& out) {
    if (at >= args.size()) {
        throw UsageError("download needs add, list, pause, resume, cancel or run");
    }
    Setting::checkDatabaseVersion();
    const std::string& action = args[at];
    if (action == "add") {
        return Add(Words(args, at + 1, {}, 1), out);
    }
    if (action == "list") {
        NoMoreWords(args, at + 1);
        return List(out);
    }
    if (action == "pause" || action == "resume") {
        return Toggle(Words(args, at + 1, {}, 1), action == "pause");
    }
    if (action == "cancel") {
        return Cancel(Words(args, at + 1, {}, 1));
    }
    if (action == "run") {
        NoMoreWords(args, at + 1);
        return RunQueue(out);
    }
    throw UsageError("unknown download action '" + action + "'");
}

}  // namespace vexa::cli

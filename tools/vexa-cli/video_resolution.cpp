#include "tools/vexa-cli/video_resolution.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "data/web_portal_client.h"
#include "downloads/downloading.h"
#include "platform/services/loop_main_queue.h"
#include "resolve/play_position.h"
#include "resolve/video_resolver.h"
#include "store/setting.h"
#include "tools/vexa-cli/command_words.h"
#include "tools/vexa-cli/portal_query.h"

namespace vexa::cli {
namespace {

// Every service of the portal answers well within this; a resolution still pending then has
// lost its answer.
constexpr std::chrono::seconds kResolveTimeout{90};

// Runs on the main queue's thread only; the queue ends with the first outcome.
class OutcomeHost final : public ResolverHost {
public:
    explicit OutcomeHost(LoopMainQueue& queue) : queue_(queue) {}

    void waitView() override {}
    void dismissPresented() override {}
    void showToast(const std::string& text) override { Fail(text); }
    void nothingToPlay(const std::string& reason) override { Fail(reason); }
    void playVideo(const Video& record) override {
        if (!failure_ && !resolved_) {
            resolved_ = record;
        }
        queue_.quit();
    }
    void Fail(const std::string& reason) {
        if (!failure_ && !resolved_) {
            failure_ = reason;
        }
        queue_.quit();
    }

    std::optional<Video> resolved_;
    std::optional<std::string> failure_;

private:
    LoopMainQueue& queue_;
};

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

Video RecordNamedBy(const std::string& video) {
    Video record;
    if (AllDigits(video)) {
        record.videoId = ParseNumber(video, "the video id", 1, 999999999);
    } else if (video.starts_with("http://") || video.starts_with("https://")) {
        record.videoInfoUrl = video;
    } else {
        throw UsageError("VIDEO is a video id or a detail address, not '" + video + "'");
    }
    return record;
}

Video Resolve(const Video& record, const std::string& video) {
    Setting::checkDatabaseVersion();
    // The worker threads of the request queue may post to these after a time-out, so they
    // live until the process ends.
    static LoopMainQueue queue;
    static OutcomeHost host(queue);
    // Never freed: a call still waiting after a time-out is given up when the queue goes.
    static WebPortalClient& portal = *new WebPortalClient(queue);
    VideoResolver resolver(host, queue, portal);
    resolver.initVideo(record);
    const MainQueue::TimerId timer = queue.scheduleTimer(
        kResolveTimeout, std::chrono::milliseconds(0),
        [] { host.Fail("no answer within " + std::to_string(kResolveTimeout.count()) + " s"); });
    queue.run();
    queue.cancelTimer(timer);
    if (!host.resolved_) {
        throw QueryFailure("cannot resolve " + video + ": " + host.failure_.value_or("no answer"));
    }
    return *host.resolved_;
}

}  // namespace

Video ResolveVideo(const std::string& video) {
    return Resolve(RecordNamedBy(video), video);
}

Video ResolveVideoPreferringDownload(const std::string& video) {
    Video record = RecordNamedBy(video);
    Setting::checkDatabaseVersion();
    for (const Downloading& download : Downloading::getDownloading()) {
        const bool same = record.videoId != 0 ? download.downloadVideoId == record.videoId
                                              : download.downloadVideoInfoUrl == video;
        std::error_code error;
        const std::filesystem::path playlist = Downloading::getM3u8FilePath(download.id);
        if (same && std::filesystem::exists(playlist, error)) {
            record = videoFromDownload(download);
            break;
        }
    }
    return Resolve(record, video);
}

}  // namespace vexa::cli

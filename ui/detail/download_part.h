// One pressed button of the downloads screen: the part it stands for is resolved into a local
// playlist by the resolver's play list lookup (detail, then play list, never the viewing
// history), and handed to the download manager. Each press has its own part, so presses in
// quick succession cannot take each other's video or title.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/saved_lists.h"
#include "data/portal_client.h"
#include "data/video.h"
#include "platform/services/main_queue.h"
#include "resolve/play_list_lookup.h"

namespace vexa {

class DownloadPart final {
public:
    enum class Outcome {
        kQueued,       // "添加下载成功"
        kRefused,      // the manager refused it (queued already): "添加下载失败"
        kNotPlayable,  // no play list: "该视频不能下载"
        kUnresolved,   // no identifiers, or a detail without a video: nothing is said
    };
    using Done = std::function<void(Outcome)>;

    // `done` runs once on the main thread, unless the part is destroyed first. The portal,
    // the queue and the worker (for the disk and the manager) outlive the part.
    DownloadPart(Video part, std::string thumbnail, PortalClient& portal, MainQueue& mainQueue,
                 SavedLists& worker, Done done);
    ~DownloadPart();
    DownloadPart(const DownloadPart&) = delete;
    DownloadPart& operator=(const DownloadPart&) = delete;

    void start();
    const Video& video() const { return part_; }
    // Why the manager refused it, when it said (the downloads reached the user's budget).
    const std::string& refusal() const { return refusal_; }

private:
    void found(PlayListLookup::Result result);
    void finish(Outcome outcome);

    Video part_;
    const std::string title_;
    const std::string thumbnail_;
    MainQueue& mainQueue_;
    SavedLists& worker_;
    Done done_;
    std::string refusal_;
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    PlayListLookup lookup_;  // last: its calls are given up first when the part goes
};

}  // namespace vexa

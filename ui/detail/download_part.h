// One pressed button of the downloads screen: the part it stands for is resolved into a local
// playlist as playback resolves it (detail, then play list), but never from the viewing
// history, and handed to the download manager. Each press has its own part, so presses in
// quick succession cannot take each other's video or title.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/saved_lists.h"
#include "data/async_request_delegate.h"
#include "data/request_owner.h"
#include "data/video.h"
#include "platform/services/main_queue.h"

namespace vexa {

class DownloadPart final : private AsyncRequestDelegate {
public:
    enum class Outcome {
        kQueued,       // "添加下载成功"
        kRefused,      // the manager refused it (queued already): "添加下载失败"
        kNotPlayable,  // no play list: "该视频不能下载"
        kUnresolved,   // no identifiers, or a detail without a video: nothing is said
    };
    using Done = std::function<void(Outcome)>;

    static constexpr int kSimpleInfoContext = 3;
    static constexpr int kProgramInfoContext = 4;
    static constexpr int kPlayListContext = 18;

    // `done` runs once on the main thread, unless the part is destroyed first. The queue and
    // the worker (for the disk and the manager) outlive the part.
    DownloadPart(Video part, std::string thumbnail, MainQueue& mainQueue, SavedLists& worker,
                 Done done);
    ~DownloadPart() override;

    void start();
    const Video& video() const { return part_; }
    // Why the manager refused it, when it said (the downloads reached the user's budget).
    const std::string& refusal() const { return refusal_; }

private:
    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;
    void finish(Outcome outcome);

    Video part_;
    const std::string title_;
    const std::string thumbnail_;
    MainQueue& mainQueue_;
    SavedLists& worker_;
    Done done_;
    std::string refusal_;
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    RequestOwner requests_{mainQueue_, *this};  // last: detached first when the part goes
};

}  // namespace vexa

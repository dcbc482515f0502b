/*
 * Holds the channel list screen's state and fills it. The setters and chooseFilter record a choice
 * and call load, which cancels the previous calls, resets every part and the page, and sends the
 * calls this kind of request needs. Each answer goes through answered into list_, focus_ or
 * handPicked_. showWhenComplete then emits the rows once every part it waits for is done. showMore
 * sends later pages through askPage into the same path, and endLoad ends each load by clearing
 * both loading flags and telling loadEnded.
 */
#include "app/channel_list_model.h"

#include "app/model_hooks.h"

namespace vexa {

namespace {

// The music rows in the order the music list's address takes them.
constexpr const char* kMusicRows[] = {"风格", "地区", "年代", "类别", "版本"};

}  // namespace

ChannelListModel::ChannelListModel(PortalClient& portal) : calls_(portal) {}

void ChannelListModel::setChannelType(int channelType) {
    // The comparison runs before load changes channelType_. So switching channels counts as a new
    // choice and replaces a running load, while the same channel again is dropped while a load
    // runs.
    load(channelType, channelType != channelType_);
}

void ChannelListModel::setSortType(int sortType) {
    // Taken before sortType_ changes, as in setChannelType. The new sort is stored even when load
    // then drops the call, so the next load uses it.
    const bool newChoice = sortType != sortType_;
    sortType_ = sortType;
    load(channelType_, newChoice);
}

bool ChannelListModel::chooseFilter(int row, int index) {
    const std::vector<std::string> rows = ChannelFilter::getFilterType(channelType_);
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        return false;
    }
    const std::vector<ChannelFilter> values =
        ChannelFilter::getChannelFilter(channelType_, rows[row]);
    if (index < 0 || index >= static_cast<int>(values.size())) {
        return false;
    }
    // Only music keeps one value per row, placed by the row's position in kMusicRows. A row name
    // that is not in kMusicRows changes only filter_.
    if (channelType_ == channel_type::kMusic) {
        for (size_t m = 0; m < std::size(kMusicRows); ++m) {
            if (rows[row] == kMusicRows[m]) {
                musicFilters_[m] = values[index];
            }
        }
    }
    filter_ = values[index];
    // Always a new choice, so a filter picked during a load replaces that load.
    load(channelType_, true);
    return true;
}

void ChannelListModel::refresh() {
    load(channelType_, false);
}

void ChannelListModel::load(int channelType, bool newChoice) {
    // refresh and repeated choices pass false, so they do nothing while a page-1 load runs. A
    // running showMore page does not block them; its request is cancelled just below.
    if (loading_ && !newChoice) {
        return;
    }
    calls_.cancelAll();
    // A new channel drops the filters chosen for the previous one, but keeps the sort type.
    if (channelType != channelType_) {
        channelType_ = channelType;
        info_ = channelInfo(channelType);
        filter_.reset();
        musicFilters_ = {};
    }
    rows_.clear();
    list_.clear();
    focus_.clear();
    handPicked_.clear();
    listDone_ = focusDone_ = handPickedDone_ = false;
    emptyShown_ = false;
    pageLoading_ = false;
    page_ = 1;
    loading_ = true;
    tell(loadStarted);
    // The home channel sends three calls at once. kNone has nothing to ask and ends the load at
    // once. Every other channel asks for page 1.
    switch (info_.request) {
        case ChannelRequest::kHome:
            calls_.portal().focusItems(
                calls_, [this](auto answer) { answered(&focus_, &focusDone_, std::move(answer)); });
            calls_.portal().handPicked(calls_, [this](auto answer) {
                answered(&handPicked_, &handPickedDone_, std::move(answer));
            });
            calls_.portal().recommended(
                calls_, [this](auto answer) { answered(&list_, &listDone_, std::move(answer)); });
            break;
        case ChannelRequest::kNone:
            endLoad();
            break;
        default:
            askPage(1);
            break;
    }
}

void ChannelListModel::askPage(int page) {
    const auto reply = [this](PortalAnswer<std::vector<Video>> answer) {
        answered(&list_, &listDone_, std::move(answer));
    };
    if (info_.request == ChannelRequest::kMusicList) {
        // The music list gets the combined row filters and only whether a sort is set; every
        // non-zero sort type counts the same.
        calls_.portal().musicPage(calls_, musicFilters_, sortType_ != 0, page, reply);
    } else {
        calls_.portal().channelPage(calls_, channelType_, sortType_, filter_, page, reply);
    }
}

bool ChannelListModel::showMore() {
    // A page-1 load already running makes this return false rather than queue a page.
    if (info_.request == ChannelRequest::kHome || info_.request == ChannelRequest::kNone ||
        loading_ || pageLoading_) {
        return false;
    }
    ++page_;
    pageLoading_ = true;
    listDone_ = false;
    askPage(page_);
    return true;
}

void ChannelListModel::clean() {
    // Unlike endLoad, this also forgets rows_, but it keeps the channel, sort and filters for the
    // next load.
    calls_.cancelAll();
    rows_.clear();
    loading_ = pageLoading_ = false;
    tell(loadEnded);
}

void ChannelListModel::answered(std::vector<Video>* part, bool* done,
                                PortalAnswer<std::vector<Video>> answer) {
    // A failure shows as nothing: the empty panel on a first page, "no more" on a later one.
    *part = answer.value ? std::move(*answer.value) : std::vector<Video>{};
    *done = true;
    // pageArrived gets the page before it is moved into the rows, and only when it is not empty. A
    // failed or empty page leaves the previous play list in place.
    if (part == &list_ && !list_.empty() && pageArrived) {
        pageArrived(list_);
    }
    // Reported for each part that carries keptFrom, so a home load may report it up to three
    // times.
    if (answer.keptFrom && keptFrom) {
        keptFrom(*answer.keptFrom);
    }
    showWhenComplete();
}

void ChannelListModel::showWhenComplete() {
    const bool home = info_.request == ChannelRequest::kHome;
    // On the home channel the last of the three answers to arrive does the showing; earlier ones
    // return here.
    if (!listDone_ || (home && !(focusDone_ && handPickedDone_))) {
        return;
    }
    // Only the list part decides. On the home channel, a gallery or hand-picked items that did
    // arrive are dropped with an empty list.
    if (list_.empty()) {
        // page_ is 1 only for a page-1 load. For example, after showMore moved it to 3, an empty
        // answer tells noMoreShown and leaves page_ at 3, so the next showMore asks for page 4.
        if (page_ != 1) {
            tell(noMoreShown);
        } else {
            emptyShown_ = true;
            tell(emptyShown);
        }
        endLoad();
        return;
    }
    ChannelRows added;
    added.focus = std::move(focus_);
    // A hand-picked item without a share address has nowhere to go.
    for (Video& video : handPicked_) {
        if (!video.shareUrl.empty()) {
            added.rows.push_back(std::move(video));
        }
    }
    // Hand-picked items come before the list's items. rows_ collects every batch since the load
    // began.
    added.rows.insert(added.rows.end(), list_.begin(), list_.end());
    rows_.insert(rows_.end(), added.rows.begin(), added.rows.end());
    focus_.clear();
    handPicked_.clear();
    list_.clear();
    if (rowsAdded) {
        rowsAdded(added);
    }
    endLoad();
}

void ChannelListModel::endLoad() {
    loading_ = pageLoading_ = false;
    tell(loadEnded);
}

}  // namespace vexa

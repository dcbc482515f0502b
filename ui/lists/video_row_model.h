// The rows of a video list screen as an item model: videos, live casts, a live section's title
// and its "more" control, and the home channel's focus gallery. A row's picture and its saved
// marks are asked for once the row is first drawn (a long list asks only for what the user
// sees), off the GUI thread; each answer changes its row alone. The screen's paging comes
// through canFetchMore and fetchMore.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QTimer>
#include <functional>
#include <set>
#include <vector>

#include "app/video_row_look.h"
#include "data/live_video.h"
#include "data/portal_client.h"
#include "data/video.h"

namespace vexa {

struct ScreenServices;

struct VideoRowItem {
    enum class Kind {
        kVideo,
        kLive,
        kSection,  // a live section's title
        kMore,     // a live section's "more" control
        kFocus,    // the focus gallery, a widget of its own
    };
    Kind kind = Kind::kVideo;
    Video video;      // kVideo
    LiveVideo live;   // kLive
    QString label;    // kSection, kMore: what it says
    int section = 0;  // kLive, kMore: which live section
    // kVideo: what the row shows.
    VideoRowLook look;
    bool infoButton = true;
    // What was asked for once the row was drawn, and what came.
    bool asked = false;
    QImage picture;
    bool laterMarked = false;
    bool favouriteMarked = false;
    bool saving = false;  // a save asked for by the row has not answered yet

    // What the row says, as plain text, as much of it as a screen shows of one text.
    QString title() const;
    // The line under a video's title ("" for none), and the length on its picture.
    QString facts() const;
    QString lengthOnPicture() const;
};

// A video's row, showing what `look` says, with or without its detail button.
VideoRowItem videoRowItem(const Video& video, VideoRowLook look, bool infoButton);
// Any other row: a gallery's, a live section's title or "more" (`label` the section's title).
VideoRowItem otherRowItem(VideoRowItem::Kind kind, const QString& label = {}, int section = 0);

class VideoRowModel final : public QAbstractListModel {
public:
    enum Role {
        kItemRole = Qt::UserRole + 1,  // const VideoRowItem*
    };

    explicit VideoRowModel(ScreenServices& services, QObject* parent = nullptr);
    ~VideoRowModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const VideoRowItem& item(int row) const { return items_[static_cast<size_t>(row)]; }
    void setItems(std::vector<VideoRowItem> items);
    void append(std::vector<VideoRowItem> items);
    void clear() { setItems({}); }
    // Marks the row as saved in one of the lists (or not), as the answer of its button says.
    void setMarks(int row, bool later, bool favourite);
    void setSaving(int row, bool saving);

    // The row is drawn: its picture and marks are asked for soon, once.
    void wanted(int row) const;

    // Paging: more may come while `hasMore` is set and a page is not being asked for;
    // fetchMore asks `more`, which answers whether a page is on its way.
    std::function<bool()> more;
    void setHasMore(bool hasMore);
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Asks `more` whatever `hasMore` says (a pull past the end), unless a page is asked for.
    void askMore();
    // A page asked for has come (or will not).
    void pageEnded() { fetching_ = false; }
    bool fetching() const { return fetching_; }

private:
    void askWanted();
    void askFor(int row);
    void loadPicture(int row, const std::string& url);

    ScreenServices& services_;
    std::vector<VideoRowItem> items_;  // GUI thread only, as the whole model
    int generation_ = 0;               // counts resets: an answer for an older list is dropped
    mutable std::set<int> wanted_;     // rows drawn whose asks wait for askTimer_
    mutable QTimer askTimer_;
    bool hasMore_ = false;
    bool fetching_ = false;
    PortalCaller calls_;  // last: given up first when the model goes
};

}  // namespace vexa

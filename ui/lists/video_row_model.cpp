/*
 * Holds the rows of a video list screen as a flat list model and fills each row in lazily. Drawing
 * a row calls wanted, which queues it and starts a zero-interval single-shot timer; the timer's
 * askWanted marks each queued row as asked and calls askFor, which requests the saved marks and a
 * picture, going first through the video's detail when the row has no thumbnail URL. Marks and
 * pictures come back through dataChanged on their own row and are ignored once generation_ has
 * moved on, since every setItems bumps it. Paging runs through canFetchMore, fetchMore and askMore
 * around the screen's `more` callback and the fetching_ flag, which pageEnded clears.
 */
#include "ui/lists/video_row_model.h"

#include <QPointer>

#include "app/saved_lists.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "ui/lists/row_artwork.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The size a row's picture is shown at, which the loader scales it to.
constexpr QSize kPictureSize(82, 61);

}  // namespace

// Video and live rows pass their own title through shownText; section, "more" and focus rows fall
// through to label, which is empty for a focus row built with the default label.
QString VideoRowItem::title() const {
    switch (kind) {
        case Kind::kVideo:
            return shownText(text(video.title));
        case Kind::kLive:
            return shownText(text(live.title));
        case Kind::kSection:
        case Kind::kMore:
        case Kind::kFocus:
            break;
    }
    return label;
}

// Chosen by look.subtitle alone, whatever the row's kind; kHidden and kBlank both give an empty
// string.
QString VideoRowItem::facts() const {
    switch (look.subtitle) {
        case VideoRowLook::Subtitle::kDuration:
            return durationText(video.duration);
        case VideoRowLook::Subtitle::kEpisodes:
            return shownText(vexa::text(video.videoCount));
        case VideoRowLook::Subtitle::kHidden:
        case VideoRowLook::Subtitle::kBlank:
            break;
    }
    return {};
}

QString VideoRowItem::lengthOnPicture() const {
    return look.lengthOnPicture ? durationText(video.duration) : QString();
}

VideoRowItem videoRowItem(const Video& video, VideoRowLook look, bool infoButton) {
    VideoRowItem item;
    item.video = video;
    item.look = look;
    item.infoButton = infoButton;
    return item;
}

VideoRowItem otherRowItem(VideoRowItem::Kind kind, const QString& label, int section) {
    VideoRowItem item;
    item.kind = kind;
    item.label = label;
    item.section = section;
    return item;
}

VideoRowModel::VideoRowModel(ScreenServices& services, QObject* parent)
    : QAbstractListModel(parent), services_(services), calls_(services.portal) {
    // Single-shot with a zero interval: all the rows queued while one paint runs are asked for
    // together, once control returns to the event loop.
    askTimer_.setSingleShot(true);
    askTimer_.setInterval(0);
    connect(&askTimer_, &QTimer::timeout, this, [this] { askWanted(); });
}

VideoRowModel::~VideoRowModel() = default;

int VideoRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant VideoRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const VideoRowItem& row = item(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.title();
        case kItemRole:
            // The delegate gets a pointer into items_; it holds only until the next setItems or
            // append, since either can reallocate the vector.
            return QVariant::fromValue(static_cast<const void*>(&row));
        default:
            return {};
    }
}

void VideoRowModel::setItems(std::vector<VideoRowItem> items) {
    // Bumping generation_ inside the reset makes answers still on their way for the old rows
    // compare unequal and be dropped; wanted_ is emptied so queued rows of the old list are never
    // asked for, and fetching_ is cleared so paging can start over.
    beginResetModel();
    ++generation_;
    calls_.cancelAll();
    wanted_.clear();
    items_ = std::move(items);
    fetching_ = false;
    endResetModel();
}

void VideoRowModel::append(std::vector<VideoRowItem> items) {
    // Without this early return, beginInsertRows would get last = first - 1, an invalid range.
    if (items.empty()) {
        return;
    }
    const int first = rowCount();
    // With 10 rows and 3 appended, rows 10 to 12 are announced, then filled.
    beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
    for (VideoRowItem& row : items) {
        items_.push_back(std::move(row));
    }
    endInsertRows();
}

void VideoRowModel::setMarks(int row, bool later, bool favourite) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    items_[static_cast<size_t>(row)].laterMarked = later;
    items_[static_cast<size_t>(row)].favouriteMarked = favourite;
    emit dataChanged(index(row), index(row));
}

void VideoRowModel::setSaving(int row, bool saving) {
    if (row >= 0 && row < rowCount()) {
        items_[static_cast<size_t>(row)].saving = saving;
        emit dataChanged(index(row), index(row));
    }
}

void VideoRowModel::wanted(int row) const {
    // A duplicate insert returns false for `.second`, so a row drawn twice before the timer fires
    // is queued once, and a row already asked is never queued again.
    if (row >= 0 && row < rowCount() && !item(row).asked && wanted_.insert(row).second) {
        // Not from within the paint that found the row: the answers change what is drawn.
        askTimer_.start();
    }
}

void VideoRowModel::askWanted() {
    // std::exchange empties wanted_ before the loop, so rows drawn by repaints that these asks
    // trigger go into a fresh set instead of the one being walked.
    for (int row : std::exchange(wanted_, {})) {
        // The list may have shrunk since the row was queued; `asked` is set before askFor, so
        // every row asks at most once per list.
        if (row < rowCount() && !item(row).asked) {
            items_[static_cast<size_t>(row)].asked = true;
            askFor(row);
        }
    }
}

void VideoRowModel::askFor(int row) {
    const VideoRowItem& shown = item(row);
    // Rows of any other kind stay marked as asked and never get a picture or marks.
    if (shown.kind != VideoRowItem::Kind::kVideo) {
        return;
    }
    const Video& video = shown.video;
    if (shown.look.saveButtons) {
        // Whether the video is saved already: asked off the GUI thread.
        services_.savedLists.marks(video, [self = QPointer<VideoRowModel>(this),
                                           generation = generation_, row](SavedLists::Marks marks) {
            // The QPointer covers a model destroyed before the answer; the generation check covers
            // a list replaced in the meantime.
            if (self && self->generation_ == generation) {
                self->setMarks(row, marks.watchLater, marks.favourite);
            }
        });
    }
    // A thumbnail URL is used directly; otherwise the video's detail is fetched for one; with
    // neither, nothing is loaded.
    if (!video.thumbnailUrl.empty()) {
        loadPicture(row, video.thumbnailUrl);
    } else if (!video.videoInfoUrl.empty()) {
        calls_.portal().videoDetail(
            calls_, video.isProgram() ? DetailKind::kProgramme : DetailKind::kSimple,
            video.videoInfoUrl, [this, row](PortalAnswer<VideoDetail> detail) {
                // Without it the row keeps its placeholder picture.
                if (detail.value && !detail.value->thumbnailUrl.empty()) {
                    loadPicture(row, detail.value->thumbnailUrl);
                }
            });
    }
}

void VideoRowModel::loadPicture(int row, const std::string& url) {
    // The generation is captured now, so a picture that arrives after setItems is ignored; the row
    // bound is checked again, as the list may be shorter by then.
    services_.images.load(text(url), kPictureSize, this,
                          [this, row, generation = generation_](const QImage& image) {
                              if (generation == generation_ && row < rowCount()) {
                                  items_[static_cast<size_t>(row)].picture = image;
                                  emit dataChanged(index(row), index(row));
                              }
                          });
}

void VideoRowModel::setHasMore(bool hasMore) {
    hasMore_ = hasMore;
}

bool VideoRowModel::canFetchMore(const QModelIndex& parent) const {
    // False with no rows, so an empty list never pages itself, and false while a page is still
    // being asked for.
    return !parent.isValid() && hasMore_ && !fetching_ && !items_.empty() && more != nullptr;
}

void VideoRowModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) {
        askMore();
    }
}

void VideoRowModel::askMore() {
    if (fetching_ || !more) {
        return;
    }
    fetching_ = true;
    // fetching_ is raised before `more` runs, so a canFetchMore reached from inside the call sees
    // a page in flight; the answer then replaces it, so a `more` that returns false leaves paging
    // open.
    fetching_ = more();
}

}  // namespace vexa

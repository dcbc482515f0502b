/*
 * Runs the video list: a wrapping QListView over VideoRowModel, painted by VideoRowDelegate, with
 * pull-to-refresh and pull-for-more strips, taps routed to play, save or detail actions, and the
 * accessible-part cache. A DragScroller moves the view. Its Scroll events report overshoot to
 * pulled, which arms the header or asks for more, and its return to rest ends the drag. A wheel at
 * the top builds wheelPull_ instead, and a timer decides once the wheel stops. A press tracks
 * pressedRow_ and pressedButton_; a release over the same row and button queues activate. Save
 * calls finish asynchronously and find their row again through a persistent index.
 */
#include "ui/lists/video_row_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QWheelEvent>
#include <algorithm>

#include "app/saved_lists.h"
#include "data/offline_answers.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "store/setting.h"
#include "ui/lists/list_header_view.h"
#include "ui/lists/video_row_accessible.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"
#include "ui/widgets/drag_scroller.h"

namespace vexa {
namespace {

// The tab whose badge shows the watch-later count.
constexpr int kMySpacePosition = 4;
// How long after the last wheel step the wheel counts as stopped.
constexpr int kWheelIdleMs = 220;

}  // namespace

void showVideoInfo(ScreenServices& services, const Video& video) {
    // A manual video without an info address has no detail screen. It opens its share address in
    // the browser, unless its play address is a live one or it has no share address; any other
    // video goes to showDetail when that is set.
    if (video.isManual() && video.videoInfoUrl.empty()) {
        if (!Setting::isLiveVideoUrl(video.playUrl) && !video.shareUrl.empty()) {
            openWebAddress(QString::fromStdString(video.shareUrl));
        }
        return;
    }
    if (services.showDetail) {
        services.showDetail(video);
    }
}

VideoRowList::VideoRowList(ScreenServices& services, QWidget* parent)
    : QListView(parent), services_(services) {
    // Installed before anything may ask the bridge about this list.
    installVideoRowAccessibility();
    rows_ = new VideoRowModel(services, this);
    delegate_ = new VideoRowDelegate(this);
    setModel(rows_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    // Left-to-right flow with wrapping is what turns the column-wide rows from setWidths into
    // columns.
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scroll bars stay hidden; the drag scroller, the wheel and the keys move the view.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    scroller_ = new DragScroller(*this);
    connect(&scroller_->scroller(), &QScroller::stateChanged, this, [this](QScroller::State state) {
        // Any state other than dragging or pressed ends the drag; dragEnded clears the
        // one-ask-per-pull flag and starts an armed refresh.
        if (state != QScroller::Dragging && state != QScroller::Pressed) {
            dragEnded();
        }
    });
    rows_->more = [this] { return askMore(); };
    // Cached accessible ids are keyed by row number and would name the wrong row after a reset or
    // removal, so all are deleted and rebuilt on demand.
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] { forgetAccessibleParts(); });
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, [this] { forgetAccessibleParts(); });
    wheelIdle_.setSingleShot(true);
    wheelIdle_.setInterval(kWheelIdleMs);
    connect(&wheelIdle_, &QTimer::timeout, this, [this] {
        // When the wheel stops, an armed header refreshes; otherwise, unless a strip is loading,
        // the wheel's pull collapses and the margins return to zero.
        if (header_ != nullptr && header_->state() == ListHeaderView::kArmed) {
            startRefresh();
        } else if (!isLoading()) {
            wheelPull_ = 0;
            setViewportMargins(0, 0, 0, 0);
            placeHeaderAndFooter();
        }
    });
    updateWidths();
}

VideoRowList::~VideoRowList() {
    // Deletes every interface this list registered, so the bridge keeps no ids for a list that is
    // gone.
    forgetAccessibleParts();
}

// Creates or deletes each strip as asked, then resets both to rest.
void VideoRowList::initHeaderAndFooterView(bool header, bool footer) {
    if (header && header_ == nullptr) {
        header_ = new ListHeaderView(this);
    } else if (!header && header_ != nullptr) {
        delete header_;
        header_ = nullptr;
    }
    if (footer && footer_ == nullptr) {
        footer_ = new ListHeaderView(this);
    } else if (!footer && footer_ != nullptr) {
        delete footer_;
        footer_ = nullptr;
    }
    relayoutHeaderAndFooterView();
}

void VideoRowList::relayoutHeaderAndFooterView() {
    if (header_ != nullptr) {
        // The header goes to its at-rest view and the footer to its armed state with its at-rest
        // words. The model is told the page ended, and any pull and margin are cleared.
        header_->setView(ListHeaderView::kAtRest, kRefreshAtRest);
    }
    if (footer_ != nullptr) {
        footer_->setView(ListHeaderView::kArmed, kMoreAtRest);
    }
    rows_->pageEnded();
    wheelPull_ = 0;
    setViewportMargins(0, 0, 0, 0);
    placeHeaderAndFooter();
}

bool VideoRowList::isLoading() const {
    // A spinning strip at either end counts as loading.
    return (header_ != nullptr && header_->state() == ListHeaderView::kLoading) ||
           (footer_ != nullptr && footer_->state() == ListHeaderView::kLoading);
}

void VideoRowList::setFocusWidget(int row, QWidget* widget, int height) {
    // The height is set before the widget, and a relayout is scheduled so the gallery row takes
    // it.
    delegate_->setFocusHeight(height);
    setIndexWidget(rows_->index(row), widget);
    scheduleDelayedItemsLayout();
}

int VideoRowList::contentOffset() const {
    return verticalScrollBar()->value();
}

void VideoRowList::setContentOffset(int y) {
    verticalScrollBar()->setValue(y);
}

int VideoRowList::contentHeight() const {
    return contentsSize().height();
}

void VideoRowList::placeHeaderAndFooter() {
    // Each shows in the room a pull, the wheel or its own spinning margin leaves.
    if (header_ != nullptr) {
        // Example: not loading, a drag overshoot of -30 and no wheel pull give max(30, min(0,
        // kHeight)) = 30, so the header's top is at 30 - kHeight and its bottom 30 px show.
        const int shown =
            header_->state() == ListHeaderView::kLoading
                ? ListHeaderView::kHeight
                : std::max(-overshoot_, std::min(wheelPull_, ListHeaderView::kHeight));
        header_->setGeometry(0, shown - ListHeaderView::kHeight, width(), ListHeaderView::kHeight);
        header_->setVisible(shown > 0);
    }
    if (footer_ != nullptr) {
        // The footer's top sits `shown` px above the bottom; a positive overshoot past the end
        // pulls it into view.
        const int shown =
            footer_->state() == ListHeaderView::kLoading ? ListHeaderView::kHeight : overshoot_;
        footer_->setGeometry(0, height() - shown, width(), ListHeaderView::kHeight);
        footer_->setVisible(shown > 0);
    }
}

bool VideoRowList::event(QEvent* event) {
    // The base handles the event first; Scroll events carry the scroller's overshoot, negative
    // past the top.
    const bool handled = QListView::event(event);
    if (event->type() == QEvent::Scroll) {
        pulled(static_cast<int>(static_cast<QScrollEvent*>(event)->overshootDistance().y()));
    }
    return handled;
}

void VideoRowList::pulled(int overshoot) {
    overshoot_ = overshoot;
    // Arming follows the finger only while dragging: pulling past the header's height arms it and
    // easing back within it disarms it. The release then decides in dragEnded.
    if (header_ != nullptr && header_->state() != ListHeaderView::kLoading &&
        scroller_->scroller().state() == QScroller::Dragging) {
        if (-overshoot > ListHeaderView::kHeight && header_->state() == ListHeaderView::kAtRest) {
            header_->setView(ListHeaderView::kArmed, kRefreshArmed);
        } else if (-overshoot <= ListHeaderView::kHeight &&
                   header_->state() == ListHeaderView::kArmed) {
            header_->setView(ListHeaderView::kAtRest, kRefreshAtRest);
        }
    }
    // Against the resistance a finger that pulled the footer's height past the end moved
    // the rows half of it.
    // One pull asks once: a page that lands while the rows still bounce asks for none.
    if (overshoot > ListHeaderView::kHeight / 2 && !pulledMore_ &&
        scroller_->scroller().state() == QScroller::Dragging) {
        pulledMore_ = true;
        pullMore();
    }
    placeHeaderAndFooter();
}

void VideoRowList::dragEnded() {
    // Lets the next pull ask for more again.
    pulledMore_ = false;
    if (header_ != nullptr && header_->state() == ListHeaderView::kArmed) {
        startRefresh();
    }
}

void VideoRowList::startRefresh() {
    header_->setView(ListHeaderView::kLoading, kRefreshing);
    // The header stays in view, spinning, until the screen has its new rows.
    scroller_->scroller().stop();
    overshoot_ = 0;
    wheelPull_ = 0;
    // A top margin as tall as the header keeps it visible above the rows while it spins.
    setViewportMargins(0, ListHeaderView::kHeight, 0, 0);
    placeHeaderAndFooter();
    QTimer::singleShot(kPullDelayMs, this, [this] {
        // The user asks for the portal again, whatever the reachability watch said last:
        // answers kept for the offline state are given only once it is not reached again.
        setNetworkKnownDown(false);
        // The refresh callback is optional.
        if (refresh) {
            refresh();
        }
    });
}

void VideoRowList::pullMore() {
    // Does nothing without a footer, while either strip loads, while the model is already fetching
    // or when the list is empty, so only one page is asked for at a time.
    if (footer_ == nullptr || isLoading() || rows_->fetching() || rows_->rowCount() == 0) {
        return;
    }
    footer_->setView(ListHeaderView::kLoading, kLoadingMore);
    placeHeaderAndFooter();
    QTimer::singleShot(kPullDelayMs, this, [this] { rows_->askMore(); });
}

bool VideoRowList::askMore() {
    // Reached from the model through rows_->more. Without a footer or showMore there is nothing to
    // ask, so it returns false. Otherwise the footer spins in a bottom margin; if showMore
    // declines, both strips reset at once and false is returned.
    if (footer_ == nullptr || !showMore) {
        return false;
    }
    footer_->setView(ListHeaderView::kLoading, kLoadingMore);
    setViewportMargins(0, 0, 0, ListHeaderView::kHeight);
    placeHeaderAndFooter();
    if (!showMore()) {
        relayoutHeaderAndFooterView();
        return false;
    }
    return true;
}

bool VideoRowList::viewportEvent(QEvent* event) {
    // Leaving the viewport with no button held drops the pressed look; with a button still held,
    // the pointer may come back and release on the row.
    if (event->type() == QEvent::Leave && pressedRow_ >= 0 &&
        QApplication::mouseButtons() == Qt::NoButton) {
        pressedRow_ = -1;
        delegate_->setPressedRow(-1);
        viewport()->update();
    }
    return QListView::viewportEvent(event);
}

void VideoRowList::mousePressEvent(QMouseEvent* event) {
    // The base press runs first, so the current index follows the press.
    QListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedRow_ = index.isValid() ? index.row() : -1;
    pressedButton_ = index.isValid() ? buttonAt(rows_->item(pressedRow_), visualRect(index),
                                                event->position().toPoint())
                                     : RowButton::kNone;
    // A press on a button leaves the row background unpressed.
    if (pressedButton_ == RowButton::kNone) {
        delegate_->setPressedRow(pressedRow_);
        viewport()->update();
    }
}

void VideoRowList::mouseMoveEvent(QMouseEvent* event) {
    // The scroller follows the drag; the view itself does not select or drag rows.
    if (scroller_->dragged() && pressedRow_ >= 0) {
        pressedRow_ = -1;
        delegate_->setPressedRow(-1);
        viewport()->update();
    }
    // The event is accepted without the base handler, so the view does not select or drag rows.
    event->accept();
}

void VideoRowList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(pressedRow_, -1);
    delegate_->setPressedRow(-1);
    viewport()->update();
    // The base release is not called, so the view's state is reset here.
    setState(QAbstractItemView::NoState);
    // A tap needs the left button, no drag, and a press that began on a row.
    if (event->button() != Qt::LeftButton || scroller_->dragged() || pressed < 0) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || index.row() != pressed) {
        return;
    }
    const RowButton button =
        buttonAt(rows_->item(pressed), visualRect(index), event->position().toPoint());
    // Pressing a button and releasing on the row body, or the other way round, does nothing.
    if (button != pressedButton_) {
        return;
    }
    // After the press has been handled, as a tap recogniser's action would run.
    QTimer::singleShot(0, this, [this, at = QPersistentModelIndex(index), button] {
        // The persistent index follows the row if rows move before the queued call, and is invalid
        // if the row was removed.
        if (at.isValid()) {
            activate(at.row(), button);
        }
    });
}

void VideoRowList::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Touchpads give pixel deltas. A mouse notch's angle delta of 120 is halved, so a notch counts
    // as 60 px.
    const int delta =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 2;
    if (delta > 0 && bar->value() == bar->minimum() && header_ != nullptr && !isLoading()) {
        // The wheel pulls past the top at a third of its travel, so that rolling up to the
        // top does not refresh by accident.
        wheelPull_ += delta / 3;
        if (wheelPull_ > ListHeaderView::kHeight) {
            header_->setView(ListHeaderView::kArmed, kRefreshArmed);
        }
        // The top margin grows with the pull but never beyond the header's height.
        setViewportMargins(0, std::min(wheelPull_, ListHeaderView::kHeight), 0, 0);
        placeHeaderAndFooter();
        // Every wheel step restarts the idle timer, so the decision waits for the last one.
        wheelIdle_.start();
        event->accept();
        return;
    }
    if (delta < 0 && bar->value() == bar->maximum()) {
        // Rolling down at the bottom asks for more, then scrolls as usual.
        pullMore();
    }
    QListView::wheelEvent(event);
}

void VideoRowList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Space:
            if (currentIndex().isValid()) {
                // Enter, Return and Space act as a tap on the current row, with activate's default
                // button.
                activate(currentIndex().row());
            }
            return;
        case Qt::Key_F5:
            // F5 refreshes as a pull would, if there is a header and nothing is loading.
            if (header_ != nullptr && !isLoading()) {
                startRefresh();
            }
            return;
        default:
            QListView::keyPressEvent(event);
    }
}

void VideoRowList::resizeEvent(QResizeEvent* event) {
    // Widths are updated before the base resize, so the relayout uses the new column width; the
    // strips then follow the new size.
    updateWidths();
    QListView::resizeEvent(event);
    placeHeaderAndFooter();
}

void VideoRowList::updateWidths() {
    const int full = std::max(1, viewport()->width());
    // A list at least kWideWidth wide gets width / kColumnWidth columns, and never fewer than two;
    // a narrower one gets a single column.
    columns_ = width() >= kWideWidth ? std::max(2, width() / kColumnWidth) : 1;
    // A line of the list wraps once its rows reach its last point, so the columns leave it.
    delegate_->setWidths((full - 1) / columns_, full);
    scheduleDelayedItemsLayout();
}

void VideoRowList::activate(int row, RowButton button) {
    // Rows out of range are ignored; an accessible action or a queued tap may arrive after the
    // model changed.
    if (row < 0 || row >= rows_->rowCount()) {
        return;
    }
    const VideoRowItem& item = rows_->item(row);
    // Any row that is not a video goes to `opened` with its row number, whatever the button.
    if (item.kind != VideoRowItem::Kind::kVideo) {
        if (opened) {
            opened(row);
        }
        return;
    }
    switch (button) {
        case RowButton::kNone:
            if (services_.play) {
                services_.play(item.video);
            }
            break;
        case RowButton::kWatchLater:
            watchLater(row);
            break;
        case RowButton::kFavourite:
            favourite(row);
            break;
        case RowButton::kInfo:
            showVideoInfo(services_, item.video);
            break;
    }
}

void VideoRowList::watchLater(int row) {
    const VideoRowItem& item = rows_->item(row);
    if (item.saving) {
        return;
    }
    // The QPointer lets the callbacks tell whether the list still exists when they run.
    QPointer<VideoRowList> self(this);
    // An item already marked is not unmarked: the tap plays it and refreshes the badge with the
    // list's count.
    if (item.laterMarked) {
        if (services_.play) {
            services_.play(item.video);
        }
        services_.savedLists.count(kWatchLater, [self](int count) {
            if (self) {
                self->setWatchLaterBadge(count);
            }
        });
        return;
    }
    // While saving, both buttons draw and report disabled and further taps return early.
    rows_->setSaving(row, true);
    PhoneWindow* window = services_.window;
    services_.savedLists.add(
        item.video, kWatchLater,
        [self, window, at = QPersistentModelIndex(rows_->index(row))](int count) {
            // The toast uses the window captured beforehand, so it shows even if the list is gone.
            showToast(window, "添加成功", ToastPlace::kBottom);
            if (self && at.isValid()) {
                // The item is read again at the persistent row, as rows may have moved; its
                // favourite mark is kept.
                const VideoRowItem& saved = self->rows_->item(at.row());
                self->rows_->setSaving(at.row(), false);
                self->rows_->setMarks(at.row(), true, saved.favouriteMarked);
                self->setWatchLaterBadge(count);
            }
        });
}

void VideoRowList::favourite(int row) {
    const VideoRowItem& item = rows_->item(row);
    if (item.saving) {
        return;
    }
    // The mark is captured before the call, so the callback knows whether it removed or added.
    const bool marked = item.favouriteMarked;
    rows_->setSaving(row, true);
    PhoneWindow* window = services_.window;
    auto done = [self = QPointer<VideoRowList>(this), window, marked,
                 at = QPersistentModelIndex(rows_->index(row))](int) {
        showToast(window, marked ? "取消收藏" : "收藏成功", ToastPlace::kBottom);
        if (self && at.isValid()) {
            const VideoRowItem& saved = self->rows_->item(at.row());
            self->rows_->setSaving(at.row(), false);
            // The favourite mark flips and the watch-later mark is kept.
            self->rows_->setMarks(at.row(), saved.laterMarked, !marked);
        }
    };
    if (marked) {
        services_.savedLists.remove(item.video, kFavourites, std::move(done));
    } else {
        services_.savedLists.add(item.video, kFavourites, std::move(done));
    }
}

void VideoRowList::setWatchLaterBadge(int count) {
    // A count of zero or less leaves the badge unchanged.
    if (count > 0 && services_.window != nullptr) {
        services_.window->setTabBadge(kMySpacePosition, QString::number(count));
    }
}

QAccessible::Id VideoRowList::accessiblePart(int row, int part,
                                             const std::function<QAccessibleInterface*()>& make) {
    // Each (row, part) is registered once and its id reused afterwards; `make` runs only on a
    // miss. Qt owns a registered interface until deleteAccessibleInterface is called.
    const auto found = accessibleParts_.find({row, part});
    if (found != accessibleParts_.end()) {
        return found->second;
    }
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(make());
    accessibleParts_.emplace(std::pair(row, part), id);
    return id;
}

void VideoRowList::forgetAccessibleParts() {
    // The map is emptied before the deletions, so anything called during them finds an empty
    // cache.
    for (const auto& [key, id] : std::exchange(accessibleParts_, {})) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

}  // namespace vexa

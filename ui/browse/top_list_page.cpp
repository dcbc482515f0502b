/*
 * Shows one ranking as a numbered text list, fetched through WebApi with this page as the request
 * delegate and requests_ as the owner. setChannelType clears the page, shows a waiting view and
 * sends one request. The answer arrives in requestComplete or requestError, which hide the waiting
 * view and then either fill the rows or show the empty note. clean cancels requests_ first, then
 * empties the list and hides both the note and the waiting view.
 */
#include "ui/browse/top_list_page.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "data/web_api.h"
#include "ui/shell/waiting_indicator.h"

namespace vexa {
namespace {

constexpr int kTopCount = 20;
constexpr int kTopListContext = 2;
// The top lists' own channel type stands for the whole-site ranking.
constexpr int kTopListsChannel = 10;
constexpr int kWholeSiteCategory = 14;

}  // namespace

TopListPage::TopListPage(MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent), requests_(mainQueue, *this) {
    setWindowTitle("排行榜");
    setAccessibleName("排行榜");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setAccessibleName("排行列表");
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setStyleSheet(
        "QListWidget { border: none; font-size: 14px; }"
        "QListWidget::item { padding: 10px 8px; border-bottom: 1px solid #e4e4e4; }");
    layout->addWidget(list_);
    auto* note = new QLabel("暂无数据", this);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet("QLabel { color: #909090; }");
    // Hidden until an answer is empty or fails; it shares the vertical layout with the list.
    note->hide();
    emptyNote_ = note;
    layout->addWidget(note);
}

void TopListPage::setChannelType(int channelType, int topType) {
    // The previous request is cancelled and the rows emptied before the waiting view appears.
    clean();
    // The waiting view sits at the horizontal centre, a third of the way down; resizeEvent keeps
    // it there.
    createWaitingView(this, QPoint(width() / 2, height() / 3));
    showWaitingView(this, true);
    // Example: channel 10 asks for category 14; any other channel type is passed on unchanged as
    // the category.
    const int category = channelType == kTopListsChannel ? kWholeSiteCategory : channelType;
    // kTopListContext comes back as the context argument of the delegate methods, which ignore it
    // here.
    WebApi::getTopVideoList(category, topType, kTopCount, &requests_, kTopListContext);
}

void TopListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    moveWaitingView(this, QPoint(width() / 2, height() / 3));
}

void TopListPage::clean() {
    requests_.cancelAll();
    list_->clear();
    emptyNote_->hide();
    showWaitingView(this, false);
}

void TopListPage::requestComplete(const RequestResult& result, int) {
    showWaitingView(this, false);
    // Any result that does not hold a vector of videos is handled like an empty answer.
    const auto* videos = std::get_if<std::vector<Video>>(&result);
    list_->clear();
    if (videos == nullptr || videos->empty()) {
        emptyNote_->show();
        return;
    }
    // Ranks start at 1 and follow the answer's order, giving rows such as "1. title".
    int rank = 1;
    for (const Video& video : *videos) {
        auto* item = new QListWidgetItem(
            QString("%1. %2").arg(rank++).arg(QString::fromStdString(video.title)), list_);
        item->setToolTip(QString::fromStdString(video.description));
    }
    if (rowsShown) {
        // After the paint that shows them.
        const std::vector<Video> rows = *videos;
        // The zero-delay single shot runs on a later turn of the event loop, and Qt drops it if
        // this page is destroyed first.
        QTimer::singleShot(0, this, [this, rows] { rowsShown(rows); });
    }
}

void TopListPage::requestError(const std::string&, int) {
    // The list stays as setChannelType left it and only the empty note is shown.
    showWaitingView(this, false);
    emptyNote_->show();
}

}  // namespace vexa

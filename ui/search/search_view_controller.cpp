/*
 * A search field over a scrolling flow of keyword buttons from SearchKeywordsModel. The event
 * filter shows the cancel button while the field has focus and hides it after, and each such
 * change calls resizeEvent with null to lay the bar out again. Enter on the field, or a press on a
 * keyword, makes a new SearchResultViewController, pushes it on the window and searches at once.
 * showKeywords rebuilds the buttons each time the model reports keywords, and layoutKeywords flows
 * them across the scroll area's viewport.
 */
#include "ui/search/search_view_controller.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "platform/qt/outside_input.h"
#include "ui/lists/label_style.h"
#include "ui/search/search_result_view_controller.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

// kBarHeight is the strip holding the field; kLineHeight is the pitch between lines of keywords.
constexpr int kBarHeight = 44;
constexpr int kLineHeight = 34;

}  // namespace

SearchViewController::SearchViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    setWindowTitle("搜索视频");
    fillBackground(this, QColor(0xf4, 0xf5, 0xf7));

    searchBar_ = new QLineEdit(this);
    searchBar_->setAccessibleName("搜索");
    searchBar_->setPlaceholderText("搜索视频、节目");
    searchBar_->setClearButtonEnabled(true);
    searchBar_->setStyleSheet(
        "QLineEdit { border: 1px solid #c8ccd2; border-radius: 15px; padding: 0 12px;"
        " background: white; font-size: 14px; }");
    searchBar_->installEventFilter(this);
    connect(searchBar_, &QLineEdit::returnPressed, this,
            [this] { searchBarSearchButtonClicked(); });
    cancelButton_ = new QPushButton("取消", this);
    cancelButton_->setAccessibleName("取消");
    cancelButton_->setFlat(true);
    cancelButton_->hide();
    // Cancel keeps the text and only drops focus; the bar is laid out again with the button
    // hidden.
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        searchBar_->clearFocus();
        cancelButton_->hide();
        resizeEvent(nullptr);
    });

    keywordScroll_ = new QScrollArea(this);
    keywordScroll_->setFrameShape(QFrame::NoFrame);
    keywordScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keywordScroll_->setAccessibleName("热门搜索");
    keywordView_ = new QWidget;
    keywordView_->setAutoFillBackground(false);
    keywordScroll_->setWidget(keywordView_);
    keywordScroll_->viewport()->setAutoFillBackground(false);

    // The list passed in is ignored: showKeywords reads model_.keywords(). The call below shows
    // whatever the model already has.
    model_.keywordsShown = [this](const std::vector<std::string>&) { showKeywords(); };
    showKeywords();
}

// Escape on a field with text clears it and is used up; on an empty field it passes on.
bool SearchViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchBar_) {
        if (event->type() == QEvent::FocusIn) {
            cancelButton_->show();
            resizeEvent(nullptr);
        } else if (event->type() == QEvent::FocusOut) {
            cancelButton_->hide();
            resizeEvent(nullptr);
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                   !searchBar_->text().isEmpty()) {
            searchBar_->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Each showing empties the field, so coming back from results shows a blank search.
void SearchViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!searchBar_->text().isEmpty()) {
        searchBar_->clear();
    }
}

// A null event comes from this class itself, to lay out without a real resize; only a real one
// goes to the base class. At width 360 the field is 340 wide, or 284 with cancel shown, and cancel
// sits at x 300.
void SearchViewController::resizeEvent(QResizeEvent* event) {
    if (event != nullptr) {
        QWidget::resizeEvent(event);
    }
    const int cancel = cancelButton_->isHidden() ? 0 : 56;
    searchBar_->setGeometry(10, 7, width() - 20 - cancel, 30);
    cancelButton_->setGeometry(width() - 60, 7, 52, 30);
    keywordScroll_->setGeometry(10, kBarHeight + 6, width() - 20, height() - kBarHeight - 6);
    layoutKeywords();
}

void SearchViewController::showKeywords() {
    // Old buttons are deleted first, and their click connections go with them.
    for (QPushButton* button : buttons_) {
        delete button;
    }
    buttons_.clear();
    for (const std::string& keyword : model_.keywords()) {
        auto* button = new QPushButton(shownText(QString::fromStdString(keyword)), keywordView_);
        button->setAccessibleName(QString::fromStdString(keyword));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            "QPushButton { font-family: Arial; font-size: 18px; color: #6a6a6a; border: none;"
            " background: transparent; padding: 6px; }"
            "QPushButton:hover { color: #2f7be0; }"
            "QPushButton:pressed { color: white; background: #2f7be0; border-radius: 4px; }");
        button->adjustSize();
        // The click searches the button's shown text, made by shownText, not the raw keyword kept
        // as its accessible name.
        connect(button, &QPushButton::clicked, this,
                [this, text = button->text()] { openResults(text, kKeywordKind); });
        button->show();
        buttons_.push_back(button);
    }
    layoutKeywords();
}

// Wraps when a button's right edge passes the viewport: width 300, a 120-wide button at 0 ends at
// 119 and the next starts at 130; a 180-wide one there ends at 309, so it moves to 0 at y 34.
// keywordView_ ends at the last button's bottom, so it is 0 high with no keywords.
void SearchViewController::layoutKeywords() {
    // Left to right, a new line when a word would pass the edge.
    const int width = keywordScroll_->viewport()->width();
    int x = 0;
    int y = 0;
    int bottom = 0;
    for (QPushButton* button : buttons_) {
        QRect place(x, y, button->width(), button->height());
        if (place.right() > width && x > 0) {
            y += kLineHeight;
            place.moveTo(0, y);
        }
        button->setGeometry(place);
        x = place.right() + 1 + 10;
        bottom = place.bottom() + 1;
    }
    keywordView_->resize(width, bottom);
}

// Focus is dropped and cancel hidden even when the text is blank.
void SearchViewController::searchBarSearchButtonClicked() {
    const QString text = searchBar_->text().trimmed();
    searchBar_->clearFocus();
    cancelButton_->hide();
    if (!text.isEmpty()) {
        // A typed query searches kind 0; a keyword from the cloud uses kKeywordKind.
        openResults(text, 0);
    }
}

// Pushed under the plain "搜索结果" title; search then runs loadStarted, which puts the keyword in the
// title and tells the window.
void SearchViewController::openResults(const QString& keyword, int filterType) {
    auto* results = new SearchResultViewController(services_);
    results->setKeyword(keyword.toStdString(), filterType, 0);
    services_.window->pushScreen(results, results->windowTitle());
    results->search();
}

}  // namespace vexa

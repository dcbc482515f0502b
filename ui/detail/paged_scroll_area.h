// The detail screen's one scroller: a scroll area moved by a finger or a left-button drag
// (QScroller, with overshoot), the wheel and the keys. Its page may end in a footer that
// asks for more when the page is pulled up past its end, as the lists do.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <functional>

class QMouseEvent;
class QWindow;

namespace vexa {

class ListHeaderView;

class PagedScrollArea final : public QScrollArea {
public:
    static constexpr int kPullDelayMs = 500;

    explicit PagedScrollArea(QWidget* parent = nullptr);

    // Not owned; the last widget of the page, shown while there is more to ask for.
    void setFooter(ListHeaderView* footer);
    // The footer shows, at rest ("上拉显示更多") or not at all.
    void setFooterShown(bool shown);
    // The page that was asked for has come: the footer is back at rest.
    void footerAtRest();
    bool isLoading() const;
    // Called half a second after a pull (or the wheel) past the end asked for more.
    std::function<void()> showMore;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Hands the scroller a left-button press on the page and what follows it.
    void follow(const QMouseEvent& mouse);
    // The page was pulled (or rolled) past its end by `beyond` points.
    void pulledPastEnd(int beyond);

    ListHeaderView* footer_ = nullptr;
    QPointer<QWindow> window_;   // whose mouse events the scroller follows while shown
    bool following_ = false;     // a left-button press on the page is held
    QPointer<QWidget> pressed_;  // the widget under that press
    QElapsedTimer clock_;        // since that press, for the scroller's speeds
};

}  // namespace vexa

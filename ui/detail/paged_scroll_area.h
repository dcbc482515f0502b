// The detail screen's one scroller: a scroll area moved by a finger or a left-button drag
// (QScroller, with overshoot), the wheel and the keys. Its page may end in a footer that
// asks for more when the page is pulled up past its end, as the lists do.
#pragma once

#include <QScrollArea>
#include <functional>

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
    void wheelEvent(QWheelEvent* event) override;

private:
    // The page was pulled (or rolled) past its end by `beyond` points.
    void pulledPastEnd(int beyond);

    ListHeaderView* footer_ = nullptr;
};

}  // namespace vexa

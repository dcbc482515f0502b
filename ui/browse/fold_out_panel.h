// A panel that folds out below a screen's bar (a channel's catalogue, the ranking
// categories, the search kinds), with a transparent backdrop behind it that closes it when
// touched. It unfolds and folds in half a second; the screen lays its list out below
// whatever height the panel has at the moment.
#pragma once

#include <QPointer>
#include <QRect>
#include <functional>

class QVariantAnimation;
class QWidget;

namespace vexa {

class ClearView;

class FoldOutPanel {
public:
    // `relayout` runs on each step of the motion; `settled` once it ends.
    FoldOutPanel(QWidget* screen, std::function<void()> relayout, std::function<void()> settled);

    // The panel's content goes in here; its width follows the screen.
    QWidget* panel() const { return panel_; }
    void setOpenHeight(int height) { openHeight_ = height; }
    int openHeight() const { return openHeight_; }
    // The height the panel has now (0 closed, the open height when open).
    int height() const;
    bool isOpen() const { return open_; }

    // Nothing happens when the panel is already in the asked state.
    void hide(bool hide, bool animated);
    void toggle() { hide(open_, true); }
    // The area below the bar, which the backdrop covers while the panel is open.
    void setArea(const QRect& area);

private:
    void apply(int height);

    QWidget* screen_;
    ClearView* backdrop_;
    QWidget* panel_;
    std::function<void()> relayout_;
    std::function<void()> settled_;
    QPointer<QVariantAnimation> motion_;
    int openHeight_ = 0;
    bool open_ = false;
    QRect area_;
};

}  // namespace vexa

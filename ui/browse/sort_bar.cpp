/*
 * Builds a bar from a tool button and a row of exclusive choice buttons, one per segment title
 * with ids 0 to n-1, and places them by hand in resizeEvent instead of through a layout. Clicks
 * reach callers only through the toggled and segmentChosen callbacks, and each is checked for
 * being set before it is called. setSegment moves the choice without calling segmentChosen. The
 * segments' x position depends on whether the toggle is visible, so changing that visibility
 * re-runs the placement.
 */
#include "ui/browse/sort_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "ui/widgets/choice_button.h"

namespace vexa {

SortBar::SortBar(const QString& toggleTitle, const QStringList& segments,
                 const QString& segmentPrefix, int segmentsWidth, QWidget* parent)
    : QWidget(parent), segmentsWidth_(segmentsWidth) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("background: #3a3f47;");
    toggle_ = new QToolButton(this);
    toggle_->setIcon(QIcon(":/images/catalog_button"));
    toggle_->setIconSize(QSize(24, 24));
    toggle_->setText(toggleTitle);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setAccessibleName(toggleTitle);
    toggle_->setStyleSheet(
        "QToolButton { color: white; border: none; background: transparent; font-size: 13px; }");
    // The callback is read at click time, so it can be assigned after construction; while it is
    // unset a click does nothing.
    connect(toggle_, &QToolButton::clicked, this, [this] {
        if (toggled) {
            toggled();
        }
    });
    segments_ = new QWidget(this);
    auto* layout = new QHBoxLayout(segments_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < segments.size(); ++i) {
        auto* segment = new ChoiceButton(segments[i], segments_);
        segment->setAccessibleName(segmentPrefix + segments[i]);
        segment->setStyleSheet(
            "QPushButton { color: #d0d4da; background: #4a505a; border: 1px solid #5b626d;"
            " font-size: 12px; padding: 0 4px; }"
            "QPushButton[chosen=\"true\"] { color: white; background: #2f7be0;"
            " border-color: #2f7be0; }");
        // The id is the segment's index, so idClicked, setSegment and segment() all use indices
        // into segments.
        group_->addButton(segment, i);
        layout->addWidget(segment);
    }
    // The first segment is marked before the click handler is connected, so segmentChosen is not
    // called for it.
    choose(*group_, 0);
    connect(group_, &QButtonGroup::idClicked, this, [this](int segment) {
        // The mark moves before the callback runs, so a callback that reads segment() sees the new
        // choice.
        choose(*group_, segment);
        if (segmentChosen) {
            segmentChosen(segment);
        }
    });
}

void SortBar::setToggleVisible(bool visible) {
    toggle_->setVisible(visible);
    // Passing nullptr re-places the segments at once, because their x depends on the toggle;
    // resizeEvent then skips the base handler.
    resizeEvent(nullptr);
}

bool SortBar::toggleVisible() const {
    // isHidden rather than isVisible, so the answer does not depend on whether the bar itself is
    // shown yet.
    return !toggle_->isHidden();
}

void SortBar::setSegment(int segment) {
    // An index with no button is ignored and the current choice stays.
    if (group_->button(segment) != nullptr) {
        choose(*group_, segment);
    }
}

int SortBar::segment() const {
    return chosenId(*group_);
}

void SortBar::resizeEvent(QResizeEvent* event) {
    if (event != nullptr) {
        QWidget::resizeEvent(event);
    }
    toggle_->setGeometry(6, 5, 72, 30);
    // Centred when the bar has no toggle, at the right end beside it.
    const int x = toggleVisible() ? width() - segmentsWidth_ - 8 : (width() - segmentsWidth_) / 2;
    segments_->setGeometry(x, 5, segmentsWidth_, 30);
}

}  // namespace vexa

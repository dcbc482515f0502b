/*
 * Builds a section's title bar: a title label stretched to the left and a flat "更多" button on the
 * right, whose click calls moreButtonClicked if one is set. sectionTitle maps section numbers 1 to
 * 4 to their titles; the other screens also use these titles for window and accessible names.
 */
#include "ui/myspace/my_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/lists/label_style.h"
#include "ui/lists/view_tag.h"

namespace vexa {

QString MyView::sectionTitle(int section) {
    switch (section) {
        case 1:
            return "我的下载";
        case 2:
            return "我的收藏";
        case 3:
            return "我的上传";
        case 4:
            return "以后观看";
        default:
            // Any other section number gets an empty title.
            return {};
    }
}

MyView::MyView(int section, QWidget* parent) : QWidget(parent) {
    // The section number becomes the bar's view tag.
    setViewTag(this, section);
    fillBackground(this, QColor(0x3a, 0x3f, 0x47));
    setFixedHeight(kHeight);
    myViewTitle_ = new QLabel(sectionTitle(section), this);
    myViewTitle_->setAccessibleDescription("section title");
    styleLabel(myViewTitle_, 14, Qt::white);
    moreBtn_ = new QPushButton("更多", this);
    moreBtn_->setAccessibleName("更多" + sectionTitle(section));
    moreBtn_->setFlat(true);
    moreBtn_->setCursor(Qt::PointingHandCursor);
    moreBtn_->setStyleSheet("QPushButton { color: #8fc1ff; font-size: 13px; border: none; }");
    moreBtn_->setFixedWidth(56);
    connect(moreBtn_, &QPushButton::clicked, this, [this] {
        // A click does nothing until a handler is set, as showListView does for each bar.
        if (moreButtonClicked) {
            moreButtonClicked();
        }
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 8, 2);
    row->addWidget(myViewTitle_, 1);
    row->addWidget(moreBtn_);
}

}  // namespace vexa

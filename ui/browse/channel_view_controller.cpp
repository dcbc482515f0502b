/*
 * Builds the channel tab as a vertical scroll area over a grid of ChannelButtonView tiles, one per
 * entry of pickerChannels(). Each tile's callback forwards its channel type to
 * services.showChannelType. The grid is placed by hand in resizeEvent: four equal columns of fixed
 * height. The container's minimum height grows with the number of rows so the scroll area can
 * reach the last one. Each time the tab is shown, every highlight is cleared.
 */
#include "ui/browse/channel_view_controller.h"

#include <QScrollArea>

#include "app/channel_table.h"
#include "ui/browse/channel_button_view.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

constexpr int kColumns = 4;
constexpr int kButtonHeight = 86;

}  // namespace

ChannelViewController::ChannelViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle("频道");
    setAccessibleName("所有频道");
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    channelView_ = new QWidget;
    channelView_->setStyleSheet("background: #f4f5f7;");
    for (const PickerChannel& channel : pickerChannels()) {
        auto* button = new ChannelButtonView(channel.channelType,
                                             QString::fromStdString(channel.name), channelView_);
        // The services are captured by reference, so they must outlive the buttons;
        // showChannelType is checked at click time, so it may be set after construction.
        button->clicked = [&services](int channelType) {
            if (services.showChannelType) {
                services.showChannelType(channelType);
            }
        };
        buttons_.push_back(button);
    }
    scroll->setWidget(channelView_);
    // resizeEvent finds the scroll area again by this name, as it is not kept in a member.
    scroll->setObjectName("channelScroll");
}

void ChannelViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    for (ChannelButtonView* button : buttons_) {
        button->setHighlighted(false);
    }
}

void ChannelViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    auto* scroll = findChild<QScrollArea*>("channelScroll");
    scroll->setGeometry(rect());
    // A width of 400 gives cells (400 − 16) / 4 = 96 px wide, leaving 8 px on each side.
    const int cell = (width() - 16) / kColumns;
    // Rounds up: 10 buttons make 3 rows and a minimum height of 3 × 86 + 16 = 274.
    const int rows = (static_cast<int>(buttons_.size()) + kColumns - 1) / kColumns;
    channelView_->setMinimumHeight(rows * kButtonHeight + 16);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int column = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        // Button 5 lands in column 1, row 1, at (104, 94) for 96 px cells.
        buttons_[i]->setGeometry(8 + column * cell, 8 + row * kButtonHeight, cell, kButtonHeight);
    }
}

}  // namespace vexa

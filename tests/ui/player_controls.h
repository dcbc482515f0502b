// Finding the player's controls as a user finds them: the button that shows an overlay
// command, and where a progress bar's thumb stands.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include "ui/player/playback_overlay.h"

namespace vexa::test {

inline QToolButton* buttonOf(PlaybackOverlay& overlay, PlaybackOverlay::Command command) {
    for (QToolButton* button : overlay.findChildren<QToolButton*>()) {
        if (button->defaultAction() == overlay.action(command)) {
            return button;
        }
    }
    ADD_FAILURE() << "no button for command " << static_cast<int>(command);
    return nullptr;
}

// The centre of the thumb, in the bar's own coordinates.
inline QPoint sliderThumb(const QSlider& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    return bar.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar)
        .center();
}

}  // namespace vexa::test

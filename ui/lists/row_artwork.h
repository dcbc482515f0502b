// What the video rows of every list draw alike: their icons and placeholder picture, made
// once and shared by every row (a list holds hundreds), and a video's length as text.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <map>
#include <string>

#include "data/video.h"

namespace vexa {

inline const QIcon& artworkIcon(const QString& name) {
    static std::map<QString, QIcon> icons;
    auto found = icons.find(name);
    if (found == icons.end()) {
        found = icons.emplace(name, QIcon(":/images/" + name)).first;
    }
    return found->second;
}

inline const QPixmap& placeholderPicture() {
    static const QPixmap picture(":/images/video_placeholder");
    return picture;
}

// A duration given in seconds reads as a clock; one given as text stays as it is.
inline QString durationText(const std::string& duration) {
    if (!duration.empty() && duration.find_first_not_of("0123456789") == std::string::npos &&
        duration.size() < 9) {
        return QString::fromStdString(Video::getDurationString(std::stoi(duration)));
    }
    return QString::fromStdString(duration);
}

}  // namespace vexa

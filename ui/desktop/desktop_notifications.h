// A download that finishes or fails is told in a desktop notification naming the video; its
// default action opens the downloads list. Calls go out without waiting; with no notification
// service on the bus nothing is shown and nothing else happens.
#pragma once

#include <QObject>
#include <QSet>
#include <functional>

#include "downloads/download_events.h"

namespace vexa {

class DesktopNotifications final : public QObject {
    Q_OBJECT

public:
    // `openDownloads` shows the downloads list; the session bus must be connected.
    DesktopNotifications(const WatchDownloads& watchDownloads, std::function<void()> openDownloads);
    ~DesktopNotifications() override;

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    void tell(const QString& title, const QString& body);

    std::function<void()> openDownloads_;
    QSet<uint> sent_;  // the notifications this app sent, whose actions are its own
    DownloadListeners::Subscription downloadWatch_;
};

}  // namespace vexa

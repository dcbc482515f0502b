/*
 * Turns the end of each download into a desktop notification over the session bus, and lets a
 * click on one of those notifications open the downloads list. The constructor subscribes to both
 * the bus's ActionInvoked signal and the download events, and the destructor drops the bus
 * connection. tell sends Notify without waiting and records the id the service returns, so
 * actionInvoked can tell this app's notifications from everyone else's.
 */
#include "ui/desktop/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "downloads/downloading.h"

namespace vexa {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Expiry timeout in milliseconds, passed as Notify's last argument.
constexpr int kShownMs = 8000;

}  // namespace

DesktopNotifications::DesktopNotifications(const WatchDownloads& watchDownloads,
                                           std::function<void()> openDownloads)
    : openDownloads_(std::move(openDownloads)) {
    // ActionInvoked is broadcast for every application's notifications, so actionInvoked filters
    // by the ids kept in sent_.
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface, "ActionInvoked", this,
                                          SLOT(actionInvoked(uint, QString)));
    downloadWatch_ = watchDownloads([this](const DownloadEvent& event) {
        // Only DownloadEnded events matter here; other events return at once, and ended statuses
        // other than done or failed show nothing.
        const auto* ended = std::get_if<DownloadEnded>(&event);
        if (ended == nullptr) {
            return;
        }
        const QString name = QString::fromStdString(ended->record.name);
        if (ended->record.status == kDownloadDone) {
            tell("下载完成", "“" + name + "”已下载完成，可以离线观看。");
        } else if (ended->record.status == kDownloadFailed) {
            tell("下载失败", "“" + name + "”下载失败。");
        }
    });
}

DesktopNotifications::~DesktopNotifications() {
    QDBusConnection::sessionBus().disconnect(kService, kPath, kInterface, "ActionInvoked", this,
                                             SLOT(actionInvoked(uint, QString)));
}

void DesktopNotifications::tell(const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QString("Vexa视频") << uint(0) << QString("vexavideo") << title << body
         << QStringList{"default", "打开下载列表"} << QVariantMap{{"desktop-entry", "vexavideo"}}
         << kShownMs;
    // No service answers with an error, which is where it ends.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                if (reply.isValid()) {
                    // The id is known only once the reply arrives, so an action invoked before
                    // that is not matched.
                    sent_.insert(reply.value());
                }
                done->deleteLater();
            });
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    // remove both checks and forgets the id, so a second invocation for the same notification
    // opens nothing.
    if (sent_.remove(id) && action == "default" && openDownloads_) {
        openDownloads_();
    }
}

}  // namespace vexa

/*
 * Exposes the player to the desktop through the two MPRIS D-Bus interfaces: the adaptors answer
 * property reads and method calls by asking MprisService, which reads and drives the current
 * PlayerScreen through its hooks. The constructor registers the object first, then asks for the
 * bus name without waiting, then sends the first state. update builds the full property set,
 * compares it with sent_ and signals only the entries that differ, so it must run whenever the
 * player changes; reads alone notify nobody. Times cross the bus in microseconds, while the player
 * works in seconds.
 */
#include "ui/desktop/mpris_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>
#include <iostream>

#include "app/launch_video.h"
#include "platform/log/log.h"
#include "ui/player/player_screen.h"

namespace vexa {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kName = "org.mpris.MediaPlayer2.vexavideo";
// RequestName's flag and answer: fail at once when taken; we own it.
constexpr unsigned kDoNotQueue = 4;
constexpr unsigned kPrimaryOwner = 1;

qlonglong microseconds(double seconds) {
    return static_cast<qlonglong>(std::max(seconds, 0.0) * 1e6);
}

// This path is both Metadata's mpris:trackid and what SetPosition compares against. Every video
// without a positive id gets the same fixed path.
QDBusObjectPath trackOf(const Video& video) {
    return QDBusObjectPath(video.videoId > 0
                               ? QStringLiteral("/org/vexa/video/%1").arg(video.videoId)
                               : QStringLiteral("/org/vexa/video/unknown"));
}

void requestName(QObject* owner, const QString& name, bool lastTry) {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", QStringLiteral("RequestName"));
    call << name << kDoNotQueue;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), owner);
    // The watcher is a child of owner and the handler is bound to owner, so no reply is handled
    // after the service is gone.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, owner,
        [owner, name, lastTry](QDBusPendingCallWatcher* w) {
            // Deletion is deferred, so w stays valid for the reply read below.
            w->deleteLater();
            QDBusPendingReply<unsigned> reply = *w;
            if (!reply.isError() && reply.value() == kPrimaryOwner) {
                return;
            }
            // Another app of ours holds the plain name: the players' convention
            // for a second instance.
            if (!lastTry) {
                // The second attempt adds the process id, for example
                // org.mpris.MediaPlayer2.vexavideo.instance4242. If that attempt also fails, the
                // name is only logged.
                requestName(
                    owner,
                    name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()),
                    true);
                return;
            }
            log::warning("", "no media keys from the desktop: the bus name " + name.toStdString() +
                                 " is not ours");
        });
}

}  // namespace

MprisService::MprisService(Hooks hooks) : hooks_(std::move(hooks)), name_(kName) {
    new MprisRootAdaptor(this);
    auto* player = new MprisPlayerAdaptor(this);
    connect(this, &MprisService::seeked, player, &MprisPlayerAdaptor::Seeked);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // If the object cannot be registered, no name is requested and no state is sent, so nothing on
    // the bus points at a missing object.
    if (!bus.registerObject(kObjectPath, this)) {
        log::warning("",
                     "no media keys from the desktop: " + bus.lastError().message().toStdString());
        return;
    }
    requestName(this, name_, false);
    update();
}

MprisService::~MprisService() {
    QDBusConnection::sessionBus().unregisterObject(kObjectPath);
}

void MprisService::update() {
    const QVariantMap now{
        {"PlaybackStatus", playbackStatus()},
        {"Metadata", metadata()},
        {"Rate", rate()},
        {"CanGoNext", canGoNext()},
        {"CanGoPrevious", canGoPrevious()},
        {"CanPlay", canPlay()},
        {"CanPause", canPlay()},
        {"CanSeek", canSeek()},
    };
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        // value() returns an invalid QVariant for a missing key, so on the first update every
        // property counts as changed.
        if (sent_.value(it.key()) != it.value()) {
            changed.insert(it.key(), it.value());
        }
    }
    sent_ = now;
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, "org.freedesktop.DBus.Properties",
                                                     QStringLiteral("PropertiesChanged"));
    // The signal carries the interface name, the changed values and an empty list of invalidated
    // names. Position is never in the map; clients learn it from Seeked and direct reads.
    signal << QString(kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

QString MprisService::playbackStatus() const {
    const PlayerScreen* player = hooks_.player();
    // A missing player and a closed medium are both reported as Stopped, with empty metadata.
    if (player == nullptr || player->mediaClosed()) {
        return QStringLiteral("Stopped");
    }
    return player->paused() ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

QVariantMap MprisService::metadata() const {
    const PlayerScreen* player = hooks_.player();
    if (player == nullptr || player->mediaClosed()) {
        return {};
    }
    const Video& video = player->video();
    QVariantMap map{{"mpris:trackid", QVariant::fromValue(trackOf(video))},
                    {"xesam:title", QString::fromStdString(video.title)}};
    // mpris:length is left out while the duration is unknown (0 or less), rather than being sent
    // as 0.
    if (player->duration() > 0) {
        map.insert("mpris:length", microseconds(player->duration()));
    }
    if (!video.thumbnailUrl.empty()) {
        map.insert("mpris:artUrl", QString::fromStdString(video.thumbnailUrl));
    }
    return map;
}

qlonglong MprisService::position() const {
    const PlayerScreen* player = hooks_.player();
    return player == nullptr || player->mediaClosed() ? 0 : microseconds(player->mediaPosition());
}

double MprisService::rate() const {
    const PlayerScreen* player = hooks_.player();
    return player == nullptr ? 1.0 : player->rate();
}

void MprisService::setRate(double rate) {
    PlayerScreen* player = hooks_.player();
    // Outside the range the properties name (0 included, which would mean a pause) nothing
    // changes.
    if (player == nullptr || player->mediaClosed() || rate < MprisPlayerAdaptor::kMinimumRate ||
        rate > MprisPlayerAdaptor::kMaximumRate) {
        return;
    }
    player->setRate(rate);
}

bool MprisService::canGoNext() const {
    // With a single entry there is no other video to go to; with two or more, both directions
    // always lead somewhere.
    return hooks_.playListSize() > 1;
}

bool MprisService::canGoPrevious() const {
    return hooks_.playListSize() > 1;
}

bool MprisService::canPlay() const {
    const PlayerScreen* player = hooks_.player();
    return player != nullptr && !player->mediaClosed();
}

bool MprisService::canSeek() const {
    const PlayerScreen* player = hooks_.player();
    // canPlay is tested first, so player is dereferenced only when it is non-null and open.
    return canPlay() && player->duration() > 0;
}

void MprisService::playPause() {
    if (PlayerScreen* player = hooks_.player(); canPlay()) {
        player->setPaused(!player->paused());
    }
}

void MprisService::setPaused(bool paused) {
    if (PlayerScreen* player = hooks_.player(); canPlay()) {
        player->setPaused(paused);
    }
}

void MprisService::stop() {
    if (PlayerScreen* player = hooks_.player(); canPlay()) {
        player->finish(false);
    }
}

void MprisService::next() {
    if (canGoNext()) {
        hooks_.playNeighbour(Neighbour::kNext);
    }
}

void MprisService::previous() {
    if (canGoPrevious()) {
        hooks_.playNeighbour(Neighbour::kPrevious);
    }
}

void MprisService::seek(qlonglong offsetUs) {
    PlayerScreen* player = hooks_.player();
    if (!canSeek()) {
        return;
    }
    // The seek is relative to the current position and held within 0..duration. At 10 s into a 60
    // s video, an offset of -15000000 lands on 0 and +80000000 lands on 60.
    const double target =
        std::clamp(std::max(player->mediaPosition(), 0.0) + static_cast<double>(offsetUs) / 1e6,
                   0.0, player->duration());
    player->seekFromUser(target);
    // Seeked reports the clamped target rather than the requested offset; the constructor forwards
    // it to the adaptor's Seeked signal.
    Q_EMIT seeked(microseconds(target));
}

void MprisService::setPosition(const QDBusObjectPath& track, qlonglong positionUs) {
    PlayerScreen* player = hooks_.player();
    // A position for another track, or past the end, is ignored as the interface asks.
    if (!canSeek() || track != trackOf(player->video()) || positionUs < 0 ||
        positionUs > microseconds(player->duration())) {
        return;
    }
    // Microseconds back to player seconds: 1500000 becomes 1.5.
    player->seekFromUser(static_cast<double>(positionUs) / 1e6);
    Q_EMIT seeked(positionUs);
}

void MprisService::openUri(const QString& uri) {
    std::string why;
    // Only strings that parseLaunchVideo accepts reach the hook, and the original string is passed
    // on, not a parsed form.
    if (parseLaunchVideo(uri.toStdString(), &why)) {
        hooks_.open(uri.toStdString());
    } else {
        log::warning("", "OpenUri: " + why);
    }
}

void MprisService::raise() {
    hooks_.raise();
}

void MprisService::quit() {
    hooks_.quit();
}

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::identity() const {
    // Read at each property fetch, so it follows whatever application name Qt holds at that
    // moment.
    return QCoreApplication::applicationName();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

}  // namespace vexa

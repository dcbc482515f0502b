/*
 * Asks the session bus's screen-saver service to inhibit the idle lock, and later releases that
 * hold by the cookie it returned. wanted_ records the latest wish, and asking_ keeps at most one
 * Inhibit call in flight. The reply handler releases the hold at once if the wish ended while the
 * answer was on its way.
 */
#include "platform/qt/screen_awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vexa {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

QDBusMessage screenSaverCall(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

ScreenAwake::~ScreenAwake() {
    wanted_ = false;
    release();
}

void ScreenAwake::keepAwake(bool awake) {
    wanted_ = awake;
    if (awake) {
        inhibit();
    } else {
        release();
    }
}

void ScreenAwake::inhibit() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A hold already exists or is being asked for, so no second one is requested.
    if (cookie_ || asking_ || !bus.isConnected()) {
        return;
    }
    QDBusMessage call = screenSaverCall("Inhibit");
    call << QCoreApplication::applicationName() << QStringLiteral("playing or downloading video");
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        asking_ = false;
        QDBusPendingReply<std::uint32_t> reply = *w;
        if (reply.isError()) {
            return;
        }
        cookie_ = reply.value();
        // The need may have ended while the answer was on its way.
        if (!wanted_) {
            release();
        }
    });
}

void ScreenAwake::release() {
    if (!cookie_) {
        return;
    }
    QDBusMessage call = screenSaverCall("UnInhibit");
    call << *cookie_;
    // The cookie is cleared before sending, so a later keepAwake(true) asks again. The UnInhibit
    // answer is not awaited.
    cookie_.reset();
    QDBusConnection::sessionBus().send(call);
}

}  // namespace vexa

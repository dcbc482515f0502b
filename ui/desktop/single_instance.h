// One app per user: a second start hands its video (or nothing, to raise the window) to the
// running app and ends, as a link opened from a web page or `xdg-open` would expect. The
// session bus carries the hand-over; without one, a local socket in the runtime folder does.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

namespace vexa {

class SingleInstance final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vexa.VexaVideo")

public:
    static constexpr const char* kBusName = "org.vexa.VexaVideo";
    static constexpr const char* kObjectPath = "/org/vexa/VexaVideo";

    // Needs the QApplication made.
    SingleInstance();
    ~SingleInstance() override;

    // Hands `video` (a checked VIDEO argument, or empty) to the app already running and
    // answers true once it has taken it; false when this process is the first and is to
    // run, answering later starts from now on. Before the window exists: the wait for the
    // running app's answer is bounded and freezes nothing on screen.
    bool handOver(const std::string& video);

    // What the first app does with a video handed to it (empty: only comes to the front).
    // GUI thread.
    std::function<void(const std::string& video)> opened;

public Q_SLOTS:
    // The bus's side of the hand-over; refuses what is not a video.
    Q_SCRIPTABLE void Open(const QString& video);

private:
    bool handOverOnBus(const std::string& video);
    bool handOverOnSocket(const std::string& video);
    void listenOnSocket();
    // Checks a video handed over from outside and passes it on; the reason when refused.
    QString take(const QString& video);

    QLocalServer* server_ = nullptr;  // owned as a child; only without a session bus
    bool onBus_ = false;
};

}  // namespace vexa

// The app as a media player of the desktop (MPRIS 2): media keys, the lock screen and panel
// widgets see the video playing and pause, seek and skip it. The bus calls arrive on the GUI
// thread; what the player does in answer goes through the hooks, and every change the player
// reports is sent as PropertiesChanged.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <string>

#include "app/current_play_list.h"

namespace vexa {

class PlayerScreen;

class MprisService final : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The player in front, if any.
        std::function<PlayerScreen*()> player;
        // Entries in the current play list: next and previous go round a list of two or more.
        std::function<size_t()> playListSize;
        std::function<void(Neighbour which)> playNeighbour;
        std::function<void()> raise;
        std::function<void()> quit;
        // A video or a vexavideo:// link, as a second start hands it over.
        std::function<void(const std::string& video)> open;
    };

    // Registers on the session bus, which must be connected; the name is asked for without
    // waiting (a second name when another app holds the first).
    explicit MprisService(Hooks hooks);
    ~MprisService() override;

    // Reads the player again and sends what changed. GUI thread.
    void update();

    // The org.mpris.MediaPlayer2.Player side, called by its adaptor.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    double rate() const;
    void setRate(double rate);
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canSeek() const;
    void playPause();
    void setPaused(bool paused);
    void stop();
    void next();
    void previous();
    void seek(qlonglong offsetUs);
    void setPosition(const QDBusObjectPath& track, qlonglong positionUs);
    void openUri(const QString& uri);
    // The org.mpris.MediaPlayer2 side.
    void raise();
    void quit();

Q_SIGNALS:
    void seeked(qlonglong positionUs);

private:
    // What the last PropertiesChanged said, to send only changes.
    QVariantMap sent_;
    Hooks hooks_;
    QString name_;  // the bus name asked for
};

class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)

public:
    explicit MprisRootAdaptor(MprisService* service);
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const;
    QString desktopEntry() const { return QStringLiteral("vexavideo"); }
    QStringList uriSchemes() const { return {QStringLiteral("vexavideo")}; }
    QStringList mimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() { service_->raise(); }
    void Quit() { service_->quit(); }

private:
    MprisService* service_;
};

class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    static constexpr double kMinimumRate = 0.5;
    static constexpr double kMaximumRate = 2.0;

    explicit MprisPlayerAdaptor(MprisService* service);
    QString playbackStatus() const { return service_->playbackStatus(); }
    double rate() const { return service_->rate(); }
    void setRate(double rate) { service_->setRate(rate); }
    double minimumRate() const { return kMinimumRate; }
    double maximumRate() const { return kMaximumRate; }
    QVariantMap metadata() const { return service_->metadata(); }
    qlonglong position() const { return service_->position(); }
    bool canGoNext() const { return service_->canGoNext(); }
    bool canGoPrevious() const { return service_->canGoPrevious(); }
    bool canPlay() const { return service_->canPlay(); }
    bool canSeek() const { return service_->canSeek(); }
    bool canControl() const { return true; }

public Q_SLOTS:
    void PlayPause() { service_->playPause(); }
    void Play() { service_->setPaused(false); }
    void Pause() { service_->setPaused(true); }
    void Stop() { service_->stop(); }
    void Next() { service_->next(); }
    void Previous() { service_->previous(); }
    void Seek(qlonglong Offset) { service_->seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
        service_->setPosition(TrackId, Position);
    }
    void OpenUri(const QString& Uri) { service_->openUri(Uri); }

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MprisService* service_;
};

}  // namespace vexa

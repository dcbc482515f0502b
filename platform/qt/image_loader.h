// Pictures for the screens: fetched through the core's image requests, decoded on a worker
// thread at the size they are shown at, kept in a bounded in-memory cache so that a list
// rebuilt with the same rows does not fetch them again, and handed to a widget only while it
// exists.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/async_request_delegate.h"
#include "data/request_owner.h"
#include "platform/services/main_queue.h"

namespace vexa {

class ImageLoader final : private AsyncRequestDelegate {
public:
    using Loaded = std::function<void(const QImage& image)>;

    // A picture whose header names more pixels than this is not decoded at all: decoded in
    // full it would take 128 MiB, however small it is shown.
    static constexpr qint64 kMaxSourcePixels = qint64(32) << 20;
    // The largest a picture comes out, for a caller that cannot say where it is shown.
    static constexpr int kMaxSide = 2048;

    // Images up to `cacheBytes` of decoded pixels stay in memory. GUI thread only.
    ImageLoader(MainQueue& mainQueue, qsizetype cacheBytes = 24 << 20);
    ~ImageLoader() override;

    // Calls `loaded` on the GUI thread with the picture at `url`, at once when it is cached,
    // unless `receiver` has gone by then. The picture keeps its proportions and comes scaled
    // down to just cover `shown` (in device-independent pixels, at the screen's pixel ratio;
    // an empty size stands for kMaxSide square), with no more than four times the pixels of
    // `shown` and no side over kMaxSide. A picture that
    // cannot be fetched or decoded, or is too large to decode, is not reported: the widget
    // keeps its placeholder.
    void load(const QString& url, QSize shown, QObject* receiver, Loaded loaded);
    // Drops the waiting callbacks of every receiver (a screen switching what it shows) and
    // cancels their requests.
    void cancelAll();

    bool isCached(const QString& url, QSize shown) const;
    // The decoded pixels kept, in bytes.
    qsizetype cachedBytes() const { return cache_.totalCost(); }

    // `bytes` read as a picture for `box` (device pixels), as load sizes it; a null image when
    // it is no picture or too large. Safe on any thread.
    static QImage decode(const QByteArray& bytes, QSize box);

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Loaded loaded;
    };
    struct Wanted {
        QString key;
        QSize box;
    };

    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;
    void decoded(int context, const QImage& image);

    QCache<QString, QImage> cache_;                   // GUI thread only; by url and box
    std::map<int, Wanted> wanted_;                    // GUI thread only; by request context
    std::map<QString, std::vector<Waiter>> waiting_;  // GUI thread only; by url and box
    int nextContext_ = 1;                             // GUI thread only
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // GUI thread only
    RequestOwner requests_;
};

}  // namespace vexa

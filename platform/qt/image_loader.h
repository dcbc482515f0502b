// Pictures for the screens: fetched through the core's image requests, decoded on a worker
// thread, kept in a bounded in-memory cache so that a list rebuilt with the same rows does
// not fetch them again, and handed to a widget only while it exists.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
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

    // Images up to `cacheBytes` of decoded pixels stay in memory. GUI thread only.
    ImageLoader(MainQueue& mainQueue, qsizetype cacheBytes = 24 << 20);
    ~ImageLoader() override;

    // Calls `loaded` on the GUI thread with the picture at `url`, at once when it is cached,
    // unless `receiver` has gone by then. A picture that cannot be fetched or decoded is
    // not reported: the widget keeps its placeholder.
    void load(const QString& url, QObject* receiver, Loaded loaded);
    // Drops the waiting callbacks of every receiver (a screen switching what it shows) and
    // cancels their requests.
    void cancelAll();

    bool isCached(const QString& url) const { return cache_.contains(url); }

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Loaded loaded;
    };

    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;
    void decoded(int context, const QImage& image);

    QCache<QString, QImage> cache_;                   // GUI thread only
    std::map<int, QString> urls_;                     // GUI thread only; by request context
    std::map<QString, std::vector<Waiter>> waiting_;  // GUI thread only
    int nextContext_ = 1;                             // GUI thread only
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // GUI thread only
    RequestOwner requests_;
};

}  // namespace vexa

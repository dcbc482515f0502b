#include "platform/qt/image_loader.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "data/web_image_api.h"

namespace vexa {

ImageLoader::ImageLoader(MainQueue& mainQueue, qsizetype cacheBytes)
    : cache_(cacheBytes), requests_(mainQueue, *this) {}

ImageLoader::~ImageLoader() {
    *alive_ = false;
    requests_.detach();
}

void ImageLoader::load(const QString& url, QObject* receiver, Loaded loaded) {
    if (url.isEmpty() || receiver == nullptr) {
        return;
    }
    if (const QImage* image = cache_.object(url)) {
        loaded(*image);
        return;
    }
    auto& waiters = waiting_[url];
    waiters.push_back({receiver, std::move(loaded)});
    if (waiters.size() > 1) {
        return;  // already on its way
    }
    const int context = nextContext_++;
    urls_[context] = url;
    WebImageApi::downloadImage(url.toStdString(), requests_, context);
}

void ImageLoader::cancelAll() {
    requests_.cancelAll();
    urls_.clear();
    waiting_.clear();
}

void ImageLoader::requestComplete(const RequestResult& result, int context) {
    const auto* bytes = std::get_if<std::vector<uint8_t>>(&result);
    if (bytes == nullptr) {
        requestError("not an image", context);
        return;
    }
    // Decoding a large picture takes long enough to stutter a scrolling list.
    QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                    static_cast<qsizetype>(bytes->size()));
    auto future = QtConcurrent::run([data] { return QImage::fromData(data); });
    auto* watcher = new QFutureWatcher<QImage>();
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher,
                     [this, alive = alive_, watcher, context] {
                         if (*alive) {
                             decoded(context, watcher->result());
                         }
                         watcher->deleteLater();
                     });
    watcher->setFuture(future);
}

void ImageLoader::requestError(const std::string&, int context) {
    const auto url = urls_.find(context);
    if (url != urls_.end()) {
        waiting_.erase(url->second);
        urls_.erase(url);
    }
}

void ImageLoader::decoded(int context, const QImage& image) {
    const auto url = urls_.find(context);
    if (url == urls_.end()) {
        return;  // cancelled meanwhile
    }
    const QString key = url->second;
    urls_.erase(url);
    auto waiters = waiting_.extract(key);
    if (image.isNull() || waiters.empty()) {
        return;
    }
    cache_.insert(key, new QImage(image), static_cast<qsizetype>(image.sizeInBytes()));
    for (const Waiter& waiter : waiters.mapped()) {
        if (waiter.receiver) {
            waiter.loaded(image);
        }
    }
}

}  // namespace vexa

#include "platform/qt/image_loader.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "data/web_image_api.h"

namespace vexa {
namespace {

// Qt's own check of what one decoded picture may allocate, in MiB: four bytes a pixel.
constexpr int kAllocationLimitMib = static_cast<int>(ImageLoader::kMaxSourcePixels * 4 >> 20);

// Where a picture shown at `shown` lands on the screen, in device pixels.
QSize deviceBox(QSize shown) {
    if (shown.isEmpty()) {
        return {ImageLoader::kMaxSide, ImageLoader::kMaxSide};
    }
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    const auto side = [ratio](int logical) {
        return std::clamp(static_cast<int>(std::ceil(logical * ratio)), 1, ImageLoader::kMaxSide);
    };
    return {side(shown.width()), side(shown.height())};
}

// The size a picture of `source` pixels is decoded at for `box`: just large enough to cover it
// (screens stretch their pictures to their slots), but never larger than it came, never more
// than four times the box's pixels (a picture far off the slot's shape), no side over
// kMaxSide.
QSize decodedSize(QSize source, QSize box) {
    QSize target = source.scaled(box, Qt::KeepAspectRatioByExpanding);
    if (target.width() >= source.width()) {
        target = source;
    }
    const double most = 4.0 * box.width() * box.height();
    if (const double pixels = double(target.width()) * target.height(); pixels > most) {
        const double shrink = std::sqrt(most / pixels);
        target = QSize(static_cast<int>(target.width() * shrink),
                       static_cast<int>(target.height() * shrink));
    }
    if (target.width() > ImageLoader::kMaxSide || target.height() > ImageLoader::kMaxSide) {
        target.scale(ImageLoader::kMaxSide, ImageLoader::kMaxSide, Qt::KeepAspectRatio);
    }
    return target.expandedTo({1, 1});
}

QString cacheKey(const QString& url, QSize box) {
    return QStringLiteral("%1x%2 %3").arg(box.width()).arg(box.height()).arg(url);
}

}  // namespace

ImageLoader::ImageLoader(MainQueue& mainQueue, qsizetype cacheBytes)
    : cache_(cacheBytes), requests_(mainQueue, *this) {}

ImageLoader::~ImageLoader() {
    *alive_ = false;
    requests_.detach();
}

QImage ImageLoader::decode(const QByteArray& bytes, QSize box) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMib);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > kMaxSourcePixels) {
            return {};
        }
        // Formats that can (JPEG) decode straight at the smaller size; the others are
        // scaled as they are read, before the full picture is handed on.
        if (const QSize target = decodedSize(size, box); target != size) {
            reader.setScaledSize(target);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    const QSize target = decodedSize(image.size(), box);
    return target == image.size()
               ? image
               : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ImageLoader::load(const QString& url, QSize shown, QObject* receiver, Loaded loaded) {
    if (url.isEmpty() || receiver == nullptr) {
        return;
    }
    const QSize box = deviceBox(shown);
    const QString key = cacheKey(url, box);
    if (const QImage* image = cache_.object(key)) {
        loaded(*image);
        return;
    }
    auto& waiters = waiting_[key];
    waiters.push_back({receiver, std::move(loaded)});
    if (waiters.size() > 1) {
        return;  // already on its way
    }
    const int context = nextContext_++;
    wanted_[context] = {key, box};
    WebImageApi::downloadImage(url.toStdString(), requests_, context);
}

void ImageLoader::cancelAll() {
    requests_.cancelAll();
    wanted_.clear();
    waiting_.clear();
}

bool ImageLoader::isCached(const QString& url, QSize shown) const {
    return cache_.contains(cacheKey(url, deviceBox(shown)));
}

void ImageLoader::requestComplete(const RequestResult& result, int context) {
    const auto* bytes = std::get_if<std::vector<uint8_t>>(&result);
    const auto wanted = wanted_.find(context);
    if (bytes == nullptr || wanted == wanted_.end()) {
        requestError("not an image", context);
        return;
    }
    // Decoding a large picture takes long enough to stutter a scrolling list.
    QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                    static_cast<qsizetype>(bytes->size()));
    auto future = QtConcurrent::run([data, box = wanted->second.box] { return decode(data, box); });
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
    const auto wanted = wanted_.find(context);
    if (wanted != wanted_.end()) {
        waiting_.erase(wanted->second.key);
        wanted_.erase(wanted);
    }
}

void ImageLoader::decoded(int context, const QImage& image) {
    const auto wanted = wanted_.find(context);
    if (wanted == wanted_.end()) {
        return;  // cancelled meanwhile
    }
    const QString key = wanted->second.key;
    wanted_.erase(wanted);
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

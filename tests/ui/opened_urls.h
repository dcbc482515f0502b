// Stands in for the desktop's URL opener: what QDesktopServices would hand it for the schemes
// named is noted instead, for as long as this lives.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace vexa::test {

class OpenedUrls final : public QObject {
    Q_OBJECT

public:
    explicit OpenedUrls(QStringList schemes) : schemes_(std::move(schemes)) {
        for (const QString& scheme : schemes_) {
            QDesktopServices::setUrlHandler(scheme, this, "open");
        }
    }
    ~OpenedUrls() override {
        for (const QString& scheme : schemes_) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    std::vector<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url); }

private:
    const QStringList schemes_;
};

}  // namespace vexa::test

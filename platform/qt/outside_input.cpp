#include "platform/qt/outside_input.h"

#include <QDesktopServices>
#include <QUrl>

namespace vexa {

bool openWebAddress(const QString& address) {
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme();
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!url.isValid() || !web || url.host().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace vexa

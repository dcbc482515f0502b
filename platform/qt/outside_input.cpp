/*
 * Cuts outside text to what a screen can show and sets it as plain text on labels and tool tips.
 * Only http or https addresses that have a host go to the desktop's opener.
 */
#include "platform/qt/outside_input.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTextDocument>
#include <QUrl>

namespace vexa {

QString shownText(const QString& text) {
    if (text.size() <= kMaxShownCharacters) {
        return text;
    }
    qsizetype end = kMaxShownCharacters;
    // If the cut would fall inside a surrogate pair, the high half is dropped too, leaving 1999
    // characters plus the ellipsis.
    if (text[end].isLowSurrogate()) {
        --end;
    }
    return text.left(end) + QChar(0x2026);
}

void setPlainText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(shownText(text));
}

QString plainToolTip(const QString& text) {
    // Markup is escaped so the tool tip shows the characters, and an empty text gives no tool tip.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(shownText(text));
}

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

/*
 * Lays out each row kind as plain functions of the item and its rect and paints rows from those
 * same rects, so the painting, buttonAt's hit test and the accessible parts agree on where each
 * part sits. VideoRowDelegate sizes rows from the widths and gallery height the list gives it, and
 * draws one row with the pressed background. paint and sizeHint only read those values; the list
 * must set them through setWidths, setFocusHeight and setPressedRow. rowItem reads the item out of
 * the model through a pointer held under kItemRole.
 */
#include "ui/lists/video_row_delegate.h"

#include <QIcon>
#include <QPainter>
#include <QTextLayout>
#include <chrono>
#include <ctime>

#include "ui/lists/row_artwork.h"
#include "ui/lists/row_background.h"

namespace vexa {
namespace {

QFont pixelFont(const QFont& base, int pixels) {
    // Starts from a copy of the given font, so callers can chain sizes from painter.font().
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

// In the device's time zone.
std::string formatted(const std::optional<Date>& date, const char* format) {
    // An absent date gives an empty string; an unknown end therefore shows the start followed by
    // the separator alone.
    if (!date) {
        return {};
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*date);
    std::tm local{};
    // localtime_r converts into the caller's own struct tm, using the device's time zone.
    localtime_r(&seconds, &local);
    char text[64];
    // strftime returns 0 when the result does not fit the 64-byte buffer, and then the empty
    // string is returned instead of the buffer.
    return std::strftime(text, sizeof text, format, &local) > 0 ? text : "";
}

// Up to `lines` lines of `text` wrapped in `box`, the last cut with an ellipsis.
void drawWrapped(QPainter& painter, const QRect& box, const QString& text, int lines) {
    const QFontMetrics metrics(painter.font());
    QTextLayout layout(text, painter.font());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    int y = box.top();
    // Each pass lays out one line; the loop stops early once the layout runs out of text.
    for (int shown = 0; shown < lines; ++shown) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(box.width());
        const bool last = shown == lines - 1;
        const QString rest = text.mid(line.textStart());
        if (last && line.textStart() + line.textLength() < text.size()) {
            painter.drawText(QPoint(box.left(), y + metrics.ascent()),
                             metrics.elidedText(rest, Qt::ElideRight, box.width()));
        } else {
            line.draw(&painter, QPointF(box.left(), y));
        }
        // Lines advance by the font's line spacing rather than each QTextLine's own height.
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

void paintBackground(QPainter& painter, const QRect& row, bool pressed) {
    painter.save();
    // paintRowBackground draws from the origin, so the painter is moved to the row and restored
    // afterwards.
    painter.translate(row.topLeft());
    paintRowBackground(painter, QRect(QPoint(), row.size()), pressed);
    painter.restore();
}

}  // namespace

const VideoRowItem& rowItem(const QModelIndex& index) {
    // Nothing is copied: the reference points at whatever the kItemRole value points to.
    return *static_cast<const VideoRowItem*>(
        index.data(VideoRowModel::kItemRole).value<const void*>());
}

VideoRowParts videoRowParts(const VideoRowItem& item, const QRect& row) {
    VideoRowParts parts;
    const int x = row.left();
    const int y = row.top();
    const int w = row.width();
    // The text column stops 42 px short of the right edge when an info button takes the end, and 8
    // px short otherwise.
    const int textRight = item.infoButton ? w - 42 : w - 8;
    parts.picture = QRect(x + 6, y + 6, 82, 61);
    // Example: a 320-px row without an info button gives textRight = 312. The title is 216 wide,
    // the facts 152 wide, and the two 28-px save buttons sit at 252 and 282.
    parts.title = QRect(x + 96, y + 5, textRight - 96, 38);
    // With the subtitle hidden the facts rect stays empty; paintVideo and rowParts both test for
    // that.
    if (item.look.subtitle != VideoRowLook::Subtitle::kHidden) {
        parts.facts = QRect(x + 96, y + 47, textRight - 96 - 64, 18);
    }
    if (item.look.saveButtons) {
        parts.watchLater = QRect(x + textRight - 60, y + 43, 28, 28);
        parts.favourite = QRect(x + textRight - 30, y + 43, 28, 28);
    }
    if (item.infoButton) {
        // The 36-px box at y + 19 sits near the middle of a 73-px video row.
        parts.info = QRect(x + w - 40, y + 19, 36, 36);
    }
    return parts;
}

RowButton buttonAt(const VideoRowItem& item, const QRect& row, QPoint at) {
    // Only video rows have buttons. Empty rects of hidden buttons contain no point, so they never
    // match.
    if (item.kind != VideoRowItem::Kind::kVideo) {
        return RowButton::kNone;
    }
    const VideoRowParts parts = videoRowParts(item, row);
    if (parts.watchLater.contains(at)) {
        return RowButton::kWatchLater;
    }
    if (parts.favourite.contains(at)) {
        return RowButton::kFavourite;
    }
    if (parts.info.contains(at)) {
        return RowButton::kInfo;
    }
    return RowButton::kNone;
}

LiveRowParts liveRowParts(const QRect& row) {
    // Fields in LiveRowParts order: state, title, time. The badge is centred vertically; in a
    // 56-px live row its top is at (56 - 20) / 2 = 18.
    return {QRect(row.left() + 10, row.top() + (row.height() - 20) / 2, 48, 20),
            QRect(row.left() + 68, row.top() + 8, row.width() - 76, 20),
            QRect(row.left() + 68, row.top() + 30, row.width() - 76, 18)};
}

QString liveTimeText(const LiveVideo& live) {
    // The start shows month, day, hour and minute, the end hour and minute, joined by a dash.
    return QString::fromStdString(formatted(live.startLiveTime, "%m月%d日 %H:%M") + " - " +
                                  formatted(live.endLiveTime, "%H:%M"));
}

QString liveStateText(const LiveVideo& live) {
    switch (live.getState()) {
        case LiveVideo::kOnAir:
            return "直播中";
        case LiveVideo::kEnded:
            return "已结束";
        // Any state other than on air or ended, not started included, takes these default words.
        default:
            return "未开始";
    }
}

void VideoRowDelegate::setWidths(int column, int full) {
    // Only stores the widths that sizeHint returns; the caller schedules the relayout.
    column_ = column;
    full_ = full;
}

QSize VideoRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Video and live rows take one column's width, so the wrapping left-to-right flow puts several
    // on a line; section, more and gallery rows take the full width and sit on a line of their
    // own.
    switch (rowItem(index).kind) {
        case VideoRowItem::Kind::kVideo:
            return {column_, kVideoHeight};
        case VideoRowItem::Kind::kLive:
            return {column_, kLiveHeight};
        case VideoRowItem::Kind::kSection:
            return {full_, kSectionHeight};
        case VideoRowItem::Kind::kMore:
            return {full_, kMoreHeight};
        case VideoRowItem::Kind::kFocus:
            break;
    }
    // The gallery row's height comes from setFocusHeight and is 0 until it is set.
    return {full_, focusHeight_};
}

void VideoRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const VideoRowItem& item = rowItem(index);
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    switch (item.kind) {
        case VideoRowItem::Kind::kVideo:
            // Each video row is reported to the model's `wanted` as it is painted, so only rows
            // that are drawn reach it.
            static_cast<const VideoRowModel*>(index.model())->wanted(index.row());
            paintVideo(*painter, item, row, index.row() == pressedRow_);
            break;
        case VideoRowItem::Kind::kLive:
            paintLive(*painter, item, row, index.row() == pressedRow_);
            break;
        case VideoRowItem::Kind::kSection:
            painter->fillRect(row, QColor(0x3a, 0x3f, 0x47));
            painter->setPen(Qt::white);
            painter->setFont(pixelFont(option.font, 13));
            painter->drawText(row.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              item.label);
            break;
        case VideoRowItem::Kind::kMore:
            painter->fillRect(row, index.row() == pressedRow_ ? QColor(0xdc, 0xdf, 0xe3)
                                                              : QColor(0xee, 0xf0, 0xf2));
            painter->setPen(QColor(0x2f, 0x7b, 0xe0));
            painter->setFont(pixelFont(option.font, 13));
            painter->drawText(row, Qt::AlignCenter, "更多");
            break;
        case VideoRowItem::Kind::kFocus:
            // The gallery row paints nothing; its index widget covers it.
            break;
    }
    if ((option.state & QStyle::State_HasFocus) && item.kind != VideoRowItem::Kind::kFocus) {
        // Where the keys are, for those who move with them.
        painter->setPen(QPen(QColor(0x2f, 0x7b, 0xe0), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(row.adjusted(1, 1, -1, -1));
    }
    // Restores the pen, font and hints changed above before the next item paints.
    painter->restore();
}

void VideoRowDelegate::paintVideo(QPainter& painter, const VideoRowItem& item, const QRect& row,
                                  bool pressed) const {
    paintBackground(painter, row, pressed);
    const VideoRowParts parts = videoRowParts(item, row);
    if (item.picture.isNull()) {
        // A missing picture shows the placeholder in the same rect.
        painter.drawPixmap(parts.picture, placeholderPicture());
    } else {
        painter.drawImage(parts.picture, item.picture);
    }
    const QString length = item.lengthOnPicture();
    if (!length.isEmpty()) {
        painter.setFont(pixelFont(painter.font(), 10));
        const QFontMetrics metrics(painter.font());
        // The length box is the text plus 2 px of padding on each side.
        const QSize box(metrics.horizontalAdvance(length) + 4, metrics.height() + 4);
        // bottomRight() is inclusive, so subtracting the size minus one puts the box's own
        // bottom-right on the picture's last pixel.
        const QRect where(parts.picture.bottomRight() - QPoint(box.width() - 1, box.height() - 1),
                          box);
        painter.fillRect(where, QColor(0, 0, 0, 150));
        painter.setPen(Qt::white);
        painter.drawText(where, Qt::AlignCenter, length);
    }
    painter.setFont(pixelFont(painter.font(), 14));
    painter.setPen(QColor(0x1e, 0x1e, 0x1e));
    drawWrapped(painter, parts.title, item.title(), 2);
    if (!parts.facts.isEmpty()) {
        painter.setFont(pixelFont(painter.font(), 12));
        painter.setPen(QColor(0x7a, 0x7a, 0x7a));
        painter.drawText(parts.facts, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font())
                             .elidedText(item.facts(), Qt::ElideRight, parts.facts.width()));
    }
    // Draws an 18-px icon centred in each shown save button, in disabled mode while the item is
    // saving.
    const auto button = [&](const QRect& box, const QString& icon) {
        if (!box.isEmpty()) {
            const QRect glyph(box.center() - QPoint(9, 9), QSize(18, 18));
            artworkIcon(icon).paint(&painter, glyph, Qt::AlignCenter,
                                    item.saving ? QIcon::Disabled : QIcon::Normal);
        }
    };
    button(parts.watchLater, item.laterMarked ? "latersee_click" : "latersee");
    button(parts.favourite, item.favouriteMarked ? "collect_new_click" : "collect_new");
    if (!parts.info.isEmpty()) {
        // The info icon is inset 6 px on each side, so 24 px inside its 36-px box.
        artworkIcon("cell_info").paint(&painter, parts.info.adjusted(6, 6, -6, -6));
    }
}

void VideoRowDelegate::paintLive(QPainter& painter, const VideoRowItem& item, const QRect& row,
                                 bool pressed) const {
    const int state = item.live.getState();
    const bool ended = state == LiveVideo::kEnded;
    // Ended casts take no tap, so they show none.
    paintBackground(painter, row, pressed && !ended);
    const LiveRowParts parts = liveRowParts(row);
    // Badge colour by state: one for on air, grey for ended, another for anything else.
    const QColor badge = state == LiveVideo::kOnAir ? QColor(0xe0, 0x2c, 0x2c)
                         : ended                    ? QColor(0xb0, 0xb0, 0xb0)
                                                    : QColor(0x2f, 0x7b, 0xe0);
    painter.fillRect(parts.state, badge);
    painter.setPen(Qt::white);
    painter.setFont(pixelFont(painter.font(), 11));
    painter.drawText(parts.state, Qt::AlignCenter, liveStateText(item.live));
    painter.setFont(pixelFont(painter.font(), 14));
    // Ended casts grey their title and times as well.
    painter.setPen(ended ? QColor(0xb0, 0xb0, 0xb0) : QColor(0x1e, 0x1e, 0x1e));
    painter.drawText(
        parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(painter.font()).elidedText(item.title(), Qt::ElideRight, parts.title.width()));
    painter.setFont(pixelFont(painter.font(), 12));
    painter.setPen(ended ? QColor(0xc4, 0xc4, 0xc4) : QColor(0x7a, 0x7a, 0x7a));
    painter.drawText(parts.time, Qt::AlignLeft | Qt::AlignVCenter, liveTimeText(item.live));
}

}  // namespace vexa

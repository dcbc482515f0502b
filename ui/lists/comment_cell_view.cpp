/*
 * Shows one comment as a fixed-height row of picture, commenter name, age text and wrapped body,
 * each placed by hand rather than by a layout. showComment fills the labels and starts the picture
 * load. setReplyHandler builds a reply button on its first call and reuses it after that, and
 * layoutParts narrows the body text to leave room for it. Every resize reruns layoutParts, so the
 * geometry follows the row's width.
 */
#include "ui/lists/comment_cell_view.h"

#include <QLabel>
#include <QPushButton>

#include "app/comment_text.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "ui/lists/label_style.h"
#include "ui/shell/screen_services.h"

namespace vexa {

CommentCellView::CommentCellView(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    // The window colour that showComment sets only shows because the background is filled.
    setAutoFillBackground(true);
    // A starting width until the list sizes the row; the height is kRowHeight, which
    // relayoutListView also uses to stack comment rows.
    resize(320, kRowHeight);
    picture_ = new QLabel(this);
    picture_->setScaledContents(true);
    // The grey background marks the picture's square until an image arrives, and stays for
    // comments with no picture address.
    styleLabel(picture_, 12, Qt::white, QColor(0x55, 0x55, 0x55));
    username_ = new QLabel(this);
    username_->setAccessibleDescription("commenter");
    styleLabel(username_, 12, QColor(0x8f, 0xc1, 0xff));
    time_ = new QLabel(this);
    time_->setAccessibleDescription("comment age");
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    styleLabel(time_, 11, QColor(0xa0, 0xa0, 0xa0));
    detail_ = new QLabel(this);
    detail_->setAccessibleDescription("comment text");
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    styleLabel(detail_, 12, Qt::white);
}

void CommentCellView::showComment(const Comment& comment, bool dark, std::time_t now) {
    comment_ = comment;
    // The stored copy holds the address as returned by getPicUrl, and the empty check and the load
    // below use that copy, not the incoming address.
    comment_.thumbnailUrl = getPicUrl(comment.thumbnailUrl);
    QPalette colours = palette();
    // Black for dark rows, dark grey otherwise; appendCommentRows flips `dark` from one row to the
    // next.
    colours.setColor(QPalette::Window, dark ? QColor(0, 0, 0) : QColor(0x3c, 0x3c, 0x3c));
    setPalette(colours);
    setPlainText(username_, QString::fromStdString(comment.commentUsername));
    setPlainText(detail_, QString::fromStdString(comment.commentDetail));
    // The age is counted against the caller's `now`, so a whole batch of rows shares one reference
    // time.
    setPlainText(time_, QString::fromStdString(commentAgeText(comment.commentTime, now)));
    if (!comment_.thumbnailUrl.empty()) {
        // The load asks for the picture at the square's size, and the callback sets the pixmap on
        // the label it captured.
        services_.images.load(QString::fromStdString(comment_.thumbnailUrl),
                              QSize(kPictureSide, kPictureSide), picture_,
                              [picture = picture_](const QImage& image) {
                                  picture->setPixmap(QPixmap::fromImage(image));
                              });
    }
}

void CommentCellView::setReplyHandler(std::function<void(const Comment&)> reply) {
    replyClicked_ = std::move(reply);
    // The button is built only once. Later calls only swap the handler, and the click lambda reads
    // both the handler and comment_ at click time, so it uses the newest handler and the comment
    // shown at that moment.
    if (reply_ == nullptr) {
        reply_ = new QPushButton("回复", this);
        reply_->setFocusPolicy(Qt::TabFocus);
        reply_->setStyleSheet(
            "QPushButton { color: #8fc1ff; background: transparent; border: 1px solid #4a6a90;"
            " border-radius: 3px; font-size: 11px; }"
            "QPushButton:pressed { background: #2f4a6a; }");
        connect(reply_, &QPushButton::clicked, this, [this] {
            if (replyClicked_) {
                replyClicked_(comment_);
            }
        });
        // A child added to a widget that is already shown stays hidden until shown. layoutParts
        // runs here because no resize follows to give the button its place.
        reply_->show();
        layoutParts();
    }
    // Set on every call, so the accessible name follows the commenter currently shown.
    reply_->setAccessibleName("回复" + username_->text());
}

QString CommentCellView::ageText() const {
    return time_->text();
}

void CommentCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void CommentCellView::layoutParts() {
    picture_->setGeometry(6, 7, kPictureSide, kPictureSide);
    username_->setGeometry(50, 3, width() - 50 - 80, 16);
    time_->setGeometry(width() - 84, 3, 78, 16);
    // Worked widths at 320: the name spans 50 to 240 and the age 236 to 314. The body spans 50 to
    // 268 with the button at 274 to 314, or 50 to 314 without the button.
    const int replyRoom = reply_ != nullptr ? 46 : 0;
    detail_->setGeometry(50, 19, width() - 56 - replyRoom, kRowHeight - 21);
    if (reply_ != nullptr) {
        reply_->setGeometry(width() - 46, 24, 40, 20);
    }
}

}  // namespace vexa

/*
 * Builds a hidden panel of a tappable picture over a note. showOver places it over a list area and
 * raises it. A finished click on the picture hides the panel and then calls the public tapped
 * callback, so the caller can reload.
 */
#include "ui/lists/empty_panel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/lists/label_style.h"

namespace vexa {
namespace {

// A picture that acts on a finished click, as a tap recogniser on an image does.
class TappablePicture final : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> tapped;

protected:
    // Accepting the press keeps it from passing to the parent, so this label also receives the
    // release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a release inside the picture counts, so dragging off the picture before letting go
        // cancels the tap.
        if (rect().contains(event->position().toPoint()) && tapped) {
            tapped();
        }
    }
};

}  // namespace

EmptyPanel::EmptyPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* picture = new TappablePicture(this);
    picture->setPixmap(
        QPixmap(":/images/no_video").scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setAccessibleDescription("empty list, tap to reload");
    picture->tapped = [this] {
        hide();
        if (tapped) {
            tapped();
        }
    };
    auto* note = new QLabel("暂无视频，点击图片刷新", this);
    note->setAccessibleDescription("empty list text");
    note->setAlignment(Qt::AlignCenter);
    styleLabel(note, 13, QColor(0x8a, 0x90, 0x99));
    note_ = note;
    layout->addWidget(picture);
    layout->addWidget(note);
    // Sized to its content so that showOver can centre it using its own width and height.
    adjustSize();
    hide();
}

void EmptyPanel::setText(const QString& text) {
    note_->setText(text);
    adjustSize();
}

void EmptyPanel::showOver(const QRect& area) {
    // Centred across and a third of the way down: a 200-high panel in a 500-high area at y 0 lands
    // at y (500-200)/3 = 100.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
    show();
    // Raised so it draws above the list it covers.
    raise();
}

}  // namespace vexa

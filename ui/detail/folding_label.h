// A wrapping label that can fold to its first lines: folded, it asks its layout for no more
// than those lines at any width, so the page around it follows the fold and the width alike.
#pragma once

#include <QLabel>
#include <algorithm>
#include <functional>

namespace vexa {

class FoldingLabel final : public QLabel {
public:
    FoldingLabel(int foldedLines, QWidget* parent = nullptr)
        : QLabel(parent), foldedLines_(foldedLines) {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

    bool isFolded() const { return folded_; }
    void setFolded(bool folded) {
        folded_ = folded;
        updateGeometry();
    }
    // Whether the text at this width is longer than the folded lines.
    bool foldsAt(int width) const { return QLabel::heightForWidth(width) > foldedHeight(); }
    // Called when the width changes whether there is anything to fold.
    std::function<void()> widthChanged;

    int heightForWidth(int width) const override {
        const int full = QLabel::heightForWidth(width);
        return folded_ ? std::min(full, foldedHeight()) : full;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (widthChanged) {
            widthChanged();
        }
    }

private:
    int foldedHeight() const {
        return fontMetrics().lineSpacing() * foldedLines_ + contentsMargins().top() +
               contentsMargins().bottom();
    }

    int foldedLines_;
    bool folded_ = false;
};

}  // namespace vexa

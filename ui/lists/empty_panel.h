// What a list screen shows when there is nothing to list: a picture and a line of text; a
// click on the picture asks again.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace vexa {

class EmptyPanel final : public QWidget {
public:
    explicit EmptyPanel(QWidget* parent);

    // Shows the panel centred on `area` (the list's geometry in the parent).
    void showOver(const QRect& area);
    void setText(const QString& text);
    std::function<void()> tapped;

private:
    QLabel* note_;
};

}  // namespace vexa

// The list of the keys of the screen in front (? or F1): each key beside what it does, over
// the screen, until a click or any key closes it.
#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace vexa {

class KeyListPanel final : public QWidget {
public:
    using Row = std::pair<QString, QString>;  // the keys as shown, what they do

    // Shows itself over `parent`, which it fills.
    KeyListPanel(const std::vector<Row>& rows, QWidget* parent);

    static void showOver(QWidget* parent, const std::vector<Row>& rows);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vexa

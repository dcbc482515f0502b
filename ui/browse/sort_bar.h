// The dark bar above a list: a button that folds a panel out (catalogue, categories, kinds)
// and a segmented control (sort order, ranking kind). Segments are pressed by their
// accessible names, "<prefix><title>".
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QToolButton;

namespace vexa {

class SortBar final : public QWidget {
public:
    static constexpr int kHeight = 40;

    SortBar(const QString& toggleTitle, const QStringList& segments, const QString& segmentPrefix,
            int segmentsWidth, QWidget* parent);

    std::function<void()> toggled;
    std::function<void(int segment)> segmentChosen;

    void setToggleVisible(bool visible);
    bool toggleVisible() const;
    // Selects a segment without telling anyone.
    void setSegment(int segment);
    int segment() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* toggle_;
    QWidget* segments_;
    QButtonGroup* group_;
    int segmentsWidth_;
};

}  // namespace vexa

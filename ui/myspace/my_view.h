// The title bar of one my-space section, with the "more" button that opens its full list.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace vexa {

class MyView final : public QWidget {
public:
    static constexpr int kHeight = 32;

    // `section` 1 downloads, 2 favourites, 3 uploads, 4 watch later.
    MyView(int section, QWidget* parent);

    static QString sectionTitle(int section);
    QPushButton* moreBtn() const { return moreBtn_; }
    std::function<void()> moreButtonClicked;

private:
    QLabel* myViewTitle_;
    QPushButton* moreBtn_;
};

}  // namespace vexa

// The screen shown while a video is being prepared: a waiting indicator and a back button
// that abandons the preparation.
#pragma once

#include <QWidget>
#include <functional>

namespace vexa {

class WaitingScreen final : public QWidget {
public:
    // `back` runs when the user leaves (the back button or Escape); it is not run when the
    // screen is dismissed by the program.
    explicit WaitingScreen(std::function<void()> back, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> back_;
};

}  // namespace vexa

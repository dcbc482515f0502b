// One channel in the picker: its mark and name; a click opens the channel and leaves the
// button highlighted until the picker shows again.
#pragma once

#include <QWidget>
#include <functional>

namespace vexa {

class ChannelButtonView final : public QWidget {
public:
    ChannelButtonView(int channelType, const QString& name, QWidget* parent);

    int channelType() const { return channelType_; }
    QString title() const { return name_; }
    void setHighlighted(bool highlighted);
    bool highlighted() const { return highlighted_; }
    void channelClick();

    std::function<void(int channelType)> clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int channelType_;
    QString name_;
    bool highlighted_ = false;
};

}  // namespace vexa

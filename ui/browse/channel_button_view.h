// One channel in the picker: its mark and name; a click (or space, or a screen reader's
// press) opens the channel and leaves the button highlighted until the picker shows again.
#pragma once

#include <QAbstractButton>
#include <functional>

namespace vexa {

class ChannelButtonView final : public QAbstractButton {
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

private:
    int channelType_;
    QString name_;
    bool highlighted_ = false;
};

}  // namespace vexa

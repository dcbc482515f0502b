// The channel tab: every channel as a button in a grid; a click opens that channel's list.
#pragma once

#include <QWidget>
#include <vector>

namespace vexa {

class ChannelButtonView;
struct ScreenServices;

class ChannelViewController final : public QWidget {
public:
    explicit ChannelViewController(ScreenServices& services, QWidget* parent = nullptr);

    const std::vector<ChannelButtonView*>& buttons() const { return buttons_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<ChannelButtonView*> buttons_;
    QWidget* channelView_;
};

}  // namespace vexa

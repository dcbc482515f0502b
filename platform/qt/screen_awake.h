// Holds off the desktop's idle screen lock while something needs the screen, through the
// freedesktop screen-saver service on the session bus. Without a session bus or that service
// nothing happens: there is no lock to hold off then.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

namespace vexa {

class ScreenAwake final : public QObject {
public:
    explicit ScreenAwake(QObject* parent = nullptr) : QObject(parent) {}
    ~ScreenAwake() override;

    // GUI thread. The calls go out without waiting for their answers.
    void keepAwake(bool awake);
    bool isHeld() const { return wanted_; }

private:
    void inhibit();
    void release();

    bool wanted_ = false;
    bool asking_ = false;                  // an Inhibit call is on its way
    std::optional<std::uint32_t> cookie_;  // the service's handle for our hold
};

}  // namespace vexa

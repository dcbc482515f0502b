// The waiting indicator every screen can show while it loads: one spinning mark per screen,
// centred on it, hidden while stopped.
#pragma once

class QPoint;
class QWidget;

namespace vexa {

// Adds the indicator to `screen` unless it has one; it starts stopped.
void createWaitingView(QWidget* screen, const QPoint& centre);
// Starts and shows it (true) or stops and hides it (false); nothing without one.
void showWaitingView(QWidget* screen, bool show);
bool isWaiting(const QWidget* screen);
// Moves it to `centre`, for a screen whose size changed.
void moveWaitingView(QWidget* screen, const QPoint& centre);

}  // namespace vexa

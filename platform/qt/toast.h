// A short message over the screen that fades out by itself.
#pragma once

#include <QString>

class QWidget;

namespace vexa {

enum class ToastPlace { kCentre, kBottom };

// Shows `text` over `parent` (centred, or near its bottom edge) for about two seconds. The
// label is a child of the parent, so it goes with it.
void showToast(QWidget* parent, const QString& text, ToastPlace place = ToastPlace::kCentre);

}  // namespace vexa

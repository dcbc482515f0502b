// A short message over the screen that fades out by itself.
#pragma once

#include <QString>

class QWidget;

namespace vexa {

// Shows `text` centred over `parent` for about two seconds. The label is a child of the
// parent, so it goes with it.
void showToast(QWidget* parent, const QString& text);

}  // namespace vexa

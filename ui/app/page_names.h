// The names the page views of the screens are logged under.
#pragma once

#include <string>

class QWidget;

namespace vexa {

// Empty for a screen whose views are not logged (my space, the waiting screen, a player).
std::string pageNameOf(const QWidget* screen);

}  // namespace vexa

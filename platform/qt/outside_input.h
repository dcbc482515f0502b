// Addresses from outside the program (the portal, the microblog) reach the desktop through
// here.
#pragma once

#include <QString>

namespace vexa {

// Hands `address` to the desktop's URL opener only when it is an http or https address with a
// host: any other scheme (file:, one some program registered for itself) would let the
// portal open local files or start programs. True when the opener took it.
bool openWebAddress(const QString& address);

}  // namespace vexa

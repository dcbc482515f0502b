// Qt's own messages (qWarning and the like, from Qt and from plugins) go through the
// program's log, with its levels and its program name.
#pragma once

namespace vexa {

void routeQtMessagesToLog();

}  // namespace vexa

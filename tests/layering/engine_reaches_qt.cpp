// Must not compile: Qt reaches only the targets that link it.
#include <QObject>

/*
 * Installs a Qt message handler that gives each Qt message a log level from its type and a topic
 * from its category, then writes it through the program's log.
 */
#include "ui/app/qt_log_bridge.h"

#include <QString>
#include <QtGlobal>
#include <cstring>
#include <string>

#include "platform/log/log.h"

namespace vexa {
namespace {

// Critical and fatal messages both become errors; any type the switch does not list falls back to
// a warning.
log::Level levelOf(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return log::Level::kDebug;
        case QtInfoMsg:
            return log::Level::kInfo;
        case QtWarningMsg:
            return log::Level::kWarning;
        case QtCriticalMsg:
        case QtFatalMsg:
            return log::Level::kError;
    }
    return log::Level::kWarning;
}

void writeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Messages outside any category say only that they are Qt's.
    const char* category = context.category;
    // A null category or "default" is logged as "qt"; a named category such as qt.qpa is kept as
    // the topic.
    const std::string topic = category == nullptr || std::strcmp(category, "default") == 0
                                  ? std::string("qt")
                                  : std::string(category);
    log::write(levelOf(type), topic, message.toStdString());
}

}  // namespace

void routeQtMessagesToLog() {
    // Replaces whatever handler was installed before; every later Qt message, from any thread,
    // goes through writeQtMessage.
    qInstallMessageHandler(writeQtMessage);
}

}  // namespace vexa

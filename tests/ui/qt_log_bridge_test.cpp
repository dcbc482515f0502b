/*
 * Checks that once Qt messages are routed to the log, each reaches the sink with its mapped level
 * and a category prefix.
 */
#include "ui/app/qt_log_bridge.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>
#include <string>
#include <vector>

#include "platform/log/log.h"

namespace vexa {
namespace {

Q_LOGGING_CATEGORY(kPluginCategory, "qt.some.plugin")

TEST(QtLogBridge, QtMessagesReachTheLogWithTheirLevelAndCategory) {
    std::vector<std::pair<log::Level, std::string>> lines;  // written under the log's lock
    log::setSink([&lines](log::Level level, const std::string& line) {
        lines.push_back({level, line});
    });
    // Lowest level set to debug so no test message is filtered out.
    log::setLowestLevel(log::Level::kDebug);
    routeQtMessagesToLog();
    qWarning("a warning");
    qCInfo(kPluginCategory) << "an info";
    qCritical("a critical one");
    // Handler and sink are reset before the test returns, since the sink writes into a local
    // vector.
    qInstallMessageHandler(nullptr);
    log::setSink({});
    log::setLowestLevel(log::Level::kInfo);
    // Uncategorized messages get the prefix "qt"; critical maps to error.
    const std::vector<std::pair<log::Level, std::string>> expected = {
        {log::Level::kWarning, "qt: a warning"},
        {log::Level::kInfo, "qt.some.plugin: an info"},
        {log::Level::kError, "qt: a critical one"},
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace vexa

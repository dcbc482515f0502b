// vexavideo's command line, read with Qt's parser before the application exists: --help and
// --version answer on a machine without a display, and Qt's own options (-platform, -style,
// -display …) are left for QApplication, which reads them from the same arguments.
#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <variant>

#include "ui/app/vexa_video_app.h"

namespace vexa {

struct CommandLine {
    std::optional<std::string> configPath;
    std::optional<std::string> dataDir;
    AppOptions options;
};

// The program ends at once: `text` goes to standard output (status 0) or, as a usage error,
// to standard error (status 2).
struct CommandLineAnswer {
    int status = 0;
    std::string text;
};

// `arguments` as QCoreApplication::arguments() gives them: the program's name first.
std::variant<CommandLine, CommandLineAnswer> readCommandLine(const QStringList& arguments);

}  // namespace vexa

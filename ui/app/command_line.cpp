/*
 * Parses the process arguments with `QCommandLineParser`. It returns either a `CommandLine` of
 * launch options and paths, or a `CommandLineAnswer` with an exit code and text for help, version
 * or a usage error. Qt's own options are registered hidden, so the parser accepts them instead of
 * refusing them.
 */
#include "ui/app/command_line.h"

#include <QCommandLineParser>
#include <array>

#include "app/launch_video.h"

namespace vexa {
namespace {

constexpr const char* kDescription =
    "The video client in a phone-shaped window. While it runs, a second start hands its VIDEO "
    "to it and ends.";

// QGuiApplication's and QApplication's own options, and the X11 platform's. They are taken
// here only so they are not refused; QApplication acts on them.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr std::array kQtOptions{
    QtOption{"platform", true},        QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},   QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true}, QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true},    QtOption{"reverse", false},
    QtOption{"session", true},         QtOption{"style", true},
    QtOption{"stylesheet", true},      QtOption{"widgetcount", false},
    QtOption{"display", true},         QtOption{"geometry", true},
    QtOption{"title", true},           QtOption{"name", true},
    QtOption{"visual", true},          QtOption{"nograb", false},
    QtOption{"dograb", false},         QtOption{"qmljsdebugger", true},
};

// Usage errors exit with 2. The message is followed by a pointer to --help.
CommandLineAnswer usageError(const QString& message) {
    return {2, "vexavideo: " + message.toStdString() + "\nTry 'vexavideo --help'.\n"};
}

// Without an application object the parser does not know the program's name.
std::string helpTextOf(const QCommandLineParser& parser, bool withQtOptions) {
    QString text = parser.helpText().replace("<executable_name>", "vexavideo");
    if (withQtOptions) {
        text += "\nQt's own options, which Qt acts on:\n";
        for (const QtOption& qt : kQtOptions) {
            // Each line looks like "  -platform <VALUE>" or "  -reverse".
            text += QString("  -%1%2\n").arg(qt.name, qt.takesValue ? " <VALUE>" : "");
        }
    }
    return text.toStdString();
}

}  // namespace

std::variant<CommandLine, CommandLineAnswer> readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    // Qt's options are single-dash words (-platform offscreen), which this mode reads as
    // options with values rather than as runs of one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption helpAll("help-all");
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption config(
        "config",
        "The portal's addresses and keys (default: $XDG_CONFIG_HOME/vexavideo/config.json when "
        "it exists).",
        "FILE");
    const QCommandLineOption dataDir(
        "data-dir",
        "Where the database, downloads and settings live (default: $XDG_DATA_HOME/vexavideo), "
        "and the answers kept for offline use, under DIR/cache (default: "
        "$XDG_CACHE_HOME/vexavideo).",
        "DIR");
    const QCommandLineOption reachability(
        "reachability",
        "Report the network as wifi, cellular or none instead of asking the machine (for "
        "testers).",
        "KIND");
    const QCommandLineOption play(
        "play",
        "Open a video once launched: its id, its detail address or a link vexavideo://play/ID "
        "(also taken without --play).",
        "VIDEO");
    const QCommandLineOption quitWhenListed(
        "quit-when-listed", "Quit once the top list's first rows are drawn (for benchmarks).");
    const QCommandLineOption quitWhenPlaying(
        "quit-when-playing", "Quit once a video's first picture is drawn (for benchmarks).");
    parser.addOptions({config, dataDir, reachability, play, quitWhenListed, quitWhenPlaying});
    // Value-taking Qt options consume their value. That keeps "-platform offscreen" from leaving
    // "offscreen" behind as a positional VIDEO.
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(qt.name, "Qt's own option.");
        if (qt.takesValue) {
            option.setValueName("VALUE");
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // A link handed over by the desktop (Exec=vexavideo %U) comes without an option.
    parser.addPositionalArgument("VIDEO", "The same as --play VIDEO.", "[VIDEO]");

    // An unknown option or a missing value ends here with the parser's own message.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    // Help is checked before version. --help-all adds the list of Qt options.
    if (parser.isSet(help) || parser.isSet(helpAll)) {
        return CommandLineAnswer{0, helpTextOf(parser, parser.isSet(helpAll))};
    }
    if (parser.isSet(version)) {
        return CommandLineAnswer{0, "vexavideo " VEXA_CLIENT_VERSION "\n"};
    }

    CommandLine line;
    const QStringList videos = parser.positionalArguments();
    // A positional video and --play count together. "vexavideo --play 5 6" is refused, and so are
    // two positional videos.
    if (videos.size() + (parser.isSet(play) ? 1 : 0) > 1) {
        return usageError("one video at a time");
    }
    if (!videos.isEmpty() || parser.isSet(play)) {
        // The positional video is used when present, otherwise --play. `parseLaunchVideo` only
        // validates and fills `why`; the text is stored as typed.
        const std::string video = (videos.isEmpty() ? parser.value(play) : videos[0]).toStdString();
        std::string why;
        if (!parseLaunchVideo(video, &why)) {
            return usageError(QString::fromStdString(why));
        }
        line.options.playOnLaunch = video;
    }
    // Only these three words are accepted. Without the option, `reachability` keeps its default.
    if (parser.isSet(reachability)) {
        const QString kind = parser.value(reachability);
        if (kind == "wifi") {
            line.options.reachability = NetworkStatus::ReachableViaWiFi;
        } else if (kind == "cellular") {
            line.options.reachability = NetworkStatus::ReachableViaWWAN;
        } else if (kind == "none") {
            line.options.reachability = NetworkStatus::NotReachable;
        } else {
            return usageError("--reachability takes wifi, cellular or none, not '" + kind + "'");
        }
    }
    // Paths are stored as given. They stay unset when the options are absent.
    if (parser.isSet(config)) {
        line.configPath = parser.value(config).toStdString();
    }
    if (parser.isSet(dataDir)) {
        line.dataDir = parser.value(dataDir).toStdString();
    }
    // Both are plain flags, taking no value.
    line.options.quitWhenListed = parser.isSet(quitWhenListed);
    line.options.quitWhenPlaying = parser.isSet(quitWhenPlaying);
    return line;
}

}  // namespace vexa

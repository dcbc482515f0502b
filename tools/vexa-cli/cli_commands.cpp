/*
 * Parses a vexa-cli command line and turns it into one portal request, or hands it on to the play,
 * library, download or account commands. Run reads an optional leading --config FILE, configures
 * the portal from it, then dispatches on the command word. Query commands build an
 * EndpointRequest, send it through AskPortal and print the RequestResult as JSON lines; the other
 * commands return their own exit status. RunCli wraps Run and turns the exceptions it throws into
 * a message on the error stream and an exit status.
 */
#include "tools/vexa-cli/cli_commands.h"

#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "data/config.h"
#include "data/portal_configuration.h"
#include "store/setting.h"
#include "tools/vexa-cli/account_commands.h"
#include "tools/vexa-cli/command_words.h"
#include "tools/vexa-cli/download_commands.h"
#include "tools/vexa-cli/list_commands.h"
#include "tools/vexa-cli/play_commands.h"
#include "tools/vexa-cli/portal_query.h"
#include "tools/vexa-cli/record_lines.h"

namespace vexa::cli {

// Each command named here has a branch in Run below, and the options listed for a command are the
// ones its Words call allows.
const char kUsage[] =
    "usage: vexa-cli [--config FILE] COMMAND\n"
    "  top CHANNEL KIND          top list (KIND 0 daily, 1 microblog forwards)\n"
    "  channel TYPE [--filter CATEGORY=NAME]... [--sort S] [--page N]\n"
    "  search KEYWORD [--filter F] [--sort S] [--page N]\n"
    "  hot                       hot search keywords\n"
    "  detail URL [--kind 3|4]   a record's detail address (videoInfoUrl); 4 for programmes\n"
    "  related URL               related programmes (a detail's relativeVideoUrl)\n"
    "  comments CHANNEL THREAD [--page N]\n"
    "  live | sports             live programmes, today's sports casts\n"
    "  playlist VIDEO_ID         writes the local playlist; prints its path and duration\n"
    "  upgrade                   newest client version\n"
    "  resolve VIDEO             the record to play and its playlist (VIDEO: id or detail URL)\n"
    "  play VIDEO [--seconds N]  plays it, then stores the position in the history\n"
    "  download add VIDEO | list | pause ID | resume ID | cancel ID | run\n"
    "  history                   the viewing history\n"
    "  later|fav add VIDEO | list | remove VIDEO   watch-later list, favourites\n"
    "  library export FILE | import FILE   history, favourites and watch later in one file\n"
    "  login [--port N] | logout | whoami   the microblog account (login opens no browser:\n"
    "                            it prints the address to open)\n"
    "  share TEXT                a microblog status of at most 140 characters\n"
    "  comment CHANNEL THREAD TEXT | reply CHANNEL THREAD COMMENT_ID TEXT\n"
    "  --help, --version\n"
    "Records are printed as JSON lines. Pages count from 1.\n";

namespace {

// How many records the top list request asks for.
constexpr int kTopCount = 20;

// Splits the spec at its first '=', so "A=B=C" gives category "A" and name "B=C". The name must
// equal a filterName of that channel and category exactly; a spec with no '=' or an unmatched name
// is a UsageError (exit 2).
ChannelFilter FindFilter(int channel, const std::string& spec) {
    const size_t equals = spec.find('=');
    if (equals == std::string::npos) {
        throw UsageError("--filter takes CATEGORY=NAME, not '" + spec + "'");
    }
    const std::string category = spec.substr(0, equals);
    const std::string name = spec.substr(equals + 1);
    for (const ChannelFilter& filter : ChannelFilter::getChannelFilter(channel, category)) {
        if (filter.filterName == name) {
            return filter;
        }
    }
    throw UsageError("channel " + std::to_string(channel) + " has no filter " + name +
                     " in category '" + category + "'");
}

// Reads the channel type (0 to 28), --sort (default 0), --page (default 1) and every --filter,
// resolving each filter against the channel before any request is built.
EndpointRequest ChannelRequest(const AddressTemplates& urls, const Words& words) {
    const int channel = ParseNumber(words.positional[0], "the channel type", 0, 28);
    const int sort = words.Number("--sort", 0, 0, 9);
    const int page = words.Number("--page", 1, 1, 100000);
    std::vector<ChannelFilter> filters;
    // --filter may repeat; equal_range visits every occurrence, and a multimap keeps equal keys in
    // the order they were given.
    for (auto [it, end] = words.options.equal_range("--filter"); it != end; ++it) {
        filters.push_back(FindFilter(channel, it->second));
    }
    // Categories given no filter stay nullptr, and any nonzero --sort is passed on as true, since
    // this list takes only a yes/no sort.
    if (channel == 15) {
        // One filter per category of the music channel, in the categories' order.
        const std::vector<std::string> categories = ChannelFilter::getFilterType(15);
        std::vector<const ChannelFilter*> chosen(categories.size(), nullptr);
        for (const ChannelFilter& filter : filters) {
            const auto at = std::find(categories.begin(), categories.end(), filter.filterType);
            chosen[static_cast<size_t>(at - categories.begin())] = &filter;
        }
        return endpoint::getChannelYYVideoList(urls, chosen[0], chosen[1], chosen[2], chosen[3],
                                               chosen[4], sort != 0, page);
    }
    // Every other channel takes at most one filter; with none, nullptr asks for the unfiltered
    // list.
    if (filters.size() > 1) {
        throw UsageError("channel " + std::to_string(channel) + " takes one --filter");
    }
    std::optional<EndpointRequest> request = endpoint::getChannelVideoList(
        urls, channel, sort, filters.empty() ? nullptr : &filters.front(), page);
    // An empty optional means the channel type has no list, which is reported as a usage error,
    // not a service failure.
    if (!request) {
        throw UsageError("channel type " + std::to_string(channel) + " has no list");
    }
    return *request;
}

// Turns a playlist answer into a local playlist file and prints its path and total duration as one
// JSON line. An answer that is not a non-empty PlayItem list, or a file that cannot be written
// under the video cache path, is a QueryFailure (exit 3).
void PrintPlaylist(const RequestResult& result, int video_id, std::ostream& out) {
    const auto* items = std::get_if<std::vector<PlayItem>>(&result);
    if (items == nullptr || items->empty()) {
        throw QueryFailure("the play list of video " + std::to_string(video_id) +
                           " names no segments");
    }
    // toM3U8File fills duration through this reference.
    int64_t duration = 0;
    std::optional<std::filesystem::path> path =
        PlayItem::toM3U8File(*items, video_id, duration, Setting::getVideoCachePath());
    if (!path) {
        throw QueryFailure("cannot write the local playlist under " +
                           Setting::getVideoCachePath().string());
    }
    out << nlohmann::ordered_json{{"path", path->string()}, {"duration", duration}}.dump() << "\n";
}

// --config is recognised only as the very first word. After the command word is read, at points at
// the command's own words, so the Words checks can name the command as args[at - 1].
int Run(const std::vector<std::string>& args, std::ostream& out) {
    size_t at = 0;
    std::optional<std::filesystem::path> config_path;
    if (at < args.size() && args[at] == "--config") {
        if (at + 1 >= args.size()) {
            throw UsageError("--config needs a file");
        }
        config_path = args[at + 1];
        at += 2;
    }
    if (at >= args.size()) {
        throw UsageError("no command");
    }
    const std::string& command = args[at++];
    // Runs before dispatch for every command, including those that never query the portal.
    configurePortal(DataConfig::loadFrom(config_path));
    const AddressTemplates& urls = *portalAddresses();

    // Only the query branches fill result; every other branch returns or throws, so the printing
    // at the end runs only for queries.
    RequestResult result;
    if (command == "top") {
        Words words(args, at, {}, 2);
        const int channel = ParseNumber(words.positional[0], "the channel type", 0, 28);
        const int kind = ParseNumber(words.positional[1], "the top list kind", 0, 1);
        EndpointRequest request = endpoint::getTopVideoList(urls, channel, kind, kTopCount);
        // An empty url is how getTopVideoList reports that this channel and kind have no top list.
        if (request.url.empty()) {
            throw UsageError("channel type " + std::to_string(channel) +
                             " has no top list of kind " + std::to_string(kind));
        }
        result = AskPortal(request, urls);
    } else if (command == "channel") {
        result = AskPortal(
            ChannelRequest(urls, Words(args, at, {"--filter", "--sort", "--page"}, 1)), urls);
    } else if (command == "search") {
        Words words(args, at, {"--filter", "--sort", "--page"}, 1);
        // Pages are counted from 1 on the command line but passed from 0 here, so --page 3 sends
        // 2. Here --filter is a plain number, not the CATEGORY=NAME form that channel takes.
        result = AskPortal(endpoint::searchVideos(
                               urls, words.positional[0], words.Number("--page", 1, 1, 100000) - 1,
                               words.Number("--filter", 0, 0, 99), words.Number("--sort", 0, 0, 4)),
                           urls);
    } else if (command == "hot") {
        NoMoreWords(args, at);
        result = AskPortal(endpoint::getSearchKeyword(urls), urls);
    } else if (command == "detail") {
        Words words(args, at, {"--kind"}, 1);
        // --kind defaults to 3, and only 3 or 4 is accepted.
        result = AskPortal(
            endpoint::getVideoInfo(words.Number("--kind", 3, 3, 4), words.positional[0]), urls);
    } else if (command == "related") {
        Words words(args, at, {}, 1);
        result = AskPortal(endpoint::getReleativeVideoList(words.positional[0], 12), urls);
    } else if (command == "comments") {
        Words words(args, at, {"--page"}, 2);
        // Unlike search, the page is passed on as given, counting from 1.
        result = AskPortal(
            endpoint::getCommentInfo(urls, data_type::kCommentList, words.positional[0],
                                     words.positional[1], words.Number("--page", 1, 1, 100000)),
            urls);
    } else if (command == "live") {
        NoMoreWords(args, at);
        result = AskPortal(endpoint::getLiveVideoList(urls, 0, false), urls);
    } else if (command == "sports") {
        NoMoreWords(args, at);
        result = AskPortal(endpoint::getLiveSportsVideoList(urls), urls);
    } else if (command == "playlist") {
        Words words(args, at, {}, 1);
        const int video_id = ParseNumber(words.positional[0], "the video id", 1, 999999999);
        // Playlist prints its own line and returns before the JSON-line printing below.
        PrintPlaylist(AskPortal(endpoint::getPlayList(urls, video_id), urls), video_id, out);
        return 0;
    } else if (command == "upgrade") {
        NoMoreWords(args, at);
        result = AskPortal({endpoint::getUpgradeUrl(urls, deviceGuid()), data_type::kJson}, urls);
    } else if (command == "resolve") {
        return ResolveCommand(Words(args, at, {}, 1), out);
    } else if (command == "play") {
        return PlayCommand(Words(args, at, {"--seconds"}, 1), out);
    } else if (command == "download") {
        return DownloadCommand(args, at, out);
    } else if (command == "history") {
        return HistoryCommand(Words(args, at, {}, 0), out);
    } else if (command == "later" || command == "fav") {
        return PersonalListCommand(args, at, out);
    } else if (command == "library") {
        return LibraryCommand(args, at, out);
    } else if (command == "login" || command == "logout" || command == "whoami" ||
               command == "share" || command == "comment" || command == "reply") {
        // The microblog config is read from the same --config path, and only for the account
        // commands.
        return AccountCommand(args, at, loadMicroblogConfig(config_path), out);
    } else {
        throw UsageError("unknown command '" + command + "'");
    }
    // Each record of the answer becomes one output line.
    for (const std::string& line : RecordLines(result)) {
        out << line << "\n";
    }
    return 0;
}

}  // namespace

// Maps Run's exceptions to exit statuses: usage and config errors give 2, portal failures give 3,
// and any other std::exception gives 1. The message goes to err with a "vexa-cli: " prefix, and
// only usage errors add the --help hint. Handlers are tried in order, so the specific ones must
// stay above std::exception.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return Run(args, out);
    } catch (const UsageError& error) {
        err << "vexa-cli: " << error.what() << "\n(vexa-cli --help lists the commands)\n";
        return kExitUsage;
    } catch (const ConfigError& error) {
        err << "vexa-cli: " << error.what() << "\n";
        return kExitUsage;
    } catch (const QueryFailure& error) {
        err << "vexa-cli: " << error.what() << "\n";
        return kExitService;
    } catch (const std::exception& error) {
        err << "vexa-cli: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace vexa::cli

/*
 * Splits the words after a command into positional values and options, checks them against what
 * the command accepts, and parses numeric values within a range. Every failure is a UsageError
 * whose message names the command or the value, which RunCli turns into exit status 2.
 */
#include "tools/vexa-cli/command_words.h"

#include <algorithm>
#include <charconv>

namespace vexa::cli {

// from_chars takes no leading '+' or space, and the end check rejects trailing text: "12x" and
// "+5" fail, while "007" gives 7. A value that overflows int sets ec and fails too.
int ParseNumber(const std::string& text, const std::string& what, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        throw UsageError(what + " must be a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    }
    return value;
}

// A word starting with -- must be an allowed option, and it takes the next word as its value even
// when that word also starts with --. All other words are positional, and their count must match
// exactly. args[from - 1] names the command in messages, so from must be at least 1.
Words::Words(const std::vector<std::string>& args, size_t from,
             const std::vector<std::string>& allowed, size_t positional_count) {
    for (size_t i = from; i < args.size(); ++i) {
        if (args[i].starts_with("--")) {
            if (std::find(allowed.begin(), allowed.end(), args[i]) == allowed.end()) {
                throw UsageError("unknown option " + args[i] + " for " + args[from - 1]);
            }
            if (i + 1 >= args.size()) {
                throw UsageError(args[i] + " needs a value");
            }
            options.emplace(args[i], args[i + 1]);
            ++i;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != positional_count) {
        throw UsageError(args[from - 1] + " takes " + std::to_string(positional_count) + " value" +
                         (positional_count == 1 ? "" : "s"));
    }
}

void NoMoreWords(const std::vector<std::string>& args, size_t from) {
    static_cast<void>(Words(args, from, {}, 0));  // reading the words is what checks them
}

std::optional<std::string> Words::Option(const std::string& name) const {
    auto found = options.find(name);
    return found == options.end() ? std::nullopt : std::optional(found->second);
}

// An absent option gives the fallback without any range check; a present one is parsed and
// checked, with the option name in any error.
int Words::Number(const std::string& name, int fallback, int low, int high) const {
    std::optional<std::string> text = Option(name);
    return text ? ParseNumber(*text, name, low, high) : fallback;
}

}  // namespace vexa::cli

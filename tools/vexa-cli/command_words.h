// The words of one command line: its positional values and its options, and the usage error
// every command throws for a line it cannot run.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::cli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` as a whole number from `low` to `high`; throws UsageError naming `what` otherwise.
int ParseNumber(const std::string& text, const std::string& what, int low, int high);

// Each option takes a value; `args[from - 1]` is the command the words belong to.
struct Words {
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options;

    Words(const std::vector<std::string>& args, size_t from,
          const std::vector<std::string>& allowed, size_t positional_count);

    std::optional<std::string> Option(const std::string& name) const;
    int Number(const std::string& name, int fallback, int low, int high) const;
};

// For a command that takes no values and no options: throws UsageError for any word after it.
void NoMoreWords(const std::vector<std::string>& args, size_t from);

}  // namespace vexa::cli

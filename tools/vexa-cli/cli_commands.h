// The commands of vexa-cli: each builds one request of the portal's services, sends it and
// prints the records it gets back.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vexa::cli {

inline constexpr int kExitUsage = 2;    // a command line it cannot run
inline constexpr int kExitService = 3;  // the service failed or answered garbage

extern const char kUsage[];

// Runs the command line (without the program name); returns the exit status. --help and
// --version are answered before (answer_help_or_version).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vexa::cli

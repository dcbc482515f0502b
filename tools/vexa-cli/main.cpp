// vexa-cli: a headless client of the portal's services.
#include <chrono>
#include <iostream>

#include "tools/common/help_version.h"
#include "tools/common/stop_signals.h"
#include "tools/vexa-cli/cli_commands.h"
#include "tools/vexa-cli/cli_stop.h"

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, "vexa-cli", vexa::cli::kUsage)) {
        return 0;
    }
    // A download run and a player hear of the stop and wind down; a wait anywhere else (a
    // portal request, a log-in) ends with the process after the grace. The grace outlasts the
    // player's own (800 ms), so that the position it stopped at is still stored.
    install_stop_signals(vexa::cli::passStopOn, std::chrono::milliseconds(1000));
    const int status =
        vexa::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    return stop_signal_received() != 0 ? 128 + stop_signal_received() : status;
}

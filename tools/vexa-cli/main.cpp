// vexa-cli: a headless client of the portal's services.
#include <iostream>

#include "tools/vexa-cli/cli_commands.h"

int main(int argc, char** argv) {
    return vexa::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

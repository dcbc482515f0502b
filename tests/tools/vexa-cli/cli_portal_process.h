// A vexa-portal process on a free loopback port with an app data folder of the test's own,
// and vexa-cli run against it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/vexa-cli/json_lines.h"

namespace vexa::cli::test {

class CliPortalTest : public ::testing::Test {
protected:
    void SetUp() override;

    vexa::test::ProcessResult Cli(std::vector<std::string> args);
    // The JSON lines of a command that must succeed silently.
    std::vector<nlohmann::json> Records(const std::vector<std::string>& args);
    // Sets knobs under `path` ("rate=1000"), or removes every knob with an empty `knobs`.
    void SetKnobs(const std::string& path, const std::string& knobs);

    std::string DownloadFolder() const { return dir_.path() + "/data/vexavideo/__ignore/Download"; }

    vexa::test::TempDir dir_{"vexa-cli-portal"};
    std::unique_ptr<vexa::test::SpawnedProcess> portal_;
    std::string base_url_;  // "http://127.0.0.1:PORT"
    std::string config_;
};

}  // namespace vexa::cli::test

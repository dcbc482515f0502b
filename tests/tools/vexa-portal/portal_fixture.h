// A portal on a free loopback port with its media, and a client for it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/vexa-portal/portal_server.h"

namespace vexa::portal::test {

class PortalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    httplib::Result Get(const std::string& path, const httplib::Headers& headers = {});
    // The answer to a GET that must succeed with status `status`, read as JSON (null after a
    // recorded failure).
    nlohmann::json GetJson(const std::string& path, int status = 200);
    // The JSON object of a script assignment "var x = {...};".
    nlohmann::json GetScriptJson(const std::string& path);
    int Status(const std::string& path);

    static std::string MediaFile(const std::string& name);

    std::unique_ptr<PortalServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

// The path and query of an absolute address on the portal.
std::string PathOf(const std::string& url);
// The path components of an address the way the client splits it ("http:" and the host
// first), without the last one's extension.
std::vector<std::string> AddressComponents(const std::string& url);

}  // namespace vexa::portal::test

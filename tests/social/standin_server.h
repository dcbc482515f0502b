// The stand-in microblog service in the test's own process, over HTTPS with the test
// certificates (or plain HTTP on loopback), plus a browser that walks its authorize page.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tools/microblog-standin/microblog_standin.h"

namespace vexa::test {

enum class Transport { kHttps, kHttpsMismatchedCertificate, kHttp };

class StandinServer {
public:
    explicit StandinServer(Transport transport = Transport::kHttps,
                           microblog::StandinSettings settings = {});
    ~StandinServer();

    std::string base() const { return base_; }  // "https://127.0.0.1:PORT"
    const std::string& caFile() const { return certificates_.ca_certificate; }
    microblog::MicroblogStandin& standin() { return standin_; }

    // Plays the user's browser on the authorize page at `pageUrl`: loads it, presses allow
    // (or deny) and answers where the service sends the browser back to ("" on failure).
    std::string Decide(const std::string& pageUrl, bool allow);

private:
    TempDir folder_;
    TestCertificates certificates_;
    microblog::MicroblogStandin standin_;
    std::unique_ptr<httplib::Server> server_;
    std::string base_;
    std::thread serving_;
};

}  // namespace vexa::test

/*
 * Serves the MicroblogStandin's routes from an httplib server on a free loopback port and plays a
 * browser against its authorize form. The constructor writes test certificates into a temporary
 * folder and picks plain HTTP or TLS with the matching or mismatched pair. It then mounts the
 * routes, binds, records the base address and runs the accept loop on a background thread, which
 * the destructor stops and joins.
 */
#include "tests/social/standin_server.h"

#include <stdexcept>

namespace vexa::test {

namespace {

std::string QueryOf(const std::string& url) {
    size_t mark = url.find('?');
    return mark == std::string::npos ? std::string() : url.substr(mark + 1);
}

}  // namespace

// The initialisers rely on the header's member order: folder_ must exist before certificates_
// writes files into its path.
StandinServer::StandinServer(Transport transport, microblog::StandinSettings settings)
    : folder_("vexa-standin"),
      certificates_(MakeTestCertificates(folder_.path())),
      standin_(std::move(settings)) {
    if (transport == Transport::kHttp) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        const CertificatePair& pair =
            transport == Transport::kHttps ? certificates_.matching : certificates_.mismatched;
        server_ = std::make_unique<httplib::SSLServer>(pair.certificate.c_str(), pair.key.c_str());
    }
    standin_.Mount(*server_);
    int port = server_->bind_to_any_port("127.0.0.1");
    // A failed bind throws, so no test runs against an address nobody listens on.
    if (port <= 0) {
        throw std::runtime_error("the stand-in cannot listen");
    }
    base_ = std::string(transport == Transport::kHttp ? "http" : "https") +
            "://127.0.0.1:" + std::to_string(port);
    // Binding already chose the port and set base_, so the thread only runs the accept loop.
    serving_ = std::thread([this] { server_->listen_after_bind(); });
}

StandinServer::~StandinServer() {
    // Stopping must come first, or join would block on a listen loop that never returns.
    server_->stop();
    serving_.join();
}

std::string StandinServer::Decide(const std::string& pageUrl, bool allow) {
    httplib::Client browser(base_);
    browser.set_ca_cert_path(certificates_.ca_certificate);
    browser.enable_server_certificate_verification(true);
    std::string path = pageUrl.substr(base_.size());
    auto page = browser.Get(path);
    if (!page || page->status != 200) {
        return {};
    }
    httplib::Params form;
    httplib::detail::parse_query_text(QueryOf(pageUrl), form);
    httplib::Params decision;
    // Only these three fields of the page's query go back in the form; the rest are dropped.
    for (const char* name : {"client_id", "redirect_uri", "state"}) {
        auto found = form.find(name);
        if (found != form.end()) {
            decision.emplace(name, found->second);
        }
    }
    decision.emplace("action", allow ? "allow" : "deny");
    auto answer = browser.Post("/2/oauth2/authorize", decision);
    if (!answer || answer->status != 302) {
        return {};
    }
    return answer->get_header_value("Location");
}

}  // namespace vexa::test

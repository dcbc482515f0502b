// A proxy in front of the stand-in portal that changes its answers, as a hostile portal (or
// someone between it and the app) would. The app is given the proxy's address; the proxy
// forwards each request to the portal, points the portal's own addresses in the answer back
// at itself, and lets the test change every JSON document before the app reads it.
#pragma once

#include <httplib.h>
#include <strings.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/scripted_http_server.h"
#include "tools/vexa-portal/portal_server.h"

namespace vexa::test {

class RewritingProxy {
public:
    // Runs on the proxy's connection threads, for each JSON document of an answer (also one
    // a script wraps) to the request for `target`.
    using Rewrite = std::function<void(const std::string& target, nlohmann::json& document)>;

    // The portal need not run yet; it must by the first request.
    RewritingProxy(const portal::PortalServer& portal, Rewrite rewrite)
        : portal_(portal), rewrite_(std::move(rewrite)) {
        server_.SetHandler([this](const ReceivedRequest& request) { return Forward(request); });
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

private:
    static bool Hop(const std::string& name) {
        static const char* const kHop[] = {"host",
                                           "connection",
                                           "content-length",
                                           "accept-encoding",
                                           "transfer-encoding",
                                           "content-encoding",
                                           "keep-alive"};
        for (const char* hop : kHop) {
            if (strcasecmp(name.c_str(), hop) == 0) {
                return true;
            }
        }
        return false;
    }

    static void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }

    ScriptedReply Forward(const ReceivedRequest& request) const {
        httplib::Request forward;
        forward.method = request.method;
        forward.path = request.target;
        forward.body = request.body;
        size_t line = request.raw.find("\r\n");
        while (line != std::string::npos && line + 2 < request.raw.size()) {
            const size_t end = request.raw.find("\r\n", line + 2);
            const std::string header = request.raw.substr(line + 2, end - line - 2);
            const size_t colon = header.find(':');
            if (colon != std::string::npos && !Hop(header.substr(0, colon))) {
                const size_t value = header.find_first_not_of(' ', colon + 1);
                forward.headers.emplace(header.substr(0, colon),
                                        value == std::string::npos ? "" : header.substr(value));
            }
            line = end;
        }
        const std::string portalBase = portal_.BaseUrl();
        httplib::Client client(portalBase);
        client.set_url_encode(false);
        const httplib::Result answer = client.send(forward);
        if (!answer) {
            return ScriptedReply::Status(502, "Bad Gateway");
        }
        std::string body = answer->body;
        const std::string type = answer->get_header_value("Content-Type");
        const bool text =
            type.find("text") != std::string::npos || type.find("json") != std::string::npos ||
            type.find("javascript") != std::string::npos || type.find("xml") != std::string::npos;
        if (text) {
            ReplaceAll(body, portalBase, BaseUrl());
        }
        const size_t open = body.find_first_of("{[");
        const size_t close = body.find_last_of("}]");
        if (text && open != std::string::npos && close != std::string::npos && open < close) {
            nlohmann::json document =
                nlohmann::json::parse(body.substr(open, close - open + 1), nullptr, false);
            if (!document.is_discarded()) {
                rewrite_(request.target, document);
                body = body.substr(0, open) +
                       document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                       body.substr(close + 1);
            }
        }
        std::string headers;
        for (const auto& [name, value] : answer->headers) {
            if (!Hop(name)) {
                std::string shown = value;
                ReplaceAll(shown, portalBase, BaseUrl());
                headers += name + ": " + shown + "\r\n";
            }
        }
        return ScriptedReply::Status(answer->status, "Proxied", headers, body);
    }

    const portal::PortalServer& portal_;
    const Rewrite rewrite_;
    ScriptedHttpServer server_;  // last: its threads call Forward until it is gone
};

}  // namespace vexa::test

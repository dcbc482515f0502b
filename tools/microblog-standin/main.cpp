// vexa-microblog-standin: the stand-in microblog service on loopback, for tests and demos.
#include <signal.h>

#include <charconv>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "tools/common/help_version.h"
#include "tools/microblog-standin/microblog_standin.h"

namespace {

constexpr const char kUsage[] =
    "usage: vexa-microblog-standin (--cert FILE --key FILE | --http) [--port N] [--remind-in S]\n"
    "       vexa-microblog-standin --help | --version\n"
    "\n"
    "Serves the microblog service's log-in and API on 127.0.0.1 and prints its base address.\n"
    "  --cert FILE --key FILE  serve HTTPS with this certificate and key (PEM)\n"
    "  --http                  serve plain HTTP instead (loopback tests only)\n"
    "  --port N                port to listen on (default 0: any free port)\n"
    "  --remind-in S           token lifetime the token answer states, in seconds (0: none)\n";

// Prints the message and then the full usage to stderr. It returns 2, which main hands back as the
// usage-error exit status.
int Fail(const std::string& message) {
    std::cerr << "vexa-microblog-standin: " << message << "\n" << kUsage;
    return 2;
}

// Only a whole number is accepted: "80" passes, while "80x" and "" fail because the parse must end
// at the text's end.
bool ParseNumber(const std::string& text, long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, "vexa-microblog-standin", kUsage)) {
        return 0;
    }
    std::string cert, key;
    bool plain_http = false;
    long long port = 0;
    vexa::microblog::StandinSettings settings;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A flag given last with no value gets an empty string. An empty --port or --remind-in
        // fails to parse, and an empty --cert or --key is caught by the mode check below.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--cert") {
            cert = next();
        } else if (arg == "--key") {
            key = next();
        } else if (arg == "--http") {
            plain_http = true;
        } else if (arg == "--port") {
            // The number is range-checked here, before the later narrowing cast to int.
            if (!ParseNumber(next(), port) || port < 0 || port > 65535) {
                return Fail("--port takes a number from 0 to 65535");
            }
        } else if (arg == "--remind-in") {
            if (!ParseNumber(next(), settings.remind_in) || settings.remind_in < 0) {
                return Fail("--remind-in takes a number of seconds");
            }
        } else {
            return Fail("unknown argument " + arg);
        }
    }
    // Exactly one mode must be chosen. Examples: "--http --cert a" fails, "--cert a" without --key
    // fails, and an empty command line fails.
    if (plain_http ? (!cert.empty() || !key.empty()) : (cert.empty() || key.empty())) {
        return Fail("give either --cert and --key, or --http");
    }

    // SIGINT and SIGTERM are taken by a thread of their own, which stops the server.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // The mask is set before the server and stopper threads exist, so they inherit it. A SIGINT or
    // SIGTERM then waits for the stopper's sigwait and is never delivered as a default kill.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::unique_ptr<httplib::Server> server;
    if (plain_http) {
        server = std::make_unique<httplib::Server>();
    } else {
        // is_valid below reports whether the certificate and key could be loaded.
        server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    }
    if (!server->is_valid()) {
        return Fail("cannot use the certificate " + cert + " with the key " + key);
    }
    // Request bodies are capped at 1 << 20 = 1048576 bytes.
    server->set_payload_max_length(1 << 20);
    vexa::microblog::MicroblogStandin standin(settings);
    standin.Mount(*server);

    // With port 0 the system picks a free port, and bind_to_any_port returns it or -1. A fixed
    // port is either used as given or turned into -1.
    int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                          : (server->bind_to_port("127.0.0.1", static_cast<int>(port))
                                 ? static_cast<int>(port)
                                 : -1);
    if (bound < 0) {
        return Fail("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    // std::endl flushes, so a process reading this output gets the base address before the server
    // starts serving.
    std::cout << (plain_http ? "http" : "https") << "://127.0.0.1:" << bound << std::endl;

    // The stopper holds server and stop_signals by reference. Both outlive it because main joins
    // it before returning.
    std::thread stopper([&server, &stop_signals] {
        int received = 0;
        sigwait(&stop_signals, &received);
        server->stop();
    });
    // This call returns once stop() has been called from the stopper, or when listening fails.
    bool served = server->listen_after_bind();
    if (stopper.joinable()) {
        // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread): blocked, so sigwait takes it
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return served ? 0 : 1;
}

// The stand-in portal: one HTTP server on loopback that answers every service under its own
// base address, serves the generated media, and shapes its answers by the knobs.
#pragma once

#include <httplib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/microblog-standin/microblog_standin.h"
#include "tools/vexa-portal/catalogue.h"
#include "tools/vexa-portal/comment_board.h"
#include "tools/vexa-portal/knobs.h"
#include "tools/vexa-portal/services.h"

namespace vexa::portal {

// Thrown by a handler for a request it cannot answer; becomes a 400 with the message.
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Feedback {
    std::string content, contact, version;
};

// Where the stand-in microblog service answers, below the portal's base address.
inline constexpr const char* kMicroblogPrefix = "/microblog";

struct PortalSettings {
    int port = 0;                     // 0: any free port
    std::filesystem::path media_dir;  // empty: no media are served
    size_t uploads = 0;               // uploaded clips; below the demo's own number: those
};

class PortalServer {
public:
    using Handler = std::function<void(PortalServer&, const httplib::Request&, httplib::Response&)>;

    static constexpr size_t kMaxFeedback = 100;

    explicit PortalServer(PortalSettings settings);
    ~PortalServer();  // stops serving
    PortalServer(const PortalServer&) = delete;
    PortalServer& operator=(const PortalServer&) = delete;

    // Binds 127.0.0.1 (the given port, and any free one for the upload list) and serves on
    // threads of its own.
    bool Start(std::string* error);
    void Stop();

    int port() const { return port_; }
    int upload_list_port() const { return upload_list_port_; }
    std::string BaseUrl() const;                                      // "http://127.0.0.1:PORT"
    std::string Url(Service service, const std::string& path) const;  // base, prefix and path
    std::string RootUrl(const std::string& path) const;               // page addresses

    const Catalogue& catalogue() const { return catalogue_; }
    CommentBoard& comments() { return comments_; }
    KnobTable& knobs() { return knobs_; }
    microblog::MicroblogStandin& microblog() { return microblog_; }
    const std::filesystem::path& media_dir() const { return settings_.media_dir; }

    // How many requests for that path (without its query) were served, for tests that count
    // what a client asked. Paths beyond the first kMaxCountedPaths are not counted.
    size_t Served(const std::string& path) const;
    // The same, summed over every counted path that starts with `prefix`.
    size_t ServedUnder(const std::string& prefix) const;
    static constexpr size_t kMaxCountedPaths = 4096;

    void AddFeedback(Feedback feedback);
    std::deque<Feedback> feedback() const;

    // Route registration for the service files: `path` is literal, below the service's prefix.
    void Get(Service service, const std::string& path, Handler handler);
    void Post(Service service, const std::string& path, Handler handler);
    // `pattern` is a regular expression of the whole path.
    void GetPattern(const std::string& pattern, Handler handler);

private:
    void Serve(const httplib::Request& request, httplib::Response& response,
               const Handler& handler);
    void AddKnobRoutes();

    const PortalSettings settings_;
    const Catalogue catalogue_;
    CommentBoard comments_;                        // locks itself
    KnobTable knobs_;                              // locks itself
    microblog::MicroblogStandin microblog_;        // locks itself; under kMicroblogPrefix
    httplib::Server server_;                       // thread-safe to stop from any thread
    httplib::Server upload_list_server_;           // the clip list at its own port's root
    std::thread listener_, upload_list_listener_;  // owned by the thread calling Start and Stop
    int port_ = 0;                                 // written by Start before any request is served
    int upload_list_port_ = 0;                     // likewise

    mutable std::mutex served_mutex_;
    std::map<std::string, size_t> served_;  // guarded by served_mutex_

    mutable std::mutex feedback_mutex_;
    std::deque<Feedback> feedback_;  // guarded by feedback_mutex_; the newest kMaxFeedback
};

}  // namespace vexa::portal

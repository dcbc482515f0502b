#include "tools/vexa-portal/portal_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// httplib refuses request bodies over 64 KiB before any handler runs.
constexpr size_t kMaxRequestBody = 64 * 1024;
constexpr int kWorkerThreads = 16;
// Bounds Start's wait loop. Each poll sleeps at least one millisecond, so the wait lasts ten
// seconds or more.
constexpr int kStartWaitMs = 10000;
constexpr const char* kKnobPath = "/_knobs";

std::string EscapeRegex(const std::string& literal) {
    // "$&" in the replacement stands for the whole match, so each special character gets a
    // backslash: "/a.php" becomes "/a\.php" and matches only a literal dot.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(literal, special, R"(\$&)");
}

// Sends the body in slices at the knob's rate and closes the connection once the cut is
// reached. The byte count runs over every range of the answer, as a socket would see it.
void ShapeBody(httplib::Response& response, const Knob& knob) {
    // The body moves into a shared pointer because the provider runs after ShapeBody returns,
    // possibly once per range, and must own its bytes.
    auto body = std::make_shared<const std::string>(std::move(response.body));
    response.body.clear();
    std::string content_type = response.get_header_value("Content-Type");
    // Shared by every call of the provider, so a cut counts the bytes of all ranges together.
    auto sent = std::make_shared<size_t>(0);
    // A rate gives about 20 slices a second. At 100000 bytes/s, slices are 5000 bytes, each
    // followed by a 50000-microsecond sleep. Without a rate, 16 KiB slices go out with no pause.
    const size_t slice =
        knob.bytes_per_second > 0 ? std::max<size_t>(knob.bytes_per_second / 20, 1) : 16 * 1024;
    response.set_content_provider(
        body->size(), content_type,
        [body, sent, slice, knob](size_t offset, size_t length, httplib::DataSink& sink) {
            const size_t end = std::min(offset + length, body->size());
            while (offset < end) {
                size_t n = std::min(slice, end - offset);
                if (knob.cut_after) {
                    if (*sent >= *knob.cut_after) {
                        return false;
                    }
                    // The last slice is trimmed so exactly cut_after bytes leave. The next pass
                    // then returns false and the connection closes.
                    n = std::min(n, *knob.cut_after - *sent);
                }
                // A failed write means the client is gone, and returning false ends the answer.
                if (!sink.write(body->data() + offset, n)) {
                    return false;
                }
                offset += n;
                *sent += n;
                if (knob.bytes_per_second > 0) {
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(n * 1000000 / knob.bytes_per_second));
                }
            }
            // A cut that falls exactly at the end of the body still closes the connection.
            return !(knob.cut_after && *sent >= *knob.cut_after && *sent < body->size());
        });
}

// A whole answer carries an ETag made from its bytes, and a request that names that tag
// gets 304 without them, as a real service lets a client check what it kept.
void TagEntity(const httplib::Request& request, httplib::Response& response) {
    // -1 means no handler set a status, which is taken as a plain 200.
    const bool whole = response.status == -1 || response.status == 200;
    // Only whole, non-empty GET answers get a tag. Range requests, other statuses and empty bodies
    // are left as they are.
    if (request.method != "GET" || !whole || response.body.empty() || !request.ranges.empty()) {
        return;
    }
    char tag[24];
    // The hash prints as at least 16 hex digits inside quotes. A 64-bit hash needs 19 bytes with
    // the terminator, which fits in the 24 of tag.
    std::snprintf(tag, sizeof tag, "\"%016zx\"", std::hash<std::string>{}(response.body));
    response.set_header("ETag", tag);
    // This is one exact string comparison, so a list of tags or a weak tag in If-None-Match does
    // not match and gets the full body.
    if (request.get_header_value("If-None-Match") == tag) {
        response.status = 304;
        response.body.clear();
    }
}

nlohmann::json KnobJson(const Knob& knob) {
    nlohmann::json json = {
        {"latency", knob.latency_ms}, {"status", knob.status}, {"rate", knob.bytes_per_second}};
    // A knob without a cut shows "cut": null.
    json["cut"] = knob.cut_after ? nlohmann::json(*knob.cut_after) : nlohmann::json(nullptr);
    return json;
}

}  // namespace

// Initializers run in member order, so catalogue_ reads uploads from the already moved-in
// settings_, and comments_ receives a catalogue that is already built.
PortalServer::PortalServer(PortalSettings settings)
    : settings_(std::move(settings)),
      catalogue_(Catalogue::Demo(settings_.uploads)),
      comments_(catalogue_),
      microblog_(microblog::StandinSettings{}) {}

PortalServer::~PortalServer() {
    Stop();
}

bool PortalServer::Start(std::string* error) {
    // Each connection is handled on one of 16 pool threads. The upload list server gets 2.
    server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server_.set_payload_max_length(kMaxRequestBody);
    server_.set_keep_alive_timeout(5);
    // bind_to_any_port returns the chosen port, or a negative number on failure. A failed
    // bind_to_port leaves port_ at 0, so the check below catches both cases.
    if (settings_.port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
    } else if (server_.bind_to_port("127.0.0.1", settings_.port)) {
        port_ = settings_.port;
    }
    if (port_ <= 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(settings_.port);
        // port_ returns to 0 so that port() and BaseUrl never report a port that failed.
        port_ = 0;
        return false;
    }
    upload_list_server_.new_task_queue = [] { return new httplib::ThreadPool(2); };
    upload_list_port_ = upload_list_server_.bind_to_any_port("127.0.0.1");
    if (upload_list_port_ <= 0) {
        *error = "cannot listen on a second port for the upload list";
        upload_list_port_ = 0;
        return false;
    }
    // All routes are added here, before either listener thread starts, so no request meets a
    // half-built route table.
    AddKnobRoutes();
    AddListRoutes(*this);
    AddSearchRoutes(*this);
    AddDetailRoutes(*this);
    AddLiveRoutes(*this);
    AddCommentRoutes(*this);
    AddAccountRoutes(*this);
    AddMediaRoutes(*this);
    // Microblog routes are mounted straight on server_, so they pass through neither Serve's
    // counting nor the knobs.
    microblog_.Mount(server_, kMicroblogPrefix);
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    upload_list_listener_ = std::thread([this] { upload_list_server_.listen_after_bind(); });
    // A stop that comes before the servers run their loops would be lost, and the join in
    // Stop would wait forever; so Start returns once both loops run.
    for (int waited_ms = 0;
         waited_ms < kStartWaitMs && !(server_.is_running() && upload_list_server_.is_running());
         ++waited_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_.is_running() || !upload_list_server_.is_running()) {
        *error = "the server did not start listening";
        // Stop joins whichever listener thread did start, so a failed Start leaves no thread
        // running.
        Stop();
        return false;
    }
    return true;
}

void PortalServer::Stop() {
    // The joinable checks make a second Stop do nothing, and likewise the destructor after an
    // early failed Start.
    if (listener_.joinable()) {
        server_.stop();
        listener_.join();
    }
    if (upload_list_listener_.joinable()) {
        upload_list_server_.stop();
        upload_list_listener_.join();
    }
}

std::string PortalServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string PortalServer::Url(Service service, const std::string& path) const {
    return BaseUrl() + std::string(ServicePrefix(service)) + path;
}

std::string PortalServer::RootUrl(const std::string& path) const {
    return BaseUrl() + path;
}

void PortalServer::AddFeedback(Feedback feedback) {
    std::lock_guard lock(feedback_mutex_);
    feedback_.push_back(std::move(feedback));
    // Keeps only the newest kMaxFeedback entries by dropping the oldest.
    if (feedback_.size() > kMaxFeedback) {
        feedback_.pop_front();
    }
}

std::deque<Feedback> PortalServer::feedback() const {
    std::lock_guard lock(feedback_mutex_);
    // Returns a copy taken under the lock, so the caller can read it while requests keep adding
    // entries.
    return feedback_;
}

void PortalServer::Get(Service service, const std::string& path, Handler handler) {
    // Upload list routes are registered twice: by the bare path at the second server's root, and
    // below the service prefix on the main server like every other route.
    if (service == Service::kUploadList) {
        upload_list_server_.Get(EscapeRegex(path), [this, handler](const httplib::Request& request,
                                                                   httplib::Response& response) {
            Serve(request, response, handler);
        });
    }
    GetPattern(EscapeRegex(std::string(ServicePrefix(service)) + path), std::move(handler));
}

void PortalServer::Post(Service service, const std::string& path, Handler handler) {
    server_.Post(EscapeRegex(std::string(ServicePrefix(service)) + path),
                 [this, handler = std::move(handler)](const httplib::Request& request,
                                                      httplib::Response& response) {
                     Serve(request, response, handler);
                 });
}

void PortalServer::GetPattern(const std::string& pattern, Handler handler) {
    server_.Get(pattern, [this, handler = std::move(handler)](const httplib::Request& request,
                                                              httplib::Response& response) {
        Serve(request, response, handler);
    });
}

size_t PortalServer::Served(const std::string& path) const {
    std::lock_guard<std::mutex> lock(served_mutex_);
    const auto found = served_.find(path);
    return found != served_.end() ? found->second : 0;
}

size_t PortalServer::ServedUnder(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(served_mutex_);
    size_t count = 0;
    // The map is sorted, so every key that starts with the prefix follows lower_bound(prefix) in
    // one run. With keys "/a", "/a/b", "/ab" and "/b", prefix "/a" sums the first three and stops
    // at "/b".
    for (auto it = served_.lower_bound(prefix);
         it != served_.end() && it->first.starts_with(prefix); ++it) {
        count += it->second;
    }
    return count;
}

void PortalServer::Serve(const httplib::Request& request, httplib::Response& response,
                         const Handler& handler) {
    {
        std::lock_guard<std::mutex> lock(served_mutex_);
        // Once kMaxCountedPaths distinct paths are known, new paths are no longer added but known
        // ones keep counting, which caps the map's size.
        if (served_.size() < kMaxCountedPaths || served_.count(request.path) != 0) {
            ++served_[request.path];
        }
    }
    std::optional<Knob> knob = knobs_.Match(request.path);
    // The delay sleeps on the worker thread that serves this request, before the handler runs.
    if (knob && knob->latency_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(knob->latency_ms));
    }
    // A forced status replaces the handler entirely, so the handler is not called.
    if (knob && knob->status != 0) {
        response.status = knob->status;
        response.set_content(
            "vexa-portal: failing with status " + std::to_string(knob->status) + " as told\n",
            "text/plain; charset=utf-8");
    } else {
        try {
            handler(*this, request, response);
        } catch (const BadRequest& bad) {
            response.status = 400;
            response.set_content(std::string("vexa-portal: ") + bad.what() + "\n",
                                 "text/plain; charset=utf-8");
        }
    }
    // Shaping and tagging exclude each other. A shaped answer never gets an ETag or a 304, and an
    // unshaped forced-status answer is sent as set, without a tag.
    if (knob && knob->shapes_body()) {
        ShapeBody(response, *knob);
    } else if (!knob || knob->status == 0) {
        TagEntity(request, response);
    }
}

void PortalServer::AddKnobRoutes() {
    // Knob routes go straight to server_, outside Serve, so they are not counted and no knob can
    // delay or fail them.
    server_.Get(kKnobPath, [this](const httplib::Request&, httplib::Response& response) {
        nlohmann::json all = nlohmann::json::object();
        for (const auto& [prefix, knob] : knobs_.Snapshot()) {
            // A knob on the empty prefix is listed under "/".
            all[prefix.empty() ? "/" : prefix] = KnobJson(knob);
        }
        ReplyJson(response, all);
    });
    server_.Post(kKnobPath, [this](const httplib::Request& request, httplib::Response& response) {
        std::string error;
        std::optional<KnobSetting> setting = KnobSettingFromParams(request.params, &error);
        if (!setting) {
            response.status = 400;
            response.set_content("vexa-portal: " + error + "\n", "text/plain; charset=utf-8");
            return;
        }
        // A setting the table refuses gets a 400 that names the table's limits.
        if (!knobs_.Set(*setting)) {
            response.status = 400;
            response.set_content("vexa-portal: too many knobs, or a path longer than " +
                                     std::to_string(KnobTable::kMaxPrefixBytes) + " bytes\n",
                                 "text/plain; charset=utf-8");
            return;
        }
        // The reply echoes the knob in the same form as the GET listing.
        ReplyJson(response, KnobJson(setting->knob));
    });
    server_.Delete(kKnobPath, [this](const httplib::Request& request, httplib::Response& response) {
        // Without a path parameter, Clear is given no path at all.
        knobs_.Clear(request.has_param("path") ? std::optional(request.get_param_value("path"))
                                               : std::nullopt);
        ReplyJson(response, nlohmann::json::object());
    });
}

}  // namespace vexa::portal

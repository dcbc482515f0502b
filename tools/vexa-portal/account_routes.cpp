// The upgrade service, the feedback page and the user's uploaded clips.
#include "tools/vexa-portal/record_json.h"
#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// Both the upgrade check and the download page report this value, so they always agree.
constexpr const char* kNewestVersion = "2.10";
// These limits count bytes of UTF-8, not characters. A Chinese character takes three bytes, so
// 2000 bytes hold about 666 of them.
constexpr size_t kMaxFeedbackBytes = 2000;
constexpr size_t kMaxContactBytes = 200;
constexpr size_t kMaxVersionBytes = 32;

void ServeFeedback(PortalServer& server, const httplib::Request& request,
                   httplib::Response& response) {
    const httplib::Params params = FormParams(request);
    Feedback feedback{FormValue(params, "c"), FormValue(params, "e"), FormValue(params, "v")};
    // Empty content is refused before the length checks, and nothing is stored on either refusal.
    if (feedback.content.empty()) {
        throw BadRequest("feedback needs its content (c)");
    }
    if (feedback.content.size() > kMaxFeedbackBytes || feedback.contact.size() > kMaxContactBytes ||
        feedback.version.size() > kMaxVersionBytes) {
        throw BadRequest("feedback too long");
    }
    // Feedback is stored only after every check has passed.
    server.AddFeedback(std::move(feedback));
    response.set_content(
        "<!DOCTYPE html>\n<html><head><meta "
        "charset=\"utf-8\"></head><body>感谢您的反馈！</body></html>\n",
        "text/html; charset=utf-8");
}

void ServeUploads(const PortalServer& server, const httplib::Request& request,
                  httplib::Response& response) {
    // start counts uploads to skip, not clips; limit caps how many uploads come back.
    const int start = IntParam(request, "start", 0, 0, 1000000);
    const int limit = IntParam(request, "limit", 20, 1, 100);
    nlohmann::json result = nlohmann::json::array();
    int skipped = 0;
    // Every signed-in user sees the demo uploads; without a user id there are none.
    if (!TextParam(request, "id").empty()) {
        for (const Clip& clip : server.catalogue().clips()) {
            // Because of ||, skipped grows only for uploads. Once the limit is reached the loop
            // runs on but adds nothing. With start 2 and limit 3, the first two uploads are
            // skipped and the next three are returned.
            if (clip.scid.empty() || skipped++ < start ||
                result.size() >= static_cast<size_t>(limit)) {
                continue;
            }
            result.push_back({{"title", clip.title},
                              {"img", ThumbnailUrl(server, clip.vid, "_1.jpg")},
                              {"createtime", std::to_string(clip.created)},
                              {"url", ClipPageUrl(server, clip)},
                              {"length", std::to_string(clip.length_s)},
                              {"scid", clip.scid}});
        }
    }
    // Without an id the reply is a result holding an empty array.
    ReplyJson(response, {{"result", result}});
}

}  // namespace

void AddAccountRoutes(PortalServer& portal) {
    portal.Get(Service::kUpgrade, "/js/5/20120202/13.json",
               [](PortalServer& server, const httplib::Request&, httplib::Response& response) {
                   // The download address is built from the upgrade service's own URL and points
                   // at the page registered next.
                   ReplyJson(response, {{"version", kNewestVersion},
                                        {"url", server.Url(Service::kUpgrade, "/download/")}});
               });
    portal.Get(
        Service::kUpgrade, "/download/",
        [](PortalServer&, const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>Vexa视频 " +
                    std::string(kNewestVersion) + "</body></html>\n",
                "text/html; charset=utf-8");
        });
    // Feedback arrives as a form POST on the hosted-admin service; the upload list is a GET on its
    // own service.
    portal.Post(Service::kHostedAdmin, "/admin/page/feedback-iphone.php", ServeFeedback);
    portal.Get(Service::kUploadList, "/vexa_videos.php", ServeUploads);
}

}  // namespace vexa::portal

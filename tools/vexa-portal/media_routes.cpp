// Play lists of the open platform, their segments (FLV ones from a start offset), single
// episode streams, uploaded clips and pictures.
#include <charconv>
#include <functional>

#include "tools/vexa-portal/media_files.h"
#include "tools/vexa-portal/media_store.h"
#include "tools/vexa-portal/record_json.h"
#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// Length of the FLV file header that ServeFlvFrom copies ahead of a resumed segment. A start at or
// below it gets the whole file.
constexpr size_t kFlvHeaderSize = 9;
// The largest nine-digit number, the same bound the segment route's regex puts on a vid, so both
// ways of naming a vid accept the same range.
constexpr int kMaxId = 999999999;

// Any format other than kHlv maps to "ts". The result is the extension that the segment route's
// pattern matches.
const char* Extension(SegmentFormat format) {
    return format == SegmentFormat::kHlv ? "hlv" : "ts";
}

// A missing or wrong app_key is a 400 through BadRequest, and an unknown vid is a 404 with an
// error document. Otherwise the answer has one durl entry per segment.
void ServePlayList(const PortalServer& server, const httplib::Request& request,
                   httplib::Response& response) {
    if (TextParam(request, "app_key") != kPlayListAppKey) {
        throw BadRequest("missing or unknown app_key");
    }
    std::optional<Playable> playable =
        server.catalogue().FindPlayable(IntParam(request, "vid", 0, 0, kMaxId));
    if (!playable) {
        response.status = 404;
        response.set_content(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<video><result>error</result></video>\n",
            "text/xml; charset=utf-8");
        return;
    }
    // Every segment is counted at the fixed kSegmentMs, so the listed lengths add up to
    // timelength.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<video>\n<result>suee</result>\n<timelength>" +
        std::to_string(playable->segments * kSegmentMs) + "</timelength>\n<vname><![CDATA[" +
        playable->title + "]]></vname>\n";
    for (int i = 0; i < playable->segments; ++i) {
        // Built with RootUrl, so the URLs carry the port the server actually bound and no service
        // prefix.
        const std::string url =
            server.RootUrl("/media/v/" + std::to_string(playable->vid) + "/" + std::to_string(i) +
                           "." + Extension(playable->format));
        xml += "<durl>\n<order>" + std::to_string(i + 1) + "</order>\n<length>" +
               std::to_string(kSegmentMs) + "</length>\n<url><![CDATA[" + url +
               "]]></url>\n</durl>\n";
    }
    xml += "</video>\n";
    response.set_content(xml, "text/xml; charset=utf-8");
}

// As FLV streaming servers answer "?start=N": the FLV header and an empty first
// previous-tag size, then the file from byte N (a tag boundary the keyframe index gave).
void ServeFlvFrom(const std::string& file, const std::string& start_text,
                  httplib::Response& response) {
    // A missing or empty start means 0, which sends the whole file.
    long long start = 0;
    if (!start_text.empty()) {
        auto [end, ec] =
            std::from_chars(start_text.data(), start_text.data() + start_text.size(), start);
        // from_chars takes a leading minus but no plus sign or spaces, and the end check rejects
        // trailing text such as "12abc". Negatives are refused separately.
        if (ec != std::errc() || end != start_text.data() + start_text.size() || start < 0) {
            throw BadRequest("start must be a byte position");
        }
    }
    // A start at or past the file's size is a 416. Start 0 never is, even for an empty file.
    if (start > 0 && static_cast<unsigned long long>(start) >= file.size()) {
        response.status = 416;
        response.set_content("vexa-portal: start is beyond the end of the segment\n", "text/plain");
        return;
    }
    // Offsets 0 through 9 lie inside the header, so the file goes out unchanged.
    if (start <= static_cast<long long>(kFlvHeaderSize)) {
        response.set_content(file, "video/x-flv");
        return;
    }
    // Example: for a 5000-byte file with start=100, this sends 9 header bytes, four zero bytes,
    // then bytes 100 to 4999, which is 4913 bytes in all.
    std::string body = file.substr(0, kFlvHeaderSize) + std::string(4, '\0');
    body.append(file, static_cast<size_t>(start));
    response.set_content(body, "video/x-flv");
}

void ServeSegment(const PortalServer& server, const httplib::Request& request,
                  httplib::Response& response) {
    // The route regex allows at most nine digits for the vid and three for the index, so stoi
    // cannot throw here.
    const int vid = std::stoi(request.matches[1].str());
    const int index = std::stoi(request.matches[2].str());
    const SegmentFormat format =
        request.matches[3].str() == "hlv" ? SegmentFormat::kHlv : SegmentFormat::kTs;
    std::optional<Playable> playable = server.catalogue().FindPlayable(vid);
    // A segment asked in the other format, or past the video's segment count, gets a 404 with an
    // empty body.
    if (!playable || index >= playable->segments || playable->format != format) {
        response.status = 404;
        return;
    }
    // Segment indexes wrap around the kSegmentFiles generated files, so a long video reuses the
    // same few segments.
    const std::string name = SegmentFileName(index % kSegmentFiles, format);
    std::optional<std::string> file = ReadMediaFile(server, name);
    if (!file) {
        ReplyMediaMissing(name, response);
        return;
    }
    if (format == SegmentFormat::kHlv) {
        // Only FLV segments honour ?start. TS segments always go out whole.
        ServeFlvFrom(*file, TextParam(request, "start"), response);
    } else {
        response.set_content(*file, "video/mp2t");
    }
}

}  // namespace

void AddMediaRoutes(PortalServer& portal) {
    portal.Get(Service::kOpenPlatform, "/playurl/v_play", ServePlayList);
    // Registered at the root, outside any service prefix, which is where the play list's RootUrl
    // addresses point.
    portal.GetPattern(R"(/media/v/([0-9]{1,9})/([0-9]{1,3})\.(ts|hlv))", ServeSegment);
    portal.Get(
        Service::kPlayAddress, "/v_play_ipad.php",
        [](PortalServer& server, const httplib::Request& request, httplib::Response& response) {
            // Any episode the catalogue finds gets the same generated upload clip. Only whether
            // the lookup succeeds decides between that clip and a 404.
            const Episode* episode = nullptr;
            if (server.catalogue().FindEpisode(IntParam(request, "vid", 0, 0, kMaxId), &episode) ==
                nullptr) {
                response.status = 404;
                return;
            }
            ServeMediaFile(server, kUploadClipFile, "video/mp4", response);
        });
    portal.GetPattern(
        std::string(ServicePrefix(Service::kUpload)) + R"(/stream/\[([A-Za-z0-9_-]{1,64})\]\.mp4)",
        [](PortalServer& server, const httplib::Request& request, httplib::Response& response) {
            // The id between the literal square brackets is looked up as text. A known id gets the
            // shared upload clip, and an unknown one gets a 404.
            if (server.catalogue().FindUpload(request.matches[1].str()) == nullptr) {
                response.status = 404;
                return;
            }
            ServeMediaFile(server, kUploadClipFile, "video/mp4", response);
        });
    // Every picture address maps onto one of the few generated pictures.
    portal.GetPattern(R"(/img/([A-Za-z0-9_]{1,64})\.jpg)", [](PortalServer& server,
                                                              const httplib::Request& request,
                                                              httplib::Response& response) {
        // The same name always hashes to the same picture while the process runs, so each address
        // keeps a stable thumbnail.
        const size_t pick = std::hash<std::string>{}(request.matches[1].str()) % kThumbnailFiles;
        ServeMediaFile(server, ThumbnailFileName(static_cast<int>(pick)), "image/jpeg", response);
    });
}

}  // namespace vexa::portal

/*
 * Loads one generated media file from the portal's media folder into memory, and turns a failure
 * into a 503 that names the file. ServeMediaFile joins the two for handlers that send a file
 * whole.
 */
#include "tools/vexa-portal/media_store.h"

#include <fstream>
#include <sstream>

namespace vexa::portal {
namespace {

// 64 MiB. A larger file is refused as if it were missing, rather than read into one string.
constexpr std::uintmax_t kMaxMediaFile = 64 * 1024 * 1024;

}  // namespace

std::optional<std::string> ReadMediaFile(const PortalServer& server, const std::string& name) {
    if (server.media_dir().empty()) {
        return std::nullopt;
    }
    const std::filesystem::path path = server.media_dir() / name;
    std::error_code ec;
    // The error_code form reports a missing file, or one whose size cannot be read, without
    // throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxMediaFile) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A read that fails after the size check also gives no bytes.
    if (!in) {
        return std::nullopt;
    }
    return std::move(bytes).str();
}

void ReplyMediaMissing(const std::string& name, httplib::Response& response) {
    response.status = 503;
    response.set_content(
        "vexa-portal: no media file " + name + " (start the portal with --media-dir DIR)\n",
        "text/plain; charset=utf-8");
}

void ServeMediaFile(const PortalServer& server, const std::string& name,
                    const std::string& content_type, httplib::Response& response) {
    std::optional<std::string> bytes = ReadMediaFile(server, name);
    if (!bytes) {
        ReplyMediaMissing(name, response);
        return;
    }
    response.set_content(*bytes, content_type);
}

}  // namespace vexa::portal

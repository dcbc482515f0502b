// Reading the generated media files for an answer.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "tools/vexa-portal/portal_server.h"

namespace vexa::portal {

// The file's bytes; none when the portal has no media folder or the file is missing.
std::optional<std::string> ReadMediaFile(const PortalServer& server, const std::string& name);

// Answers with the whole file (ranges are handled by the server), or 503 naming what is
// missing.
void ServeMediaFile(const PortalServer& server, const std::string& name,
                    const std::string& content_type, httplib::Response& response);
void ReplyMediaMissing(const std::string& name, httplib::Response& response);

}  // namespace vexa::portal

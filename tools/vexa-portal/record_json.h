// The catalogue's entries as the services' items: each service names the same facts with
// keys of its own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/vexa-portal/beijing_time.h"
#include "tools/vexa-portal/catalogue.h"
#include "tools/vexa-portal/portal_server.h"

namespace vexa::portal {

std::string ClipPageUrl(const PortalServer& server, const Clip& clip);  // ".../v/b/VID-1.html"
std::string EpisodePageUrl(const PortalServer& server, const Programme& programme,
                           const Episode& episode);
std::string ThumbnailUrl(const PortalServer& server, int id, const std::string& suffix);
std::string GenreNumbers(const Programme& programme);  // "1,3,30"-style text
std::string GenreNames(const Programme& programme);    // names joined by one space

nlohmann::json ProgrammeListItem(const PortalServer& server, const Programme& programme);

}  // namespace vexa::portal

// Each family of services registers its routes on the server.
#pragma once

#include "tools/vexa-portal/portal_server.h"

namespace vexa::portal {

void AddListRoutes(PortalServer& portal);     // channel lists, programme lists, music, top lists
void AddSearchRoutes(PortalServer& portal);   // search, hot keywords
void AddDetailRoutes(PortalServer& portal);   // details, related, recommendations, pages
void AddLiveRoutes(PortalServer& portal);     // live programmes, sports, live playlists, guide
void AddCommentRoutes(PortalServer& portal);  // comment pages, counts, submission
void AddAccountRoutes(PortalServer& portal);  // upgrade, feedback, uploaded clips
void AddMediaRoutes(PortalServer& portal);    // play lists, segments, streams, pictures

}  // namespace vexa::portal

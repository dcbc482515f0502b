// Each family of services registers its routes on the server.
#pragma once

#include "tools/vexa-portal/portal_server.h"

namespace vexa::portal {

void AddListRoutes(PortalServer& server);     // channel lists, programme lists, music, top lists
void AddSearchRoutes(PortalServer& server);   // search, hot keywords
void AddDetailRoutes(PortalServer& server);   // details, related, recommendations, pages
void AddLiveRoutes(PortalServer& server);     // live programmes, sports, live playlists, guide
void AddCommentRoutes(PortalServer& server);  // comment pages, counts, submission
void AddAccountRoutes(PortalServer& server);  // upgrade, feedback, uploaded clips
void AddMediaRoutes(PortalServer& server);    // play lists, segments, streams, pictures

}  // namespace vexa::portal

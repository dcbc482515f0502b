// What a hand-picked item's address says about it: a live playlist to play as it is, or one
// of the portal's page shapes from which the video, its detail service and its single
// episode can be told.
#pragma once

#include <string_view>

#include "data/address_templates.h"
#include "data/video.h"

namespace vexa {

// For an address beginning with "http": sets playUrl for a live address; otherwise sets
// shareUrl and whatever the page's shape gives. The caller sets the channel type.
void applyRecommendedAddress(Video& video, std::string_view url, const AddressTemplates& urls);

}  // namespace vexa

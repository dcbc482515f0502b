// Ids for the user's uploaded clips, which the portal gives none: the player keys positions
// and the play list by id, so an upload needs one that no portal video can have. Portal ids
// are positive; these are negative, and the same clip gets the same id in every run, so its
// position is found again and lands on no other video.
#pragma once

#include <string>

namespace vexa {

// From the clip's id (`scid`); a clip without one gets an id of its own for this run.
int uploadVideoId(const std::string& clipId);

}  // namespace vexa

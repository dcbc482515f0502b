// Which addresses may be handed to a player. The portal names the media it serves, but what
// it names is outside input: a player given a file path reads that file, and the engine keeps
// its cache files ("desc", "0.mav", ...) beside a playlist it is given. So an address plays
// only when it is a web address, or a file inside the client's own data folder, where the
// resolver writes its playlists and the downloads keep theirs.
#pragma once

#include <string_view>

namespace vexa {

enum class MediaSource {
    kRefused,  // neither of the others: no player may be given it
    kWeb,      // an http or https address
    kOwnFile,  // a file inside the app's data folder
};

// An http or https address, the scheme in any case: the scheme, "://", a host, and no byte
// in the whole that is a blank or a control character.
bool isWebAddress(std::string_view address);

// A web address, else a local path that lies inside the app's data folder once ".." and
// symbolic links are resolved; anything else, any other scheme ("file:", "javascript:") and
// the empty text included, is refused.
MediaSource mediaSourceOf(std::string_view address);

}  // namespace vexa

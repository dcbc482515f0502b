// The cause of a failed open in words, for the tools' messages: a missing or unreadable file,
// a server that cannot be reached or did not answer, an error status, or an answer that is
// not what was asked for.
#pragma once

#include <string>

// `what` names the kind of thing the address should have given: "a playlist", "media".
// A remote address is asked once more to learn how it fails.
std::string describe_open_failure(const std::string& address, const std::string& what);

// Taking entities and markup out of the texts the services send with HTML in them.
#pragma once

#include <string>
#include <string_view>

namespace vexa {

// Replaces "&amp;", "&nbsp;" and "&quot;", then removes spans from the first "<" (or "&lt;"
// when there is no "<") through the first ">" (or "&gt;" when there is no ">") for as long
// as both exist and the opening one comes first. Runs in time linear in the text, whatever
// the text holds.
std::string stripHtml(std::string_view text);

}  // namespace vexa

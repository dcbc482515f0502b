// The client configuration that points every service at a running portal.
#pragma once

#include <filesystem>
#include <string>

namespace vexa::portal {

// The configuration text: one "<service>_host" key per service with its base address, and
// the application keys.
std::string ClientConfigJson(const std::string& portal_base_url);

// Writes it through a temporary file and a rename, so a reader never sees half of it.
bool WriteClientConfig(const std::filesystem::path& file, const std::string& portal_base_url,
                       std::string* error);

}  // namespace vexa::portal

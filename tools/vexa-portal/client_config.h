// The client configuration that points every service at a running portal.
#pragma once

#include <filesystem>
#include <string>

namespace vexa::portal {

// The configuration text, in the keys of the client's configuration file: each service's
// base address, the upload partner's host and list port, and the application keys.
std::string ClientConfigJson(const std::string& portal_base_url, int upload_list_port);

// Writes it through a temporary file and a rename, so a reader never sees half of it.
bool WriteClientConfig(const std::filesystem::path& file, const std::string& portal_base_url,
                       int upload_list_port, std::string* error);

}  // namespace vexa::portal

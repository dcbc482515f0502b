#include "tools/vexa-portal/client_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "tools/vexa-portal/services.h"

namespace vexa::portal {

std::string ClientConfigJson(const std::string& portal_base_url) {
    nlohmann::ordered_json config;
    for (const ServiceInfo& info : kServices) {
        config[std::string(info.config_key)] = portal_base_url + std::string(info.prefix);
    }
    config["play_list_app_key"] = kPlayListAppKey;
    config["live_list_app_key"] = kLiveListAppKey;
    config["sports_app_key"] = kSportsAppKey;
    config["comment_source"] = kCommentSource;
    return config.dump(2) + "\n";
}

bool WriteClientConfig(const std::filesystem::path& file, const std::string& portal_base_url,
                       std::string* error) {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ClientConfigJson(portal_base_url);
        out.close();
        if (!out) {
            *error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        *error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace vexa::portal

/*
 * Builds the client's JSON configuration from the service table and the portal's base address, and
 * writes it to disk. ClientConfigJson gives each service that has a configuration key a base URL
 * made of portal_base_url followed by the service prefix, then adds the upload partner, list port,
 * application keys and microblog base. WriteClientConfig writes that text to a ".tmp" sibling and
 * renames it over the target, reporting any failure through the error string.
 */
#include "tools/vexa-portal/client_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "tools/vexa-portal/portal_server.h"
#include "tools/vexa-portal/services.h"

namespace vexa::portal {

std::string ClientConfigJson(const std::string& portal_base_url, int upload_list_port) {
    // ordered_json keeps keys in insertion order, so the file lists the services in table order
    // and then the fixed keys.
    nlohmann::ordered_json config;
    for (const ServiceInfo& info : kServices) {
        // Services with an empty config_key still exist in the table but get no entry in the
        // client's configuration.
        if (!info.config_key.empty()) {
            config[std::string(info.config_key)] = portal_base_url + std::string(info.prefix);
        }
    }
    // The client puts ":" and the list port after the partner's host, so the host goes
    // without a port; its streams are then asked on the default port.
    config["uploadPartnerService"] = "http://127.0.0.1";
    config["uploadListPort"] = upload_list_port;
    config["playListAppKey"] = kPlayListAppKey;
    config["liveListAppKey"] = kLiveListAppKey;
    config["liveSportsAppKey"] = kSportsAppKey;
    config["commentSourceKey"] = kCommentSource;
    config["microblogServiceBase"] = portal_base_url + kMicroblogPrefix;
    // Indented by two spaces, with a closing newline.
    return config.dump(2) + "\n";
}

bool WriteClientConfig(const std::filesystem::path& file, const std::string& portal_base_url,
                       int upload_list_port, std::string* error) {
    std::filesystem::path temporary = file;
    // The suffix is appended to the whole file name, so "client.json" becomes "client.json.tmp" in
    // the same directory, and the rename stays within one directory.
    temporary += ".tmp";
    {
        // trunc overwrites any temporary left behind by an earlier failed run.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ClientConfigJson(portal_base_url, upload_list_port);
        // Closing before the check makes flush errors show up in the stream state.
        out.close();
        if (!out) {
            *error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // Removes the temporary file so a failed rename leaves no stray ".tmp" behind.
        std::filesystem::remove(temporary, ec);
        *error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace vexa::portal

// The portal's services: each answers under a base address of its own on the portal, so the
// client's configuration maps every service to it independently.
#pragma once

#include <array>
#include <string_view>

namespace vexa::portal {

enum class Service {
    kList,
    kVideoSite,
    kMusic,
    kRankingA,
    kRankingB,
    kOpenPlatform,
    kPlayAddress,
    kRecommendation,
    kComment,
    kLive,
    kHostedAdmin,
    kHostedStorage,
    kSearch,
    kUpgrade,
    kUploadList,
    kUpload,
};

struct ServiceInfo {
    Service service;
    std::string_view config_key;  // key of its base address in the client configuration
    std::string_view prefix;      // path under which the portal serves it
};

inline constexpr std::array<ServiceInfo, 16> kServices{{
    {Service::kList, "list_host", "/list"},
    {Service::kVideoSite, "video_site_host", "/site"},
    {Service::kMusic, "music_host", "/music"},
    {Service::kRankingA, "ranking_a_host", "/ranking-a"},
    {Service::kRankingB, "ranking_b_host", "/ranking-b"},
    {Service::kOpenPlatform, "open_platform_host", "/open"},
    {Service::kPlayAddress, "play_address_host", "/play"},
    {Service::kRecommendation, "recommendation_host", "/recommend"},
    {Service::kComment, "comment_host", "/comment"},
    {Service::kLive, "live_host", "/live"},
    {Service::kHostedAdmin, "hosted_admin_host", "/hosted-admin"},
    {Service::kHostedStorage, "hosted_storage_host", "/hosted-storage"},
    {Service::kSearch, "search_host", "/search"},
    {Service::kUpgrade, "upgrade_host", "/upgrade"},
    {Service::kUploadList, "upload_list_host", "/upload-list"},
    {Service::kUpload, "upload_host", "/upload"},
}};

inline constexpr std::string_view ServicePrefix(Service service) {
    return kServices[static_cast<size_t>(service)].prefix;
}

// The application keys the portal's queries carry; the client sends the same values.
inline constexpr std::string_view kPlayListAppKey = "9052716483";
inline constexpr std::string_view kLiveListAppKey = "8520914736";
inline constexpr std::string_view kSportsAppKey = "6185047361";
inline constexpr std::string_view kCommentSource = "5720461938";

}  // namespace vexa::portal

// The portal's services: each answers under a base address of its own on the portal, so the
// client's configuration maps every service to it independently. The upload partner's clip
// list also answers at the root of a port of its own, as the client asks it on the partner's
// host with the list port put after it.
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
    // Key of its base address in the client configuration; the upload partner's two services
    // are one host there (with the list's port apart), so they have none.
    std::string_view config_key;
    std::string_view prefix;  // path under which the portal serves it
};

inline constexpr std::array<ServiceInfo, 16> kServices{{
    {Service::kList, "listService", "/list"},
    {Service::kVideoSite, "videoSite", "/site"},
    {Service::kMusic, "musicService", "/music"},
    {Service::kRankingA, "rankingServiceA", "/ranking-a"},
    {Service::kRankingB, "rankingServiceB", "/ranking-b"},
    {Service::kOpenPlatform, "openPlatform", "/open"},
    {Service::kPlayAddress, "playAddressService", "/play"},
    {Service::kRecommendation, "recommendationService", "/recommend"},
    {Service::kComment, "commentService", "/comment"},
    {Service::kLive, "liveService", "/live"},
    {Service::kHostedAdmin, "hostedAdminService", "/hosted-admin"},
    {Service::kHostedStorage, "hostedStorage", "/hosted-storage"},
    {Service::kSearch, "searchService", "/search"},
    {Service::kUpgrade, "upgradeService", "/upgrade"},
    {Service::kUploadList, "", "/upload-list"},
    {Service::kUpload, "", "/upload"},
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

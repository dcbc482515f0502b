// Address templates on one distinct host per service, so a test sees which service an address
// goes to.
#pragma once

#include "data/address_templates.h"

namespace vexa::test {

inline DataConfig DistinctHostsConfig() {
    DataConfig config;
    config.listService = "http://list";
    config.videoSite = "http://site";
    config.musicService = "http://music";
    config.rankingServiceA = "http://ranka";
    config.rankingServiceB = "http://rankb";
    config.openPlatform = "http://open";
    config.playAddressService = "http://play";
    config.recommendationService = "http://recommend";
    config.commentService = "http://comment";
    config.liveService = "http://live";
    config.hostedAdminService = "http://admin";
    config.hostedStorage = "http://storage";
    config.searchService = "http://search";
    config.upgradeService = "http://upgrade";
    config.uploadPartnerService = "http://upload";
    return config;
}

inline const AddressTemplates& TestUrls() {
    static const AddressTemplates urls(DistinctHostsConfig());
    return urls;
}

}  // namespace vexa::test

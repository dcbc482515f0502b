// Points the app's core at a stand-in portal started here, with its data in a folder of the
// test's own: what every in-process screen test does before it launches the app.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/config.h"
#include "data/portal_configuration.h"
#include "platform/services/app_data_folder.h"
#include "store/setting.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/portal_server.h"

namespace vexa::test {

// Call with ASSERT_NO_FATAL_FAILURE. The app is told `appAddress` for the portal when one is
// given (a proxy's in front of it), else the portal's own.
inline void startAppAgainstPortal(portal::PortalServer& portal, const std::string& folder,
                                  const std::string& appAddress = "") {
    std::string error;
    ASSERT_TRUE(portal.Start(&error)) << error;
    ASSERT_TRUE(portal::WriteClientConfig(folder + "/config.json",
                                          appAddress.empty() ? portal.BaseUrl() : appAddress,
                                          portal.upload_list_port(), &error))
        << error;
    configurePortal(DataConfig::load(folder + "/config.json"));
    setAppDataFolder(folder + "/data");
    Setting::checkDatabaseVersion();
}

}  // namespace vexa::test

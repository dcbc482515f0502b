#include "data/portal_configuration.h"

#include <cstdio>
#include <mutex>

#include "data/utility.h"

namespace vexa {

namespace {

struct PortalState {
    std::mutex lock;
    std::shared_ptr<const AddressTemplates> addresses;  // guarded by lock
    HardwareAddressSource hardwareAddress;              // guarded by lock
};

// Never destroyed: worker threads still finishing an exchange may read it while the
// process exits.
PortalState& State() {
    static PortalState* const state = new PortalState();
    return *state;
}

}  // namespace

void configurePortal(DataConfig config) {
    auto addresses = std::make_shared<const AddressTemplates>(std::move(config));
    std::lock_guard lock(State().lock);
    State().addresses = std::move(addresses);
}

void setHardwareAddressSource(HardwareAddressSource source) {
    std::lock_guard lock(State().lock);
    State().hardwareAddress = std::move(source);
}

std::shared_ptr<const AddressTemplates> portalAddresses() {
    std::lock_guard lock(State().lock);
    if (!State().addresses) {
        State().addresses = std::make_shared<const AddressTemplates>(DataConfig{});
    }
    return State().addresses;
}

std::string deviceGuid() {
    HardwareAddressSource source;
    {
        std::lock_guard lock(State().lock);
        source = State().hardwareAddress;
    }
    const auto address = source ? source() : std::nullopt;
    if (!address) {
        return {};
    }
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", (*address)[0], (*address)[1],
                  (*address)[2], (*address)[3], (*address)[4], (*address)[5]);
    return Utility::MD5EncodedString(text);
}

}  // namespace vexa

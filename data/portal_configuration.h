// The configuration every request of the process uses: the service addresses and keys, and
// where the device's Wi-Fi hardware address comes from (for the upgrade service's guid). The
// application sets both once at launch, before its first request; until then the built-in
// configuration applies and no hardware address is known.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/address_templates.h"
#include "data/config.h"

namespace vexa {

// The six bytes of the first wireless interface's hardware address; none when unreadable.
using HardwareAddressSource = std::function<std::optional<std::array<uint8_t, 6>>()>;

void configurePortal(DataConfig config);
void setHardwareAddressSource(HardwareAddressSource source);

// The templates in force; a request keeps the snapshot it started with.
std::shared_ptr<const AddressTemplates> portalAddresses();

// The MD5 text of the hardware address written "%02X:%02X:%02X:%02X:%02X:%02X"; the empty
// text when there is no source or it cannot read the address.
std::string deviceGuid();

}  // namespace vexa

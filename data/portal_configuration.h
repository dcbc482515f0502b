// The configuration every request of the process uses: the service addresses and keys, and
// where the device's Wi-Fi hardware address comes from (for the upgrade service's guid). The
// application sets both once at launch, before its first request; until then the built-in
// configuration applies and no hardware address is known.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/address_templates.h"
#include "data/config.h"

namespace vexa {

// The first wireless interface's hardware address as six hexadecimal pairs joined by colons
// ("00:1A:2B:3C:4D:5E"); none when unreadable. The application wires the platform's reader:
// setHardwareAddressSource([] { return wifiHardwareAddress(); }).
using HardwareAddressSource = std::function<std::optional<std::string>()>;

void configurePortal(DataConfig config);
void setHardwareAddressSource(HardwareAddressSource source);

// The templates in force; a request keeps the snapshot it started with.
std::shared_ptr<const AddressTemplates> portalAddresses();

// The MD5 text of the hardware address written "%02X:%02X:%02X:%02X:%02X:%02X"; the empty
// text when there is no source, it cannot read the address, or what it gives is not one.
std::string deviceGuid();

}  // namespace vexa

/*
 * Holds the process-wide portal settings (the address templates and the hardware-address reader)
 * in one lock-guarded state, and derives the device guid from them. configurePortal and
 * setHardwareAddressSource replace the state; portalAddresses hands out shared snapshots;
 * deviceGuid calls the reader outside the lock, checks and upper-cases its text, and hashes it.
 */
#include "data/portal_configuration.h"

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
    // Allocated on first use from any thread; the function-local static makes that first
    // initialisation happen once.
    static PortalState* const state = new PortalState();
    return *state;
}

// Six hexadecimal pairs joined by colons, in upper case; none for anything else.
std::optional<std::string> CanonicalHardwareAddress(const std::string& address) {
    // 17 characters is six pairs plus five colons; anything else, including the empty text, gives
    // no guid.
    if (address.size() != 17) {
        return std::nullopt;
    }
    std::string text = address;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Positions 2, 5, 8, 11 and 14 must be colons; every other position must be a hex digit,
        // e.g. "00:1a:2b:3c:4d:5e" becomes "00:1A:2B:3C:4D:5E".
        if (i % 3 == 2) {
            if (c != ':') {
                return std::nullopt;
            }
        } else if (c >= 'a' && c <= 'f') {
            text[i] = static_cast<char>(c - 'a' + 'A');
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace

void configurePortal(DataConfig config) {
    // Built before the lock is taken, so the lock covers only the pointer swap; requests still
    // holding the old snapshot keep it alive through their shared_ptr.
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
    // Before configurePortal has run, the first reader installs templates built from a default
    // DataConfig, and later readers share them.
    if (!State().addresses) {
        State().addresses = std::make_shared<const AddressTemplates>(DataConfig{});
    }
    return State().addresses;
}

std::string deviceGuid() {
    HardwareAddressSource source;
    {
        std::lock_guard lock(State().lock);
        // Copied under the lock and called outside it, so a slow reader never blocks the other
        // setters and getters.
        source = State().hardwareAddress;
    }
    const auto address = source ? source() : std::nullopt;
    const auto text = address ? CanonicalHardwareAddress(*address) : std::nullopt;
    return text ? Utility::MD5EncodedString(*text) : std::string();
}

}  // namespace vexa

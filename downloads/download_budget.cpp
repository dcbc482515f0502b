/*
 * Keeps the download budget as a decimal byte count in a config setting. A new download is refused
 * once the sizes of the rows Downloading::getDownloading() returns add up to that count.
 */
#include "downloads/download_budget.h"

#include <charconv>
#include <cstdio>

#include "downloads/downloading.h"
#include "store/setting.h"

namespace vexa {
namespace {

constexpr const char* kBudgetConfig = "config_download_budget";

}  // namespace

std::optional<std::uint64_t> downloadBudget() {
    const std::string text = Setting::getConfig(kBudgetConfig, "");
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    // "", "12abc", "-5" and "0" all read as no budget; setDownloadBudget(0) therefore turns the
    // budget off.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || bytes == 0) {
        return std::nullopt;
    }
    return bytes;
}

bool setDownloadBudget(std::optional<std::uint64_t> bytes) {
    // No budget is stored as an empty string.
    return Setting::setConfig(kBudgetConfig, bytes ? std::to_string(*bytes) : std::string());
}

std::optional<std::string> budgetRefusal() {
    const std::optional<std::uint64_t> budget = downloadBudget();
    if (!budget) {
        return std::nullopt;
    }
    std::uint64_t used = 0;
    for (const Downloading& row : Downloading::getDownloading()) {
        used += row.size;
    }
    // Refused already at equality: 1 GB used against a 1 GB budget is refused.
    if (used < *budget) {
        return std::nullopt;
    }
    return "下载已占用 " + budgetSizeText(used) + "，已达到 " + budgetSizeText(*budget) + " 的上限";
}

std::string budgetSizeText(std::uint64_t bytes) {
    constexpr double kMiB = 1024.0 * 1024.0;
    char text[32];
    // At 1 GiB and above, sizes are shown with one decimal in GB: 1610612736 bytes gives "1.5 GB".
    // Below that, whole MB: 367001600 bytes gives "350 MB".
    if (bytes >= 1024 * 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (kMiB * 1024));
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / kMiB);
    }
    return text;
}

}  // namespace vexa

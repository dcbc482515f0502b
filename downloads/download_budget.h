// The room the user gives downloads (设置 › 下载空间上限). None by default: then only the disk's
// free space limits them, as the free-space guard does. A download is refused once what the
// downloads take has reached the budget; the refusal names both sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

// Bytes; none for no budget.
std::optional<std::uint64_t> downloadBudget();
bool setDownloadBudget(std::optional<std::uint64_t> bytes);

// Why no download may be added now ("下载已占用 1.2 GB，已达到 1.0 GB 的上限"); none while
// the downloads take less than the budget, or there is none. Reads the database.
std::optional<std::string> budgetRefusal();

// "1.2 GB", "350 MB": a size as the refusal and the settings name it.
std::string budgetSizeText(std::uint64_t bytes);

}  // namespace vexa

// The movie catalogue's genres, numbered from 1: the detail service writes them as numbers and
// the type filters of the film and series channels ask by number.
#pragma once

#include <array>

namespace vexa {

inline constexpr std::array<const char*, 25> kGenreNames = {
    "剧情", "喜剧", "爱情", "动作", "惊悚", "犯罪",     "恐怖",    "冒险", "家庭",
    "伦理", "动画", "悬疑", "短片", "战争", "歌舞",     "传记",    "历史", "古装",
    "运动", "武侠", "儿童", "青春", "纪实", "科幻魔幻", "黑色幽默"};

}  // namespace vexa

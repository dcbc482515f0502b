// A video record whose every field of the field table holds a value of its own, none the
// default, so a place that drops or swaps a field shows it.
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "data/video_fields.h"

namespace vexa::test {

inline Video everyVideoField() {
    Video video;
    int n = 0;
    for (const VideoField& field : kVideoFields) {
        ++n;
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(video.*member)>;
                if constexpr (std::is_same_v<Value, std::string>) {
                    video.*member = std::string(field.name) + " 值 '" + std::to_string(n) + "'";
                } else if constexpr (std::is_same_v<Value, int>) {
                    video.*member = 1000 + n;
                } else {
                    // Whole minutes: the database keeps times to the minute.
                    video.*member = Date(std::chrono::seconds(1335999960 + n * 3600));
                }
            },
            field.member);
    }
    return video;
}

}  // namespace vexa::test

// The media made for the tests by media/generate-media.sh (names and contents in its
// manifest.txt). Tests that use them say `FIXTURES media` in vexa_add_gtest, which makes CTest
// run the generator first. The folder is ${CMAKE_BINARY_DIR}/test-media unless the
// environment variable VEXA_TEST_MEDIA names another.
#pragma once

#include <string>
#include <string_view>

namespace vexa::test {

std::string MediaFolder();
// MediaFolder() + "/" + name, e.g. MediaPath("hls/vod/index.m3u8").
std::string MediaPath(std::string_view name);

}  // namespace vexa::test

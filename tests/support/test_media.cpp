/*
 * Resolves the test media folder, preferring a non-empty VEXA_TEST_MEDIA environment variable over
 * the build-time VEXA_TEST_MEDIA_DIR.
 */
#include "tests/support/test_media.h"

#include <cstdlib>

namespace vexa::test {

std::string MediaFolder() {
    const char* folder = std::getenv("VEXA_TEST_MEDIA");
    return folder != nullptr && *folder != '\0' ? folder : VEXA_TEST_MEDIA_DIR;
}

std::string MediaPath(std::string_view name) {
    return MediaFolder() + "/" + std::string(name);
}

}  // namespace vexa::test

#include "platform/log/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vexa {
namespace {

TEST(ErrorText, NamesTheErrorAsTheCLibraryDoes) {
    EXPECT_EQ(errorText(ENOENT), "No such file or directory");
    EXPECT_EQ(errorText(ENOSPC), "No space left on device");
    // A number the library does not know still reads as a message, with the number in it.
    EXPECT_EQ(errorText(123456), "Unknown error 123456");
}

}  // namespace
}  // namespace vexa

// Addresses from outside reach the desktop's URL opener only when they are web addresses.
#include "platform/qt/outside_input.h"

#include <gtest/gtest.h>

#include "tests/ui/opened_urls.h"
#include "tests/ui/qt_test_app.h"

namespace vexa {
namespace {

TEST(OutsideInput, OnlyHttpAndHttpsAddressesGoToTheDesktopsOpener) {
    test::testApplication();
    // Every scheme the cases use is caught, so an address let through is noted, not opened.
    test::OpenedUrls opener({"http", "https", "file", "x-evil", "javascript", "ftp", ""});
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/page?a=1", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/upper", true},
        {"  https://example.com/padded\n", true},
        {"file:///etc/hostname", false},
        {"FILE:///etc/hostname", false},
        {"x-evil:run", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"http:/etc/hostname", false},
        {"https://", false},
        {"/etc/hostname", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        opener.urls.clear();
        EXPECT_EQ(openWebAddress(c.address), c.opened);
        ASSERT_EQ(opener.urls.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(opener.urls[0].toString().toStdString(),
                      QUrl(QString(c.address).trimmed()).toString().toStdString());
        }
    }
}

}  // namespace
}  // namespace vexa

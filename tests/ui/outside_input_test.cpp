// Addresses from outside reach the desktop's URL opener only when they are web addresses,
// and outside text is cut to what a screen can lay out.
#include "platform/qt/outside_input.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocumentFragment>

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

TEST(OutsideInput, TextIsShownAsItsCharactersAndCutToWhatAScreenLaysOut) {
    test::testApplication();
    QLabel label;
    const QString markup = R"(<b>粗</b><img src="file:///etc/hostname">)";
    setPlainText(&label, markup);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text().toStdString(), markup.toStdString());

    // A text over the bound ends in an ellipsis, never inside a character: here the bound
    // falls between the two halves of an emoji.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString longText = QString(kMaxShownCharacters - 1, QChar('a')) + emoji + "tail";
    setPlainText(&label, longText);
    EXPECT_EQ(label.text().toStdString(),
              (QString(kMaxShownCharacters - 1, QChar('a')) + QChar(0x2026)).toStdString());
    EXPECT_EQ(shownText(QString(kMaxShownCharacters, QChar('b'))).toStdString(),
              std::string(kMaxShownCharacters, 'b'));

    // Tool tips guess the format; the markup comes back as the characters it is.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(plainToolTip(markup)).toPlainText().toStdString(),
              markup.toStdString());
    EXPECT_TRUE(plainToolTip({}).isEmpty());
}

}  // namespace
}  // namespace vexa

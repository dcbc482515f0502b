// The app against a portal that sends markup in its texts and file addresses for its pages:
// a proxy in front of the stand-in portal changes the answers. On the screens that show the
// portal's texts (the home tab's gallery and rows, the live rows, a clip's detail with its
// comments, the navigation title) each text shows as the characters it is, a megabyte of
// nested tables in one title included, and a programme page with a file address is not
// handed to the desktop.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "platform/qt/outside_input.h"
#include "tests/ui/browse_fixture.h"
#include "tests/ui/opened_urls.h"
#include "tests/ui/rewriting_proxy.h"
#include "ui/browse/video_header_view.h"
#include "ui/detail/video_info_view_controller.h"
#include "ui/lists/comment_cell_view.h"
#include "ui/live/live_list_view_controller.h"

namespace vexa {
namespace {

using test::screenshot;

// What the portal puts before each of its texts. Some fields have their markup taken out as
// they are read; the others carry it to the screens.
const std::string kMarkup =
    R"(<b>粗</b><font color="red">红</font><img src="file:///etc/hostname"><a href="x-evil:1">链</a>)";
const QString kShownMarkup = "<b>粗</b>";
const char* const kFileAddress = "file:///etc/hostname";

std::string TableNest() {
    std::string nest;
    while (nest.size() < (size_t(1) << 20)) {
        nest += "<table><tr><td>";
    }
    return nest;
}

// Each text of the portal's (a string with more than ASCII in it: addresses, numbers and keys
// stay) gets the markup, the first title of an answer a megabyte of nested tables as well,
// and each programme page becomes a file address.
void Hostile(const std::string& /*target*/, nlohmann::json& document) {
    static const std::string nest = TableNest();
    bool nested = false;
    std::function<void(nlohmann::json&, const std::string&)> walk = [&](nlohmann::json& value,
                                                                        const std::string& key) {
        if (value.is_object()) {
            for (auto& member : value.items()) {
                walk(member.value(), member.key());
            }
        } else if (value.is_array()) {
            for (auto& item : value) {
                walk(item, key);
            }
        } else if (value.is_string()) {
            auto& text = value.get_ref<std::string&>();
            if ((key == "topic_url" || key == "LiveUrl") && !text.empty()) {
                text = kFileAddress;
            } else if (std::any_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
                text = kMarkup + text;
                if (!nested && (key == "title" || key == "Title" || key == "name")) {
                    text += nest;
                    nested = true;
                }
            }
        }
    };
    walk(document, "");
}

QLabel* labelIn(const QWidget& widget, const QString& description) {
    for (QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->accessibleDescription() == description) {
            return label;
        }
    }
    return nullptr;
}

// The label shows the record's text as plain text, as much of it as a screen shows of one.
void ExpectLiteral(const QLabel* label, const std::string& portalText) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->accessibleDescription().toStdString();
    EXPECT_EQ(label->text().toStdString(),
              shownText(QString::fromStdString(portalText)).toStdString())
        << label->accessibleDescription().toStdString();
}

// A painted row's text: what the row draws as plain text.
void ExpectLiteral(const QString& text, const std::string& portalText) {
    EXPECT_EQ(text.toStdString(), shownText(QString::fromStdString(portalText)).toStdString());
}

bool ShowsMarkup(const QString& text) {
    return text.contains(kShownMarkup);
}

bool ShowsMarkup(const QLabel* label) {
    return label != nullptr && ShowsMarkup(label->text());
}

bool Cut(const QString& text) {
    return text.size() == kMaxShownCharacters + 1 && text.endsWith(QChar(0x2026));
}

class HostilePortal : public Browse {
protected:
    std::string PortalAddress() override { return proxy_.BaseUrl(); }

    test::RewritingProxy proxy_{portal_, Hostile};
};

TEST_F(HostilePortal, PortalTextsShowAsTheirCharactersAndFileAddressesAreNotOpened) {
    test::OpenedUrls opener({"http", "https", "file", "x-evil"});
    PhoneWindow& window = app_->window();

    // The home tab: the gallery's caption and the hand-picked rows.
    const VideoHeaderView* header = OpenHome();
    ASSERT_NE(header, nullptr);
    ASSERT_FALSE(header->getVideos().empty());
    const QLabel* caption = labelIn(*header, "focus title");
    ExpectLiteral(caption, header->getVideos()[header->currentPage()].title);
    EXPECT_TRUE(ShowsMarkup(caption));
    bool rowMarkup = false;
    const VideoRowList& home = app_->homeScreen().listView();
    for (int row : videoRows(home)) {
        const VideoRowItem& item = home.rows().item(row);
        ExpectLiteral(item.title(), item.video.title);
        rowMarkup = rowMarkup || ShowsMarkup(item.title());
    }
    EXPECT_TRUE(rowMarkup);
    QTest::qWait(800);
    screenshot(window, "hostile_home.png");

    // The live tab: every row's title, the one with the tables cut short.
    window.selectTab(VexaVideoApp::kLivePosition);
    VideoRowList& liveList = app_->liveScreen().listView();
    std::vector<int> live;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            live.clear();
            for (int row = 0; row < liveList.rows().rowCount(); ++row) {
                if (liveList.rows().item(row).kind == VideoRowItem::Kind::kLive) {
                    live.push_back(row);
                }
            }
            return !live.empty();
        },
        30000));
    bool liveCut = false;
    for (int row : live) {
        const VideoRowItem& item = liveList.rows().item(row);
        ExpectLiteral(item.title(), item.live.title);
        EXPECT_TRUE(ShowsMarkup(item.title()));
        liveCut = liveCut || Cut(item.title());
    }
    EXPECT_TRUE(liveCut) << "the title with a megabyte of tables";
    QTest::qWait(800);
    screenshot(window, "hostile_live.png");

    // A programme to come opens its page when tapped; a file address is not opened.
    const auto toCome = std::find_if(live.begin(), live.end(), [&](int row) {
        return liveList.rows().item(row).live.getState() == LiveVideo::kNotStarted;
    });
    ASSERT_NE(toCome, live.end());
    ASSERT_EQ(liveList.rows().item(*toCome).live.topicUrl, kFileAddress);
    tapRow(liveList, *toCome);
    QTest::qWait(300);
    EXPECT_TRUE(opener.urls.empty()) << opener.urls.front().toString().toStdString();

    // A news clip's detail: its title, description and comments, and the navigation title.
    const portal::Clip* clip = nullptr;
    for (const portal::Clip& candidate : portal_.catalogue().clips()) {
        if (clip == nullptr && candidate.channel == 0 && candidate.vid % 26 > 0) {
            clip = &candidate;
        }
    }
    ASSERT_NE(clip, nullptr);
    VideoListViewController& news = OpenChannel(0);
    VideoRowList& newsList = news.listView();
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int candidate : videoRows(newsList)) {
                if (newsList.rows().item(candidate).video.title.find(clip->title) !=
                    std::string::npos) {
                    row = candidate;
                }
            }
            return row >= 0;
        },
        30000))
        << clip->title;
    tapRow(newsList, row, RowButton::kInfo);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dynamic_cast<VideoInfoViewController*>(window.topScreen()); }, 2000));
    auto* detail = dynamic_cast<VideoInfoViewController*>(window.topScreen());
    ASSERT_NE(detail, nullptr);
    std::vector<CommentCellView*> comments;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            comments = detail->commentRows();
            return detail->videoInfo() && !comments.empty();
        },
        30000));
    const QLabel* detailTitle = labelIn(*detail, "video title");
    ExpectLiteral(detailTitle, newsList.rows().item(row).video.title);
    EXPECT_TRUE(ShowsMarkup(detailTitle));
    ExpectLiteral(labelIn(*detail, "description"), detail->videoInfo()->getDescription());
    const QLabel* navigation = labelIn(window, "navigation title");
    ExpectLiteral(navigation, newsList.rows().item(row).video.title);
    for (CommentCellView* comment : comments) {
        for (const char* part : {"commenter", "comment text"}) {
            const QLabel* label = labelIn(*comment, part);
            ASSERT_NE(label, nullptr) << part;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << part;
            EXPECT_TRUE(ShowsMarkup(label)) << part << ": " << label->text().toStdString();
        }
    }
    QTest::qWait(800);
    screenshot(window, "hostile_detail.png");

    // Whatever else in the window shows markup shows it as characters too.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().contains('<')) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << label->accessibleDescription().toStdString() << ": "
                << label->text().left(80).toStdString();
        }
    }
    EXPECT_TRUE(opener.urls.empty());
}

}  // namespace
}  // namespace vexa

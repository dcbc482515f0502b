// The text and date operations of the records and of Utility.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "data/utility.h"
#include "data/video.h"
#include "tests/support/environment.h"

namespace vexa {
namespace {

// Negative seconds show as zero, and hours are not capped at two digits: 3725 is 1 h 2 m 5 s,
// giving "01:02:05"; 360000 gives "100:00:00".
TEST(VideoText, DurationString) {
    const std::pair<int, const char*> cases[] = {
        {-5, "00:00:00"},   {0, "00:00:00"},    {59, "00:00:59"},      {61, "00:01:01"},
        {3600, "01:00:00"}, {3725, "01:02:05"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Video::getDurationString(seconds), text) << seconds;
    }
}

TEST(VideoText, GenreNames) {
    // Codes are split at commas; a code with no name adds nothing, and the names found are joined
    // with a space.
    EXPECT_EQ(Video::convertType("1,3,30"), "剧情 爱情");
    EXPECT_EQ(Video::convertType("25,0,-1,abc,24"), "黑色幽默 科幻魔幻");
    // An unknown code gives an empty string, while empty input gives no value at all.
    EXPECT_EQ(Video::convertType("99"), "");
    EXPECT_FALSE(Video::convertType(""));
}

TEST(VideoText, CleanHtmlExamples) {
    const std::pair<const char*, const char*> cases[] = {
        {"a&amp;b<br>c", "a&bc"},
        {"x &lt;b&gt; y", "x  y"},
        {"say &quot;hi&quot;&nbsp;now", "say \"hi\" now"},
        {"<a href='x'>link</a> text", "link text"},
        {"no markup", "no markup"},
        {"> before <", "> before <"},            // the closing marker comes first: nothing removed
        {"<b>x &lt;i&gt;", "x "},                // entity markers once no "<" and ">" are left
        {"&lt;i&gt; a < b", "&lt;i&gt; a < b"},  // "<" opens; the "&gt;" before it closes nothing
        {"&amp;lt;b&amp;gt;z", "z"},             // decoded entities become markers
        {"&l<x>t;y&gt;z", "z"},                  // a marker formed by a removal counts
        {"<unclosed", "<unclosed"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Video::cleanHtml(in), out) << in;
    }
}

// The rule as it reads: find both markers from the start, remove, repeat.
std::string CleanHtmlByTheRule(std::string s) {
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string out;
        size_t start = 0;
        // Scans left to right and does not rescan replaced text, so "&amp;amp;" becomes "&amp;"
        // only once.
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
            out += s.substr(start, at - start) + to;
            start = at + from.size();
        }
        s = out + s.substr(start);
    };
    // Order matters: "&amp;nbsp;" first becomes "&nbsp;" and then a space.
    replace("&amp;", "&");
    replace("&nbsp;", " ");
    replace("&quot;", "\"");
    while (true) {
        size_t open = s.find('<');
        if (open == std::string::npos) {
            open = s.find("&lt;");
        }
        size_t close = s.find('>');
        size_t closeLength = 1;
        if (close == std::string::npos) {
            close = s.find("&gt;");
            closeLength = 4;
        }
        if (open == std::string::npos || close == std::string::npos || open >= close) {
            return s;
        }
        // The erase includes the closing marker, with closeLength 1 for ">" and 4 for "&gt;".
        s.erase(open, close + closeLength - open);
    }
}

TEST(VideoText, CleanHtmlAgreesWithTheRuleOnRandomTexts) {
    // A fixed seed gives the same 20000 texts on every run, so a failure can be reproduced.
    std::mt19937 random(20121213);  // NOLINT(cert-msc51-cpp): the same texts every run
    // The pieces include partial entities such as "&l" and "t;", so removals can join them into
    // new markers.
    const std::string pieces[] = {"<", ">", "&lt;",  "&gt;",   "&l",     "t;",  "&g", "&",
                                  "a", " ", "&amp;", "&nbsp;", "&quot;", "lt;", "gt;"};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += pieces[pick(random)];
        }
        ASSERT_EQ(Video::cleanHtml(text), CleanHtmlByTheRule(text)) << text;
    }
}

// Two million characters of markup must end with every tag removed and every "x" kept; the second
// run does the same with entity markers.
TEST(VideoText, CleanHtmlOfAHugeMarkupRunFinishes) {
    std::string text;
    for (int i = 0; i < 500000; ++i) {
        text += "<b>x";
    }
    EXPECT_EQ(Video::cleanHtml(text), std::string(500000, 'x'));
    std::string entities;
    for (int i = 0; i < 300000; ++i) {
        entities += "&lt;i&gt;y";
    }
    EXPECT_EQ(Video::cleanHtml(entities), std::string(300000, 'y'));
}

TEST(VideoKinds, ProgramManualAndPublicationText) {
    Video v;
    // Each of these channel types counts as a program.
    for (const int type : {3, 4, 5, 13, 25}) {
        v.channelType = type;
        EXPECT_TRUE(v.isProgram()) << type;
    }
    v.channelType = 24;
    EXPECT_TRUE(v.isManual());
    EXPECT_FALSE(v.isProgram());
    v.videoInfoUrl = "i";
    // A manual video needs a play address to count as a manual program; a video-info address alone
    // is not enough, and with both it counts as a program too.
    EXPECT_FALSE(v.isManualProgram());
    v.playUrl = "p";
    EXPECT_TRUE(v.isManualProgram());
    EXPECT_TRUE(v.isProgram());

    // With no publication time set, there is no text.
    EXPECT_FALSE(v.getPubTimeString());
    // Setting TZ and calling tzset makes the formatted result independent of the machine's zone.
    test::SetEnvironment("TZ", "UTC");
    tzset();
    v.pubTime = Date(std::chrono::seconds(1335873600));
    EXPECT_EQ(v.getPubTimeString(), "2012-05-01 12:00");
}

TEST(UtilityText, TimeString) {
    // The result is minutes:seconds, and zero or negative gives an empty string; minutes are not
    // capped, so 7325 gives "122:05".
    const std::pair<int, const char*> cases[] = {{0, ""},         {-3, ""},        {5, "00:05"},
                                                 {65, "01:05"},   {599, "09:59"},  {600, "10:00"},
                                                 {3600, "60:00"}, {7325, "122:05"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Utility::getTimeString(seconds), text) << seconds;
    }
}

TEST(UtilityText, FileSizeString) {
    // Below 1024 bytes the value is a whole KB with no decimal, shown as 1 for both 1 and 1023.
    // From 1024 one decimal is shown, and the unit steps up only at exact powers of 1024, so
    // 1048575 is still "1024.0KB".
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0KB"},
        {1, "1KB"},
        {1023, "1KB"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {1048575, "1024.0KB"},
        {1048576, "1.0MB"},
        {1073741823, "1024.0MB"},
        {1073741824, "1.0GB"},
        {5368709120ULL, "5.0GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Utility::getFileSizeString(bytes), text) << bytes;
    }
}

TEST(UtilityDates, BeijingTimeWhateverTheDeviceZone) {
    // The parsed text maps to the same instant whatever TZ says, so dateFromString reads it in one
    // fixed zone.
    for (const char* zone : {"UTC", "EST5EDT", "JST-9"}) {
        test::SetEnvironment("TZ", zone);
        tzset();
        const auto date = Utility::dateFromString("2012-05-01 20:00", "yyyy-MM-dd HH:mm");
        ASSERT_TRUE(date) << zone;
        EXPECT_EQ(date->time_since_epoch().count(), 1335873600) << zone;
    }
    test::SetEnvironment("TZ", "JST-9");
    tzset();
    // stringFromDate formats in the device zone: under JST-9 that instant shows one hour later
    // than the parsed text. dateFromDeviceString reads back in the same zone.
    EXPECT_EQ(
        Utility::stringFromDate(Date(std::chrono::seconds(1335873600)), "yyyy-MM-dd HH:mm:ss"),
        "2012-05-01 21:00:00");
    EXPECT_EQ(Utility::dateFromDeviceString("2012-05-01 21:00:00", "yyyy-MM-dd HH:mm:ss")
                  ->time_since_epoch()
                  .count(),
              1335873600);
}

TEST(UtilityDates, TextsThatDoNotMatchGiveNone) {
    // The whole text must match the pattern, and each field is range-checked (month 13, hour 24,
    // minute 60), including a leap day in a year that has none.
    for (const char* text :
         {"", "2012-05-01", "2012-05-01 20:00 extra", "2012/05/01 20:00", "2012-13-01 20:00",
          "2011-02-29 10:00", "2012-05-01 24:00", "2012-05-01 20:60", "abcd-05-01 20:00"}) {
        EXPECT_FALSE(Utility::dateFromString(text, "yyyy-MM-dd HH:mm")) << text;
    }
    EXPECT_TRUE(Utility::dateFromString("2012-02-29 10:00", "yyyy-MM-dd HH:mm"));
}

TEST(UtilityText, Md5AndPercentEncoding) {
    // The digest is written as uppercase hex.
    EXPECT_EQ(Utility::MD5EncodedString(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Utility::MD5EncodedString("00:1A:2B:3C:4D:5E"), "64EF59ED159B1CFD56057DA3B82A7677");
    EXPECT_EQ(Utility::URLEncodedString("a-b_c.d~e"), "a-b_c.d~e");
    // Only letters, digits and "-_.~" stay as they are; everything else, including "/", ":" and
    // "%", becomes %XX in uppercase hex, and non-ASCII is encoded one UTF-8 byte at a time.
    EXPECT_EQ(Utility::URLEncodedString("=,!$&'()*+;@?\n\"<>#\t :/%"),
              "%3D%2C%21%24%26%27%28%29%2A%2B%3B%40%3F%0A%22%3C%3E%23%09%20%3A%2F%25");
    EXPECT_EQ(Utility::URLEncodedString("电影"), "%E7%94%B5%E5%BD%B1");
}

}  // namespace
}  // namespace vexa

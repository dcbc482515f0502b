// The knobs: written on the command line or set at run time, per path prefix or for the
// whole server.
#include "tools/vexa-portal/knobs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/tools/vexa-portal/portal_fixture.h"
#include "tools/vexa-portal/media_files.h"

namespace vexa::portal::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(KnobSettingTest, ReadsPathAndSettings) {
    std::string error;
    // A setting without a prefix and a colon applies to the whole server, and that shows as an
    // empty path_prefix.
    std::optional<KnobSetting> all =
        ParseKnobSetting("latency=200,rate=1000,status=503,cut=0", &error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->path_prefix, "");
    EXPECT_EQ(all->knob.latency_ms, 200);
    EXPECT_EQ(all->knob.bytes_per_second, 1000u);
    EXPECT_EQ(all->knob.status, 503);
    EXPECT_EQ(all->knob.cut_after, 0u);
    std::optional<KnobSetting> one = ParseKnobSetting("/open/playurl:cut=100", &error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->path_prefix, "/open/playurl");
    EXPECT_FALSE(one->knob.cut_after != 100u);
    // A prefix of "/" is stored as empty too, so it means the whole server.
    EXPECT_EQ(ParseKnobSetting("/:status=500", &error)->path_prefix, "");

    // Each bad setting must be refused with an error message: a missing or empty list of settings,
    // a key with no value, a value that is not a number, a negative value, a status outside
    // 100-599, a rate of 0, an unknown key, a trailing comma and a number too large.
    for (const char* bad :
         {"", "/list", "/list:", "latency", "latency=x", "latency=-1", "status=99", "status=600",
          "rate=0", "speed=1", "cut=1,", "latency=9999999999999999999999"}) {
        error.clear();
        EXPECT_FALSE(ParseKnobSetting(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(KnobTableTest, LongestPrefixWinsOverTheWholeServer) {
    KnobTable table;
    table.Set({"", Knob{0, 500, 0, std::nullopt}});
    table.Set({"/list", Knob{0, 502, 0, std::nullopt}});
    table.Set({"/list/zt_list", Knob{0, 503, 0, std::nullopt}});
    // Match takes the knob with the longest matching prefix and falls back to the whole-server
    // knob.
    EXPECT_EQ(table.Match("/list/zt_list")->status, 503);
    EXPECT_EQ(table.Match("/list/other")->status, 502);
    EXPECT_EQ(table.Match("/search/x")->status, 500);
    // Clearing one prefix brings back the whole-server knob, and clearing with nullopt removes
    // every knob.
    table.Clear(std::string("/list"));
    EXPECT_EQ(table.Match("/list/other")->status, 500);
    table.Clear(std::nullopt);
    EXPECT_FALSE(table.Match("/list/zt_list"));

    // Requests can add knobs, so the table is bounded; replacing one still works when full.
    for (size_t i = 0; i < KnobTable::kMaxKnobs; ++i) {
        EXPECT_TRUE(table.Set({"/p" + std::to_string(i), Knob{}}));
    }
    // Once kMaxKnobs knobs are set, a new prefix is refused while an existing one can still be
    // replaced; a prefix of more than kMaxPrefixBytes is refused whatever the count.
    EXPECT_FALSE(table.Set({"/one-too-many", Knob{}}));
    EXPECT_TRUE(table.Set({"/p0", Knob{0, 404, 0, std::nullopt}}));
    EXPECT_EQ(table.Match("/p0/x")->status, 404);
    EXPECT_FALSE(table.Set({"/" + std::string(KnobTable::kMaxPrefixBytes, 'x'), Knob{}}));
}

class KnobTest : public PortalTest {
protected:
    void SetKnob(const std::string& query) {
        // The query carries the setting: path= names the prefix, and without it the knob applies
        // to the whole server.
        httplib::Result result = client_->Post(("/_knobs?" + query).c_str(), "", "text/plain");
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
    }
};

TEST_F(KnobTest, StatusAndLatencyApplyUnderTheirPrefixOnly) {
    SetKnob("status=500");
    SetKnob("path=/hosted-storage&latency=300");
    const Clock::time_point start = Clock::now();
    // The matching prefix knob replaces the whole-server knob instead of adding to it, so this
    // path is slowed but does not get the status 500.
    EXPECT_EQ(Status("/hosted-storage/hotkey.json"), 200);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    httplib::Result failing = Get("/list/zt_list?channel=video&cat_1=xwzx");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 500);
    EXPECT_NE(failing->body.find("as told"), std::string::npos);

    nlohmann::json knobs = GetJson("/_knobs");
    // The whole-server knob is listed under "/".
    EXPECT_EQ(knobs["/"]["status"], 500);
    EXPECT_EQ(knobs["/hosted-storage"]["latency"], 300);
    // DELETE removes every knob, and a status that is not a number is refused with 400.
    EXPECT_EQ(client_->Delete("/_knobs")->status, 200);
    EXPECT_EQ(Status("/list/zt_list?channel=video&cat_1=xwzx"), 200);
    EXPECT_EQ(client_->Post("/_knobs?status=abc", "", "text/plain")->status, 400);
}

TEST_F(KnobTest, WholeAnswersCarryATagAndATaggedRequestGets304WhileItHolds) {
    const std::string list = "/list/zt_list?channel=video&cat_1=xwzx";
    httplib::Result first = Get(list);
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    // The tag depends on the bytes of the answer, so the same answer gets the same tag and another
    // list gets a different one.
    EXPECT_EQ(Get(list)->get_header_value("ETag"), tag) << "the same bytes, the same tag";
    httplib::Result unchanged = Get(list, {{"If-None-Match", tag}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304);
    EXPECT_TRUE(unchanged->body.empty());
    EXPECT_EQ(Get(list, {{"If-None-Match", "\"other\""}})->body, first->body);
    EXPECT_NE(Get("/list/zt_list?channel=video&cat_1=vqty")->get_header_value("ETag"), tag);
    // A knob's failure is sent as it is told, tag or no tag.
    SetKnob("status=503");
    // A knob's status is sent even when the tag matches, rather than 304.
    EXPECT_EQ(Get(list, {{"If-None-Match", tag}})->status, 503);
}

TEST_F(KnobTest, RateLimitSlowsTheBodyAndKeepsItWhole) {
    const std::string picture = "/img/10001_1.jpg";
    const std::string expected = Get(picture)->body;
    // The picture must be over 1000 bytes so that the delay is large enough to measure.
    ASSERT_GT(expected.size(), 1000u);
    SetKnob("path=/img&rate=4000");
    const Clock::time_point start = Clock::now();
    httplib::Result slow = Get(picture);
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->body, expected);
    // The lower bound is 80% of size divided by rate. For example, 2000 bytes at 4000 bytes per
    // second take 500 ms, so at least 400 ms must pass.
    EXPECT_GE(elapsed, std::chrono::milliseconds(expected.size() * 1000 / 4000 * 8 / 10));
}

// Reads the raw answer until the server closes the connection.
std::string RawGet(int port, const std::string& path) {
    // A raw socket with Connection: close reads everything up to EOF, so the head and a cut-short
    // body can both be seen as bytes.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[16384];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

TEST_F(KnobTest, CutClosesTheConnectionAfterThatManyBodyBytes) {
    const std::string segment = MediaFile(SegmentFileName(0, SegmentFormat::kTs));
    SetKnob("path=/media&cut=1000");
    // The path starts with the /media prefix, so the cut knob applies to this segment request.
    const std::string answer = RawGet(server_->port(), "/media/v/10002/0.ts");
    const size_t head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << answer.substr(0, 200);
    // The full length is announced, and only the first 1000 bytes arrive.
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(segment.size())), std::string::npos);
    // The + 4 skips the blank line after the head, so what remains is exactly the first 1000 bytes
    // of the segment.
    EXPECT_EQ(answer.substr(head_end + 4), segment.substr(0, 1000));
    // Other paths are whole.
    EXPECT_EQ(Get("/img/10001_1.jpg")->status, 200);
}

}  // namespace
}  // namespace vexa::portal::test

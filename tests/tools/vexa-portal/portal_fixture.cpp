/*
 * Implements the PortalTest fixture and two address helpers. The suite setup makes any missing
 * media in the test media folder once with ffmpeg; each test then starts a fresh PortalServer on
 * that folder and a client pointed at the port the server reports, and both are dropped after the
 * test. Get sends every request through that one client, and GetJson, GetScriptJson and Status
 * each read its answer differently. A missing answer becomes a recorded failure with a null
 * result, or -1 from Status, so a test carries on instead of crashing.
 */
#include "tests/tools/vexa-portal/portal_fixture.h"

#include "tests/support/temp_dir.h"
#include "tools/vexa-portal/media_generator.h"

namespace vexa::portal::test {

// Runs once before the first test of the suite, so every test and every server after it finds the
// media already made; a failure here stops the suite's setup.
void PortalTest::SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(GenerateMissingMedia(VEXA_PORTAL_TEST_MEDIA, "ffmpeg", &error)) << error;
}

void PortalTest::SetUp() {
    // Each test gets its own server, so knobs or state one test changes cannot reach the next.
    server_ = std::make_unique<PortalServer>(PortalSettings{0, VEXA_PORTAL_TEST_MEDIA});
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    // The client waits up to 30 seconds for an answer before the request counts as failed.
    client_->set_read_timeout(30, 0);
}

void PortalTest::TearDown() {
    // The client is dropped first, while the server it talks to still exists.
    client_.reset();
    server_.reset();
}

httplib::Result PortalTest::Get(const std::string& path, const httplib::Headers& headers) {
    return client_->Get(path.c_str(), headers);
}

nlohmann::json PortalTest::GetJson(const std::string& path, int status) {
    httplib::Result result = Get(path);
    if (!result) {
        ADD_FAILURE() << path << ": no answer";
        return nullptr;
    }
    EXPECT_EQ(result->status, status) << path << ": " << result->body;
    // With no callback and exceptions off, text that is not JSON gives a discarded value instead
    // of throwing.
    nlohmann::json json = nlohmann::json::parse(result->body, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << path << " is not JSON: " << result->body.substr(0, 200);
    // A discarded value turns into null, the same result as the no-answer path above.
    return json.is_discarded() ? nlohmann::json(nullptr) : json;
}

nlohmann::json PortalTest::GetScriptJson(const std::string& path) {
    httplib::Result result = Get(path);
    if (!result) {
        ADD_FAILURE() << path << ": no answer";
        return nullptr;
    }
    const std::string& body = result->body;
    EXPECT_TRUE(body.starts_with("var ")) << body.substr(0, 80);
    // The first '{' and the last '}' bound the object, so nested objects stay inside it: in "var x
    // = {\"a\":{}};\n" the text from the first brace to the last one is the whole object.
    const size_t open = body.find('{');
    const size_t close = body.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        ADD_FAILURE() << path << ": no object in " << body.substr(0, 200);
        return nullptr;
    }
    // Only ";\n" may follow the closing brace.
    EXPECT_EQ(body.substr(close + 1), ";\n");
    // Unlike GetJson, this parse throws on malformed text.
    return nlohmann::json::parse(body.substr(open, close - open + 1));
}

int PortalTest::Status(const std::string& path) {
    httplib::Result result = Get(path);
    // -1 stands for no answer at all and is never a real HTTP status.
    return result ? result->status : -1;
}

std::string PortalTest::MediaFile(const std::string& name) {
    return vexa::test::ReadWholeFile(std::string(VEXA_PORTAL_TEST_MEDIA) + "/" + name);
}

std::string PathOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? "/" : url.substr(path);
}

std::vector<std::string> AddressComponents(const std::string& url) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= url.size()) {
        size_t end = url.find('/', start);
        if (end == std::string::npos) {
            end = url.size();
        }
        if (end > start) {
            components.push_back(url.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!components.empty()) {
        std::string& last = components.back();
        // Only the text after the last dot goes, so "b.tar.gz" becomes "b.tar"; with no dot, rfind
        // gives npos and the piece stays whole.
        last = last.substr(0, last.rfind('.'));
    }
    return components;
}

}  // namespace vexa::portal::test

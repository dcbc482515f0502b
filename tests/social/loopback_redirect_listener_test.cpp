#include "social/loopback_redirect_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace vexa {
namespace {

std::string StatusOf(const std::vector<std::string>& curlArguments) {
    std::vector<std::string> argv = {"curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}"};
    argv.insert(argv.end(), curlArguments.begin(), curlArguments.end());
    return test::RunProcess(argv, std::chrono::seconds(30)).out;
}

TEST(LoopbackRedirectListener, AnswersReturnsAndRefusesWhatIsNotOne) {
    std::vector<std::string> targets;  // owned by the listener's thread until it stops
    std::string error;
    auto listener = LoopbackRedirectListener::open(
        0,
        [&targets](const std::string& target) {
            targets.push_back(target);
            return LoopbackRedirectListener::Reply{200, "<p>ok</p>"};
        },
        &error);
    ASSERT_NE(listener, nullptr) << error;

    // A client that connects and says nothing holds the listener only for a while.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(StatusOf({listener->url("/callback?code=1&state=2")}), "200");
    EXPECT_EQ(StatusOf({"-X", "POST", "-d", "code=1", listener->url("/callback")}), "400");
    EXPECT_EQ(
        StatusOf({"-H", "X-Long: " + std::string(LoopbackRedirectListener::kMaxHeadBytes, 'a'),
                  listener->url("/callback")}),
        "431");
    ::close(silent);
    listener.reset();
    EXPECT_EQ(targets, std::vector<std::string>{"/callback?code=1&state=2"});
}

TEST(LoopbackRedirectListener, APortInUseIsAClearError) {
    std::string error;
    auto first = LoopbackRedirectListener::open(
        0, [](const std::string&) { return LoopbackRedirectListener::Reply{}; }, &error);
    ASSERT_NE(first, nullptr);
    auto second = LoopbackRedirectListener::open(
        first->port(), [](const std::string&) { return LoopbackRedirectListener::Reply{}; },
        &error);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(first->port())),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace vexa

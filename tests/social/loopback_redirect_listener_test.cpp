#include "social/loopback_redirect_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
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

// A listener that answers every request with 200 and records its target in `targets`, which
// the listener's thread owns until it stops.
std::unique_ptr<LoopbackRedirectListener> RecordingListener(std::vector<std::string>& targets) {
    std::string error;
    auto listener = LoopbackRedirectListener::open(
        0,
        [&targets](const std::string& target) {
            targets.push_back(target);
            return LoopbackRedirectListener::Reply{200, "<p>ok</p>"};
        },
        &error);
    EXPECT_NE(listener, nullptr) << error;
    return listener;
}

sockaddr_in AddressOf(const LoopbackRedirectListener& listener) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

TEST(LoopbackRedirectListener, AnswersReturnsAndRefusesWhatIsNotOne) {
    std::vector<std::string> targets;
    auto listener = RecordingListener(targets);
    ASSERT_NE(listener, nullptr);

    // A client that connects and says nothing holds up nobody.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = AddressOf(*listener);
    ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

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

// Waits for `events` on `fd` until `deadline`; false when it passes first.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// Connections that never speak, held open by the client, do not stand between the browser
// and its return: it is answered while they are all still open, and the listener keeps no
// more of them than its bound. The deadline only ends a failing run; it measures nothing.
TEST(LoopbackRedirectListener, AReturnIsAnsweredWhileManyIdleConnectionsAreOpen) {
    std::vector<std::string> targets;
    auto listener = RecordingListener(targets);
    ASSERT_NE(listener, nullptr);
    const sockaddr_in address = AddressOf(*listener);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EINPROGRESS);
            ASSERT_TRUE(WaitFor(fd, POLLOUT, deadline)) << "idle connection " << i;
            int failure = 0;
            socklen_t length = sizeof failure;
            ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length), 0);
            ASSERT_EQ(failure, 0) << "idle connection " << i;
        }
    }

    EXPECT_EQ(StatusOf({"--max-time", "10", listener->url("/callback?code=7&state=8")}), "200");
    // Every idle connection was taken in before the return was, so all but the newest few
    // have been closed by the listener.
    const size_t kept = LoopbackRedirectListener::kMaxConnections;
    for (size_t i = 0; i + kept < idle.size(); ++i) {
        char byte = 0;
        EXPECT_TRUE(WaitFor(idle[i], POLLIN, deadline) && ::recv(idle[i], &byte, 1, 0) == 0)
            << "idle connection " << i << " is still open";
    }
    for (int fd : idle) {
        ::close(fd);
    }
    listener.reset();
    EXPECT_EQ(targets, std::vector<std::string>{"/callback?code=7&state=8"});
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

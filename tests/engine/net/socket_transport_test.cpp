// Connecting: the time-out and Interrupt both end a connect that the peer never answers.
#include "engine/net/socket_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <vector>

namespace {

// A listener that never accepts, with its queue already full: the kernel drops further
// handshakes, so a new connect waits without an answer.
class FullListener {
public:
    FullListener() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(listen(listener_, 0), 0);
        EXPECT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // Without blocking it returns while the connection is still on its way.
            static_cast<void>(connect(fd, reinterpret_cast<sockaddr*>(&address), size));
            fillers_.push_back(fd);
        }
        // The first handshake fills the queue (a backlog of 0 holds one); once the kernel says
        // it is done, the others and every later one wait unanswered.
        pollfd first{fillers_[0], POLLOUT, 0};
        EXPECT_EQ(poll(&first, 1, -1), 1);
    }
    ~FullListener() {
        for (int fd : fillers_) {
            close(fd);
        }
        close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_;
    int port_ = 0;
    std::vector<int> fillers_;
};

TEST(ConnectTcp, GivesUpAfterTheTimeOut) {
    FullListener listener;
    Interrupter interrupter;
    interrupter.set_connect_timeout_ms(300);
    EXPECT_EQ(ConnectTcp("127.0.0.1", listener.port(), &interrupter), -1);
}

TEST(ConnectTcp, InterruptEndsAConnectWithoutTimeOut) {
    FullListener listener;
    Interrupter interrupter;
    interrupter.set_connect_timeout_ms(-1);
    auto connecting = std::async(
        std::launch::async, [&] { return ConnectTcp("127.0.0.1", listener.port(), &interrupter); });
    ASSERT_EQ(connecting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the connect should still be waiting";
    interrupter.Interrupt();
    EXPECT_EQ(connecting.get(), -1);
}

TEST(ConnectTcp, RefusesPortsOutOfRangeAndUnknownHosts) {
    Interrupter interrupter;
    EXPECT_EQ(ConnectTcp("127.0.0.1", 65536, &interrupter), -1);
    EXPECT_EQ(ConnectTcp("127.0.0.1", -1, &interrupter), -1);
    EXPECT_EQ(ConnectTcp("no-such-host.invalid", 80, &interrupter), -1);
}

}  // namespace

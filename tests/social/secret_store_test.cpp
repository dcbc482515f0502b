#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "social/file_secret_store.h"
#include "social/keyring_secret_store.h"
#include "tests/support/environment.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

using test::TempDir;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(FileSecretStore, KeepsSecretsOwnerOnlyAndReplacesThemWhole) {
    TempDir dir;
    const std::string path = dir.path() + "/private/credentials.json";
    FileSecretStore store(path);
    EXPECT_EQ(store.load("token"), std::nullopt);

    ASSERT_TRUE(store.save("token", "2.00secret"));
    ASSERT_TRUE(store.save("other", "x"));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(dir.path() + "/private"), 0700u);

    FileSecretStore reopened(path);
    EXPECT_EQ(reopened.load("token"), "2.00secret");
    ASSERT_TRUE(reopened.remove("token"));
    EXPECT_EQ(reopened.load("token"), std::nullopt);
    EXPECT_EQ(reopened.load("other"), "x");

    // A file from before they were owner-only is made so as soon as it is opened.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(FileSecretStore(path).load("other"), "x");
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(FileSecretStore, BrokenOrOversizedFilesReadAsEmpty) {
    TempDir dir;
    const std::string cases[] = {
        "{not json", "[\"a list\"]", "{\"token\": 5}",
        "{\"token\": \"" + std::string(FileSecretStore::kMaxFileBytes, 'a') + "\"}"};
    for (const auto& contents : cases) {
        std::string path = dir.WriteFile("credentials.json", contents);
        FileSecretStore store(path);
        EXPECT_EQ(store.load("token"), std::nullopt) << contents.substr(0, 20);
    }
}

TEST(FileSecretStore, AFailedSaveKeepsWhatWasStored) {
    TempDir dir;
    const std::string path = dir.path() + "/credentials.json";
    FileSecretStore store(path);
    ASSERT_TRUE(store.save("token", "old"));
    // A file-size limit makes the write fail the way a full disk does, even for root.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool wroteNew = store.save("token", std::string(1000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    static_cast<void>(::signal(SIGXFSZ, previousHandler));  // the handler it gave back

    EXPECT_FALSE(wroteNew);
    EXPECT_NE(store.lastError(), "");
    EXPECT_EQ(store.load("token"), "old");
    EXPECT_EQ(test::ReadWholeFile(path), "{\"token\":\"old\"}");
}

// The keyring is only used when a secret service answers; every other case falls back to
// the owner-only file, within the time-out.
TEST(KeyringFallback, WithoutASessionBusTheFileIsUsed) {
    TempDir dir;
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.path());
    EXPECT_FALSE(sessionBusConfigured());
    std::string why;
    auto store = openSecretStore(dir.path() + "/c.json", std::chrono::seconds(2), &why);
    EXPECT_EQ(store->kind(), "file");
    EXPECT_EQ(why, "no session bus");
}

TEST(KeyringFallback, ABusThatIsGoneOrNeverAnswersFallsBackWithinTheTimeOut) {
    TempDir dir;
    // A socket that accepts connections and never says a word: the bus handshake would wait
    // forever without the deadline.
    std::string silentPath = dir.path() + "/silent-bus";
    int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    silentPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);

    for (const std::string& busAddress :
         {"unix:path=" + dir.path() + "/no-such-bus", "unix:path=" + silentPath}) {
        test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", busAddress);
        std::string why;
        auto store = openSecretStore(dir.path() + "/c.json", std::chrono::milliseconds(500), &why);
        EXPECT_EQ(store->kind(), "file") << busAddress;
        EXPECT_NE(why, "") << busAddress;
    }
    ::close(silent);
}

TEST(KeyringFallback, ABusWithoutASecretServiceFallsBackAndItsEndDoesNotEndUs) {
    if (test::FindExecutable("dbus-daemon").empty()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    TempDir dir;
    std::string addressFile = dir.path() + "/address";
    std::optional<std::string> busAddress;
    {
        test::SpawnedProcess daemon({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                    addressFile);
        busAddress = test::WaitForFirstLine(addressFile, std::chrono::seconds(5));
        ASSERT_TRUE(busAddress) << "dbus-daemon printed no address";
        test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", *busAddress);
        std::string why;
        auto store = openSecretStore(dir.path() + "/c.json", std::chrono::seconds(5), &why);
        EXPECT_EQ(store->kind(), "file");
        EXPECT_NE(why.find("no secret service"), std::string::npos) << why;
    }
    // The bus is gone now: the process goes on, and the next look falls back again. The wait
    // is the stimulus: GLib's worker thread, reading the bus, gets the time to see it close.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", *busAddress);
    EXPECT_EQ(openSecretStore(dir.path() + "/c.json", std::chrono::seconds(2))->kind(), "file");
}

}  // namespace
}  // namespace vexa

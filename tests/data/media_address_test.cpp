// Which addresses a player may be handed: web addresses by their parsed scheme, local paths
// by where they really lead once ".." and symbolic links are resolved.
#include "data/media_address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/services/app_data_folder.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

using namespace std::string_literals;

// The test builds a tree where "data" is the app data folder, with files inside it, an "outside"
// folder, a sibling "data-old" whose name shares the prefix, and a link from inside to outside,
// then checks how each address is classed.
TEST(MediaAddress, WebAddressesAndFilesOfOurOwnAndNothingElse) {
    const test::TempDir root("vexa-media-address");
    const std::string data = root.path() + "/data";
    // The temp and download playlists exist; "temp/9" is never made, so the table also covers a
    // path not yet created.
    root.WriteFile("data/temp/42/42.m3u8", "#EXTM3U\n");
    root.WriteFile("data/__ignore/Download/3/1.m3u8", "#EXTM3U\n");
    root.WriteFile("outside/list.m3u8", "#EXTM3U\n");
    // A sibling whose name starts with "data" must be refused, so the folder match is by whole
    // path parts and not by a string prefix.
    root.WriteFile("data-old/list.m3u8", "#EXTM3U\n");
    // The "temp/out" link looks inside the data folder but leads to "outside"; the symbolic-link
    // case needs it.
    std::filesystem::create_directory_symlink(root.path() + "/outside", data + "/temp/out");
    // Own files are judged against this folder, so it is set before any case is checked.
    setAppDataFolder(data);

    const MediaSource web = MediaSource::kWeb;
    const MediaSource own = MediaSource::kOwnFile;
    const MediaSource refused = MediaSource::kRefused;
    const struct {
        const char* what;
        // A std::string, so an address written with the s suffix keeps an embedded NUL and
        // everything after it.
        std::string address;
        MediaSource source;
    } cases[] = {
        {"http", "http://portal/live.m3u8", web},
        {"an upper-case scheme", "HTTP://portal/live.m3u8", web},
        {"https with a port and user", "https://u@portal:8443/a.m3u8?x=1", web},
        {"an IPv6 host", "http://[::1]:8080/a.m3u8", web},
        {"a file address", "file:///etc/passwd", refused},
        {"a script", "javascript:alert(1)", refused},
        {"ftp", "ftp://portal/a.m3u8", refused},
        {"a scheme of nobody's", "x-evil:payload", refused},
        {"a scheme that begins as http", "httpx://portal/a.m3u8", refused},
        {"http without its slashes", "http:/etc/passwd", refused},
        {"http without a host", "http:///etc/passwd", refused},
        {"only a port", "http://:80/a.m3u8", refused},
        {"a line break inside", "http://portal/a.m3u8\nfile:///etc/passwd", refused},
        {"a blank inside", "http://portal/a b.m3u8", refused},
        {"nothing", "", refused},
        {"a path outside", "/etc/passwd", refused},
        {"the resolver's playlist", data + "/temp/42/42.m3u8", own},
        {"a download", data + "/__ignore/Download/3/1.m3u8", own},
        {"a file not made yet", data + "/temp/9/9.m3u8", own},
        {"'..' out of the folder", data + "/temp/42/../../../outside/list.m3u8", refused},
        {"'..' through a folder that does not exist",
         data + "/temp/none/../../../outside/list.m3u8", refused},
        {"a symbolic link out of the folder", data + "/temp/out/list.m3u8", refused},
        {"a folder whose name begins as ours", root.path() + "/data-old/list.m3u8", refused},
        {"the folder itself", data, refused},
        {"a NUL that ends the path outside",
         root.path() + "/outside/list.m3u8\0/../../data/temp/42/42.m3u8"s, refused},
    };
    for (const auto& c : cases) {
        // The case's description is streamed in, so a failure names which address was misjudged.
        EXPECT_EQ(mediaSourceOf(c.address), c.source) << c.what;
    }
    // Cleared so later tests in the process do not see this folder.
    setAppDataFolder({});
}

}  // namespace
}  // namespace vexa

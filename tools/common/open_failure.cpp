/*
 * Explains why an address could not be opened. An address without "://" is looked at as a local
 * file with stat and open. An http or https address is asked again through CHttpEasy, and its
 * error or status becomes the text. Any other scheme is reported as the wrong kind of thing.
 */
#include "tools/common/open_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/net/http_easy.h"
#include "platform/log/error_text.h"

namespace {

constexpr int kProbeTimeoutMs = 10000;

// Returns the errno text from stat or open, or a folder notice. If the file opens fine, the file
// exists and is readable, so the blame falls on its content.
std::string DescribeFile(const std::string& path, const std::string& what) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return vexa::errorText(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "it is a folder";
    }
    // The descriptor is only a readability test and is closed at once.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return vexa::errorText(errno);
    }
    close(fd);
    return "the file is not " + what + " that can be played";
}

}  // namespace

std::string describe_open_failure(const std::string& address, const std::string& what) {
    if (address.find("://") == std::string::npos) {
        return DescribeFile(address, what);
    }
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        return "not " + what + " that can be played";
    }
    CHttpEasy probe(address.c_str());
    probe.SetIoTimeout(kProbeTimeoutMs);
    // When the probe opens (Open answers 1), the server is reachable again. The earlier failure is
    // then put on the content of the answer, and the probe is closed.
    if (probe.Open(nullptr) == 1) {
        probe.Close();
        return "the server's answer is not " + what + " that can be played";
    }
    // An HTTP status error names the status code itself. Every other error uses HttpErrorText.
    if (probe.GetError() == HttpError::kStatus) {
        return "the server answered HTTP " + std::to_string(probe.GetStatusCode());
    }
    return HttpErrorText(probe.GetError());
}

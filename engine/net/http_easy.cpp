/*
 * Wraps an HTTP stream in a handle that is configured by setters, then opened, read and closed.
 * The timeout setters go straight to the interrupter, while the others store values that Open
 * copies into the stream options, so changes made after Open apply at the next Open. A
 * process-wide connector, set through http_easy_set_connector, is copied into each handle when it
 * is constructed. DownloadToFile uses Open, Read and Close to write a body to a file, with an
 * optional cap.
 */
#include "engine/net/http_easy.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/base/os_file.h"
#include "engine/base/os_sync.h"

namespace {

pthread_mutex_t g_connector_mutex = PTHREAD_MUTEX_INITIALIZER;
HttpConnector g_connector;  // guarded by g_connector_mutex; empty: ConnectHttp, pooled

// Copies under the lock, so the caller works on its own connector while another thread may replace
// the global one.
HttpConnector CurrentConnector() {
    OsMutexLock lock(&g_connector_mutex);
    return g_connector;
}

}  // namespace

void http_easy_set_connector(HttpConnector connector) {
    OsMutexLock lock(&g_connector_mutex);
    g_connector = std::move(connector);
}

// The connector is fixed here, so a later http_easy_set_connector affects only handles made
// afterwards.
CHttpEasy::CHttpEasy(const char* url) : url_(url), stream_(&interrupter_, CurrentConnector()) {}

CHttpEasy::~CHttpEasy() = default;

void CHttpEasy::SetUserAgent(const char* user_agent) {
    user_agent_ = user_agent;
}
void CHttpEasy::SetUseCookies(bool use) {
    use_cookies_ = use;
}
void CHttpEasy::SetMaxRedirects(int count) {
    max_redirects_ = count;
}
void CHttpEasy::SetOptionFlag(bool flag) {
    option_flag_ = flag;
}
void CHttpEasy::SetConnectTimeout(int milliseconds) {
    interrupter_.set_connect_timeout_ms(milliseconds);
}
void CHttpEasy::SetIoTimeout(int milliseconds) {
    interrupter_.set_io_timeout_ms(milliseconds);
}
void CHttpEasy::SetMaxDecodedSize(uint64_t bytes) {
    max_decoded_size_ = bytes;
}
void CHttpEasy::SetExtraHeader(const char* header) {
    extra_header_ = header == nullptr ? std::nullopt : std::optional<std::string>(header);
}
void CHttpEasy::SetForceRange(bool force) {
    force_range_ = force;
}

int CHttpEasy::Open(void* context) {
    // Releasing first lets a handle be opened again. The interrupter is reset with the caller's
    // context before the request starts.
    stream_.Release();
    interrupter_.Reset(context);
    HttpStreamOptions options;
    options.user_agent = user_agent_;
    options.use_cookies = use_cookies_;
    options.max_redirects = max_redirects_;
    options.force_range = force_range_;
    options.start_offset = start_offset_;
    options.max_decoded_size = max_decoded_size_;
    open_result_ = stream_.Open(url_, options);
    // The stream signals success with 0, while this method returns 1 on success and 0 on failure.
    // The effective URL is recorded either way.
    opened_ = open_result_ == 0;
    effective_url_ = stream_.url();
    return opened_ ? 1 : 0;
}

uint64_t CHttpEasy::GetSize() {
    return stream_.size();
}
int CHttpEasy::GetStatusCode() {
    return stream_.status_code();
}
HttpError CHttpEasy::GetError() {
    // An opened handle reports no error, whatever the stream's state.
    return opened_ ? HttpError::kNone : stream_.error();
}
const char* CHttpEasy::GetEffectiveUrl() {
    return effective_url_ ? effective_url_->c_str() : nullptr;
}
bool CHttpEasy::IsSeekable() {
    return stream_.seekable();
}
bool CHttpEasy::IsEncoded() {
    return stream_.compressed();
}
bool CHttpEasy::TimedOut() {
    return stream_.error() == HttpError::kTimedOut;
}
bool CHttpEasy::HasError() {
    return stream_.has_error();
}

void CHttpEasy::Close() {
    // Closing twice, or without a successful Open, does nothing.
    if (!opened_) {
        return;
    }
    opened_ = false;
    stream_.Release();
    interrupter_.Close();
}

void CHttpEasy::Interrupt() {
    interrupter_.Interrupt();
}

int CHttpEasy::Read(void* buffer, int length) {
    // Returns -1 for a closed handle or a negative length; otherwise the stream's decoded-read
    // result is passed through.
    if (!opened_ || length < 0) {
        return -1;
    }
    return stream_.ReadDecoded(buffer, static_cast<size_t>(length));
}

int CHttpEasy::Seek(uint64_t offset) {
    if (opened_) {
        stream_.Seek(offset);
    }
    return 1;
}

int64_t CHttpEasyGet::DownloadToFile(const char* path, uint64_t limit) {
    reached_end_ = false;
    if (Open(nullptr) != 1) {
        return -1;
    }
    size_at_open_ = static_cast<int64_t>(GetSize());
    FILE* file = os_fopen(path, "w");
    int64_t result = -1;
    if (file != nullptr) {
        // Larger blocks than a read of the socket usually brings; with a limit a block never
        // reaches past it, so a refused body leaves exactly `limit` bytes in the file.
        std::vector<char> block(262144);
        uint64_t written = 0;
        for (;;) {
            size_t want = block.size();
            if (limit != kNoLimit) {
                // Caps each read at the bytes left under the limit. With a limit of 300000, reads
                // ask for 262144 and then 37856, and the loop stops at 300000. The max with 1
                // keeps a read from asking for zero bytes.
                want = static_cast<size_t>(
                    std::min<uint64_t>(want, std::max<uint64_t>(limit - written, 1)));
            }
            const int got = Read(block.data(), static_cast<int>(want));
            // Only a read returning 0 counts as the end and sets the result to the bytes written.
            // An error, a short write, or stopping at the limit leaves -1.
            if (got == 0) {
                reached_end_ = true;
                result = static_cast<int64_t>(written);
                break;
            }
            if (got < 0 || std::fwrite(block.data(), 1, static_cast<size_t>(got), file) !=
                               static_cast<size_t>(got)) {
                break;
            }
            written += static_cast<uint64_t>(got);
            if (limit != kNoLimit && written >= limit) {
                break;
            }
        }
        // A failed close can lose buffered data, so it turns the result into -1.
        if (std::fclose(file) != 0) {
            result = -1;
        }
    }
    // The handle is closed on every path after a successful Open, including when the file could
    // not be opened.
    Close();
    return result;
}

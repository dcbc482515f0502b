// The engine's HTTP client: one object per download. Set options, Open, Read and Seek from
// one thread; Interrupt from any thread ends a wait at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/net/http_stream.h"
#include "engine/net/interrupter.h"

class CHttpEasy {
public:
    static constexpr const char* kDefaultUserAgent =
        "AppleCoreMedia/1.0.0.9A405 (iPad; U; CPU OS 5_0_1 like Mac OS X; zh_cn)";

    explicit CHttpEasy(const char* url);
    virtual ~CHttpEasy();
    CHttpEasy(const CHttpEasy&) = delete;
    CHttpEasy& operator=(const CHttpEasy&) = delete;

    virtual void SetUserAgent(const char* user_agent);
    virtual void SetUseCookies(bool use);
    virtual void SetMaxRedirects(int count);
    virtual void SetOptionFlag(bool flag);
    // For connections made after the call; every Open starts again from 5000 ms.
    virtual void SetConnectTimeout(int milliseconds);
    // How long a read or write may wait for the server, and what the whole response head
    // may take (negative: no limit). Kept across opens.
    virtual void SetIoTimeout(int milliseconds);
    // The most a compressed body may inflate to before the read fails.
    virtual void SetMaxDecodedSize(uint64_t bytes);
    // Kept for the owner; requests do not carry it.
    virtual void SetExtraHeader(const char* header);
    // The first request carries a Range header even from offset 0.
    virtual void SetForceRange(bool force);
    // The next Open asks for the body from this offset (a resumed download).
    void SetStartOffset(uint64_t offset) { start_offset_ = offset; }
    // 1 when a response arrived (any status but a refused one), 0 when the open failed.
    virtual int Open(void* context);
    virtual uint64_t GetSize();  // 0 while the server gave none
    virtual int GetStatusCode();
    // Why the last Open failed (kNone after one that succeeded).
    virtual HttpError GetError();
    virtual const char* GetEffectiveUrl();  // after redirects; null before an open
    virtual bool IsSeekable();
    // The body comes with a Content-Encoding that Read undoes: GetSize and IsSeekable speak
    // of the encoded bytes on the wire, which say nothing of the bytes Read gives.
    virtual bool IsEncoded();
    // The last open, re-request or read of the body ended because the server sent nothing
    // within the I/O time-out.
    virtual bool TimedOut();
    virtual bool HasError();
    virtual void Close();
    virtual void Interrupt();
    // The decoded body: a count, 0 at its end, -1 on error.
    virtual int Read(void* buffer, int length);
    // Always 1; a failed re-request shows as the end of the body on the next Read.
    virtual int Seek(uint64_t offset);

private:
    // Owned by the thread that opens and reads.
    std::string url_;
    std::string user_agent_ = kDefaultUserAgent;
    std::optional<std::string> extra_header_;
    std::optional<std::string> effective_url_;
    bool use_cookies_ = true;
    int max_redirects_ = 5;
    bool option_flag_ = false;
    bool force_range_ = false;
    uint64_t start_offset_ = 0;
    uint64_t max_decoded_size_ = HttpStreamOptions().max_decoded_size;
    int open_result_ = 0;
    bool opened_ = false;  // Open succeeded and Close has not run yet

    Interrupter interrupter_;  // the one part Interrupt touches; it guards itself
    HttpStream stream_;
};

// Where every CHttpEasy made after the call connects; an empty function restores
// ConnectHttp. Lets the engine's downloads run over scripted bytes (the fuzz targets).
void http_easy_set_connector(HttpConnector connector);

class CHttpEasyGet : public CHttpEasy {
public:
    static constexpr uint64_t kNoLimit = UINT64_MAX;

    explicit CHttpEasyGet(const char* url) : CHttpEasy(url) {}

    // Writes the body to `path` (truncated first). Returns the bytes written, or -1 when the
    // open, the file or a read failed, or when the body reached `limit` bytes (the file
    // keeps what was written).
    int64_t DownloadToFile(const char* path, uint64_t limit = kNoLimit);

    bool reached_end() const { return reached_end_; }
    int64_t size_at_open() const { return size_at_open_; }

private:
    bool reached_end_ = false;
    int64_t size_at_open_ = 0;
};

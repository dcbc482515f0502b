// The CHttpEasy side of the download benchmark: fetches one URL to its end and prints the
// bytes and the throughput, timed like curl's speed_download (open to last byte).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/net/http_easy.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [READ_SIZE]\n", argv[0]);
        return 2;
    }
    const long asked = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 262144;
    if (asked <= 0 || asked > (64 << 20)) {
        std::fprintf(stderr, "bad read size\n");
        return 2;
    }
    const int read_size = static_cast<int>(asked);
    std::vector<char> buffer(static_cast<size_t>(read_size));
    const auto start = std::chrono::steady_clock::now();
    CHttpEasy http(argv[1]);
    if (http.Open(nullptr) != 1) {
        std::fprintf(stderr, "open failed (status %d)\n", http.GetStatusCode());
        return 1;
    }
    unsigned long long total = 0;
    int got;
    while ((got = http.Read(buffer.data(), read_size)) > 0) {
        total += static_cast<unsigned long long>(got);
    }
    http.Close();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (got < 0 || total != http.GetSize()) {
        std::fprintf(stderr, "read failed after %llu bytes\n", total);
        return 1;
    }
    std::printf("%llu %.6f %.0f\n", total, seconds, static_cast<double>(total) / seconds);
    return 0;
}

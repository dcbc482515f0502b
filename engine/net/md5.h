// MD5 (RFC 1321), for Digest authentication.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Md5 {
public:
    Md5();
    void Update(const void* data, size_t length);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    std::array<uint8_t, 16> Final();

private:
    void Transform(const uint8_t block[64]);

    std::array<uint32_t, 4> state_;
    uint64_t length_ = 0;  // bytes fed so far
    std::array<uint8_t, 64> buffer_{};
};

// 32 lower-case hexadecimal digits.
std::string HexDigits(const uint8_t* bytes, size_t length);
std::string Md5Hex(std::string_view text);

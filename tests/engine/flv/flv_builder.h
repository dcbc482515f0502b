// Small FLV files written byte by byte, for metadata that real muxers never write.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::test {

// Writes the low `bytes` bytes of value, most significant first. BigEndian(0x1234, 3) gives
// 0x00,0x12,0x34, and bits above that width are dropped.
inline std::string BigEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

// Marker 0x00, then the IEEE-754 bits of the double in big-endian order.
inline std::string Amf0Number(double value) {
    return std::string(1, '\0') + BigEndian(std::bit_cast<uint64_t>(value), 8);
}
inline std::string Amf0Key(std::string_view key) {
    // A two-byte length, then the bytes. It is used for member names and, after marker 0x02, for
    // string values; lengths above 65535 keep only their low 16 bits.
    return BigEndian(key.size(), 2) + std::string(key);
}
inline std::string Amf0String(std::string_view text) {
    return "\x02" + Amf0Key(text);
}
inline std::string Amf0End() {
    // An empty key (two zero bytes) followed by the object end marker 0x09.
    return std::string("\0\0\x09", 3);
}
// An object of already encoded (key, value) pairs.
inline std::string Amf0Object(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "\x03";
    for (const auto& [key, value] : members) {
        out += Amf0Key(key) + value;
    }
    return out + Amf0End();
}
inline std::string Amf0Ecma(const std::vector<std::pair<std::string, std::string>>& members,
                            uint32_t count) {
    // The count is written as given, whatever the number of members, so tests can declare counts
    // that do not match.
    std::string out = "\x08" + BigEndian(count, 4);
    for (const auto& [key, value] : members) {
        out += Amf0Key(key) + value;
    }
    return out + Amf0End();
}
inline std::string Amf0NumberArray(const std::vector<double>& numbers) {
    // Strict arrays carry their true element count and, unlike objects, no end marker.
    std::string out = "\x0a" + BigEndian(numbers.size(), 4);
    for (double number : numbers) {
        out += Amf0Number(number);
    }
    return out;
}
// "keyframes": {"filepositions": [...], "times": [...]}
inline std::string Amf0Keyframes(const std::vector<double>& positions,
                                 const std::vector<double>& times) {
    return Amf0Object(
        {{"filepositions", Amf0NumberArray(positions)}, {"times", Amf0NumberArray(times)}});
}

inline std::string FlvTag(uint8_t type, std::string_view data) {
    // Type, three-byte data size, seven zero bytes for timestamp and stream id, then the data. The
    // four-byte size that follows covers everything before it, 11 plus the data size.
    std::string tag = std::string(1, static_cast<char>(type)) + BigEndian(data.size(), 3) +
                      std::string(7, '\0') + std::string(data);
    return tag + BigEndian(tag.size(), 4);
}

inline const std::string kAvcSequenceHeader = std::string("\x17\x00\x00\x00\x00\x01\x64", 7);
inline const std::string kAacSequenceHeader = std::string("\xaf\x00\x12\x10", 4);
inline const std::string kAvcKeyframe = std::string("\x17\x01\x00\x00\x00\xAA\xBB", 7);

// Header, onMetaData with `metadata` (an encoded AMF0 value), the two sequence headers and
// one video frame.
inline std::string FlvFile(const std::string& metadata) {
    // Signature, version 1, flags 0x05 (audio and video), header size 9, then a zero
    // previous-tag-size.
    std::string file("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);
    // Type 18 is script data: the name string and then the value.
    file += FlvTag(18, Amf0String("onMetaData") + metadata);
    // Type 9 tags are video and type 8 audio; the keyframe tag comes after both sequence headers.
    file += FlvTag(9, kAvcSequenceHeader);
    file += FlvTag(8, kAacSequenceHeader);
    file += FlvTag(9, kAvcKeyframe);
    return file;
}

}  // namespace vexa::test

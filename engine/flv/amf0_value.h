// AMF0, the value encoding of an FLV file's script-data tag (onMetaData).
//
// The reader works on bytes already in memory and is bounded by them: every value takes at
// least one byte, counts in the data are never used to reserve memory, nesting is limited,
// and so is the number of values one read may produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Amf0Type : uint8_t {
    kNumber = 0,
    kBoolean = 1,
    kString = 2,
    kObject = 3,
    kNull = 5,
    kUndefined = 6,
    kEcmaArray = 8,
    kStrictArray = 10,
    kDate = 11,
};

struct Amf0Value {
    Amf0Type type = Amf0Type::kNull;
    double number = 0;      // number; boolean as 0 or 1; date as milliseconds since 1970
    int16_t time_zone = 0;  // date only
    std::string text;       // string
    std::string key;        // the key under which this value sits in an object or ECMA array
    std::vector<Amf0Value> children;  // object and ECMA array members, strict array elements

    bool KeyIs(std::string_view name) const;  // ignoring case
    // The member with this key, compared ignoring case; null when absent or not a container.
    const Amf0Value* Member(std::string_view name) const;
};

class Amf0Reader {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kMaxValues = size_t{1} << 17;

    Amf0Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Reads one value at the current position. False on an unknown type, data that ends
    // inside a value, nesting deeper than kMaxDepth or more than kMaxValues values in all.
    bool Read(Amf0Value* out);
    size_t position() const { return position_; }

private:
    bool ReadValue(Amf0Value* out, int depth);
    bool ReadMembers(Amf0Value* out, int depth);
    bool ReadU8(uint8_t* out);
    bool ReadU16(uint16_t* out);
    bool ReadU32(uint32_t* out);
    bool ReadDouble(double* out);
    bool ReadShortString(std::string* out);

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    size_t values_ = 0;
};

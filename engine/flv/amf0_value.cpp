/*
 * Decodes AMF0 values from bytes already in memory into trees of Amf0Value. ReadValue reads one
 * type byte and handles its value, calling ReadMembers for keyed containers, and both recurse for
 * nested values. Each primitive reader checks the bytes left before touching data_, and moves
 * position_ only when it succeeds. values_ is never reset, so kMaxValues limits all Reads on one
 * reader together.
 */
#include "engine/flv/amf0_value.h"

#include <strings.h>

#include <bit>
#include <cstring>

namespace {

// The type byte that closes an object or ECMA array. ReadMembers consumes it only where a key
// turned out empty.
constexpr uint8_t kObjectEnd = 9;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first, so strncasecmp over a.size() bytes never reads past the end of
    // b.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

bool Amf0Value::KeyIs(std::string_view name) const {
    return SameIgnoringCase(key, name);
}

const Amf0Value* Amf0Value::Member(std::string_view name) const {
    // Strict array elements keep empty keys, so only keyed containers are searched.
    if (type != Amf0Type::kObject && type != Amf0Type::kEcmaArray) {
        return nullptr;
    }
    // This is a linear scan. With duplicate keys, the first match wins.
    for (const Amf0Value& child : children) {
        if (child.KeyIs(name)) {
            return &child;
        }
    }
    return nullptr;
}

bool Amf0Reader::Read(Amf0Value* out) {
    return ReadValue(out, 0);
}

bool Amf0Reader::ReadValue(Amf0Value* out, int depth) {
    // The top value has depth 0, and each nested container adds 1, so a value at depth 33 fails.
    // The ++ runs only when the depth check passes.
    if (depth > kMaxDepth || ++values_ > kMaxValues) {
        return false;
    }
    uint8_t type = 0;
    if (!ReadU8(&type)) {
        return false;
    }
    switch (type) {
        case 0:
            out->type = Amf0Type::kNumber;
            return ReadDouble(&out->number);
        case 1: {
            uint8_t flag = 0;
            out->type = Amf0Type::kBoolean;
            if (!ReadU8(&flag)) {
                return false;
            }
            // Any nonzero flag byte becomes 1.
            out->number = flag != 0 ? 1 : 0;
            return true;
        }
        case 2:
            out->type = Amf0Type::kString;
            return ReadShortString(&out->text);
        case 3:
            out->type = Amf0Type::kObject;
            return ReadMembers(out, depth);
        case 5:
            out->type = Amf0Type::kNull;
            return true;
        case 6:
            out->type = Amf0Type::kUndefined;
            return true;
        case 8: {
            // The count is only a hint (writers often leave it 0); the members run to the
            // end marker, as in an object.
            uint32_t count_hint = 0;
            out->type = Amf0Type::kEcmaArray;
            return ReadU32(&count_hint) && ReadMembers(out, depth);
        }
        case 10: {
            uint32_t count = 0;
            out->type = Amf0Type::kStrictArray;
            if (!ReadU32(&count)) {
                return false;
            }
            // Each element takes at least a byte, so a count beyond what is left is a lie
            // that would only make the loop below fail late.
            if (count > size_ - position_) {
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                out->children.emplace_back();
                // On failure, the elements already read stay in out->children.
                if (!ReadValue(&out->children.back(), depth + 1)) {
                    return false;
                }
            }
            return true;
        }
        case 11: {
            uint16_t zone = 0;
            out->type = Amf0Type::kDate;
            if (!ReadDouble(&out->number) || !ReadU16(&zone)) {
                return false;
            }
            // The 16-bit field is taken as signed, so 0xFFFF becomes -1.
            out->time_zone = static_cast<int16_t>(zone);
            return true;
        }
        default:
            return false;
    }
}

// Pairs of key and value until the empty key; the end marker after it is consumed when
// present. Data that ends where a key should start also ends the members: metadata cut
// short after its last complete pair still counts.
bool Amf0Reader::ReadMembers(Amf0Value* out, int depth) {
    for (;;) {
        std::string key;
        // A failed key read leaves key empty and position_ at the key's start. Both a failed read
        // and an empty key therefore reach the marker check, and both end the members
        // successfully.
        if (!ReadShortString(&key) || key.empty()) {
            uint8_t marker = 0;
            if (key.empty() && position_ < size_ && data_[position_] == kObjectEnd) {
                ReadU8(&marker);
            }
            return true;
        }
        out->children.emplace_back();
        Amf0Value& child = out->children.back();
        child.key = std::move(key);
        if (!ReadValue(&child, depth + 1)) {
            return false;
        }
    }
}

bool Amf0Reader::ReadU8(uint8_t* out) {
    // position_ stays at or below size_, so the remaining-byte count never underflows.
    if (size_ - position_ < 1) {
        return false;
    }
    *out = data_[position_++];
    return true;
}

bool Amf0Reader::ReadU16(uint16_t* out) {
    if (size_ - position_ < 2) {
        return false;
    }
    *out = static_cast<uint16_t>((data_[position_] << 8) | data_[position_ + 1]);
    position_ += 2;
    return true;
}

bool Amf0Reader::ReadU32(uint32_t* out) {
    if (size_ - position_ < 4) {
        return false;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | data_[position_ + i];
    }
    *out = value;
    position_ += 4;
    return true;
}

bool Amf0Reader::ReadDouble(double* out) {
    if (size_ - position_ < 8) {
        return false;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits = (bits << 8) | data_[position_ + i];
    }
    *out = std::bit_cast<double>(bits);
    position_ += 8;
    return true;
}

bool Amf0Reader::ReadShortString(std::string* out) {
    uint16_t length = 0;
    const size_t start = position_;
    if (!ReadU16(&length)) {
        return false;
    }
    if (size_ - position_ < length) {
        // Rewinding past the length field means a string cut short consumes nothing. ReadMembers
        // relies on this to look for the end marker where the key began.
        position_ = start;
        return false;
    }
    out->assign(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length;
    return true;
}

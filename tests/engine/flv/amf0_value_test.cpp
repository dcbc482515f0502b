/*
 * Tests Amf0Reader on byte strings built with the flv_builder helpers. Each test hands the bytes
 * to a reader through ReadAll, then checks the success flag, how many bytes were consumed and the
 * tree of Amf0Value nodes that was filled. One test decodes every supported type inside an ECMA
 * array and relies on member lookup ignoring case. A parameterised suite feeds malformed inputs
 * and expects failure without the position passing the data. The last tests pin the nesting depth
 * and total value count limits.
 */
#include "engine/flv/amf0_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tests/engine/flv/flv_builder.h"

namespace {

using vexa::test::Amf0Ecma;
using vexa::test::Amf0Key;
using vexa::test::Amf0Number;
using vexa::test::Amf0NumberArray;
using vexa::test::Amf0Object;
using vexa::test::Amf0String;
using vexa::test::BigEndian;

// Runs a single Read over the whole string. When used is given, it reports the reader's position
// afterwards, whether or not the read succeeded, so failing cases can check how far it got.
bool ReadAll(const std::string& bytes, Amf0Value* out, size_t* used = nullptr) {
    Amf0Reader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const bool ok = reader.Read(out);
    if (used != nullptr) {
        *used = reader.position();
    }
    return ok;
}

TEST(Amf0Reader, ReadsEveryTypeAndConsumesExactlyTheValue) {
    // A date is marker 0x0b, the milliseconds as a big-endian double and a two-byte zone. 0xFFC4
    // read as a signed 16-bit value is -60, which the time_zone check below expects.
    const std::string date =
        "\x0b" + BigEndian(std::bit_cast<uint64_t>(1.5e12), 8) + BigEndian(0xFFC4, 2);
    // Seven members with a declared count of seven. The booleans (0x01 then 0x01), null (0x05) and
    // undefined (0x06) are written as raw bytes because the builder has no helper for them. The
    // eight bytes of "trailing" must be left unread.
    const std::string bytes =
        Amf0Ecma({{"duration", Amf0Number(40.5)},
                  {"stereo", std::string("\x01\x01", 2)},
                  {"encoder", Amf0String("Lavf")},
                  {"nothing", std::string("\x05", 1)},
                  {"unset", std::string("\x06", 1)},
                  {"created", date},
                  {"Keyframes", Amf0Object({{"times", Amf0NumberArray({0, 2})}})}},
                 7) +
        "trailing";
    Amf0Value value;
    size_t used = 0;
    ASSERT_TRUE(ReadAll(bytes, &value, &used));
    EXPECT_EQ(used, bytes.size() - 8);  // the end marker is consumed, nothing after it
    ASSERT_EQ(value.type, Amf0Type::kEcmaArray);
    ASSERT_EQ(value.children.size(), 7u);
    // The key was written as "duration", so this passes only if Member matches keys without regard
    // to case; the "keyframes" lookup below relies on the same.
    EXPECT_EQ(value.Member("DURATION")->number, 40.5);
    EXPECT_EQ(value.Member("stereo")->type, Amf0Type::kBoolean);
    // A boolean keeps its value in number, 1 for true.
    EXPECT_EQ(value.Member("stereo")->number, 1);
    EXPECT_EQ(value.Member("encoder")->text, "Lavf");
    EXPECT_EQ(value.Member("nothing")->type, Amf0Type::kNull);
    EXPECT_EQ(value.Member("unset")->type, Amf0Type::kUndefined);
    EXPECT_EQ(value.Member("created")->number, 1.5e12);
    EXPECT_EQ(value.Member("created")->time_zone, -60);
    const Amf0Value* times = value.Member("keyframes")->Member("times");
    ASSERT_NE(times, nullptr);
    ASSERT_EQ(times->children.size(), 2u);
    EXPECT_EQ(times->children[1].number, 2);
    // A key that is not present gives nullptr, not an empty value.
    EXPECT_EQ(value.Member("absent"), nullptr);
}

TEST(Amf0Reader, MembersEndWhereTheDataEndsWithoutAnEndMarker) {
    // Object marker 0x03 with one member and no 0,0,0x09 end marker: the object is expected to end
    // with the data and still read successfully.
    const std::string bytes = "\x03" + Amf0Key("a") + Amf0Number(1);
    Amf0Value value;
    ASSERT_TRUE(ReadAll(bytes, &value));
    ASSERT_EQ(value.children.size(), 1u);
}

struct BadCase {
    const char* name;
    std::string bytes;
};

// Nests depth strict arrays of one element each around a number. Nested(2) is
// 0x0a,0,0,0,1,0x0a,0,0,0,1 and then a nine-byte number, 19 bytes in total.
std::string Nested(int depth) {
    std::string bytes;
    for (int i = 0; i < depth; ++i) {
        bytes += "\x0a" + BigEndian(1, 4);
    }
    return bytes + Amf0Number(0);
}

// Lets gtest print the case name instead of the raw bytes.
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class Amf0Malformed : public testing::TestWithParam<BadCase> {};

TEST_P(Amf0Malformed, FailsWithoutReadingPastTheData) {
    Amf0Value value;
    size_t used = 0;
    EXPECT_FALSE(ReadAll(GetParam().bytes, &value, &used));
    // After a failed read the position may be anywhere up to the end, but never past it.
    EXPECT_LE(used, GetParam().bytes.size());
}

// short_number has two of the eight payload bytes, and string_longer declares 500 bytes but has
// three. A count of 0xFFFFFFFF needs far more data than follows. date_without_zone lacks the two
// zone bytes. nested_too_deep is one level beyond what the next test accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, Amf0Malformed,
    testing::Values(
        BadCase{"empty", ""}, BadCase{"unknown_type", "\x04"},
        BadCase{"object_end_as_a_value", "\x09"},
        BadCase{"short_number", std::string("\x00\x40\x44", 3)},
        BadCase{"string_longer_than_the_data", "\x02" + BigEndian(500, 2) + "abc"},
        BadCase{"strict_array_count_beyond_the_data",
                "\x0a" + BigEndian(0xFFFFFFFF, 4) + Amf0Number(1)},
        BadCase{"strict_array_cut_short", "\x0a" + BigEndian(3, 4) + Amf0Number(1) + Amf0Number(2)},
        BadCase{"member_value_cut_short", "\x03" + Amf0Key("a") + std::string("\x00\x01", 2)},
        BadCase{"date_without_zone", "\x0b" + BigEndian(0, 8)},
        BadCase{"nested_too_deep", Nested(Amf0Reader::kMaxDepth + 1)}),
    [](const testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST(Amf0Reader, NestingUpToTheLimitIsRead) {
    Amf0Value value;
    // Together with nested_too_deep: kMaxDepth nested arrays are read, and kMaxDepth + 1 are
    // refused.
    EXPECT_TRUE(ReadAll(Nested(Amf0Reader::kMaxDepth), &value));
}

TEST(Amf0Reader, StopsAtTheValueCountLimit) {
    // Many one-byte values: the data is small but the tree it would build is not.
    const size_t count = Amf0Reader::kMaxValues + 10;
    // The count is truthful and every element is the one-byte null marker, so only the value
    // limit, not the data length, can stop the read.
    const std::string bytes = "\x0a" + BigEndian(count, 4) + std::string(count, '\x05');
    Amf0Value value;
    EXPECT_FALSE(ReadAll(bytes, &value));
    // Even on failure, the children kept stay within the limit.
    EXPECT_LE(value.children.size(), Amf0Reader::kMaxValues);
}

}  // namespace

// What the decoder says about broken and hostile input: every case fails
// cleanly, at the byte where the problem is found, with the reason.
#include "AmfTestSupport.h"

#include "platform/amf/AmfDecoder.h"
#include "platform/amf/AmfEncoder.h"

#include <gtest/gtest.h>

using namespace platform;
using amftest::Bytes;
using amftest::join;
using amftest::object;

namespace {

// One input and the exact text expected for it. The error starts at "at byte" because the test
// puts the common "AMF 3 decode error " in front before comparing.
struct ErrorCase {
    const char* name;
    QByteArray bytes;
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failure shows the case name instead of a dump of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Built on the first call and shared by the tests. Only "known" is registered, so the row with the
// alias "unknown" fails at the lookup, while the externalizable row names a registered class and
// can fail for its own reason alone.
const AmfClassRegistry& classes() {
    static const AmfClassRegistry registry = amftest::registry({"known"});
    return registry;
}

// Builds arrays of one element, each inside the one before. A level takes three bytes: the array
// marker, 0x03 for an inline length of 1 (1 * 2 + 1), and the empty string that ends the
// associative part. With depth 33 the last array marker is at byte 32 * 3 = 96, so the depth error
// is found at byte 97.
QByteArray nestedArrays(int depth) {
    QByteArray bytes;
    for (int i = 0; i < depth; ++i)
        bytes.append("\x09\x03\x01", 3);
    // The innermost value is a null, which opens no further level, so depth counts the arrays
    // alone.
    bytes.append('\x01');
    return bytes;
}

// The offset in a row depends on the kind of problem. A bad header (reference, length, count) is
// reported at the header's first byte, and data cut short at the first byte of that data. Counts
// are checked before elements are read: an array length against the value limit first, then
// against the bytes left. A member count is compared twice, before the names (4 against 2 bytes)
// and again before the values (2 against 1).
std::vector<ErrorCase> errorCases() {
    // Headers are U29 numbers whose low bit set means inline and clear means a reference: 0x07 is
    // length 3, 0x02 is reference 1. In an object header the next bits tell inline traits,
    // externalizable and dynamic, and the rest is the member count, so 0x13 is one member, 0x23
    // two, 0x07 externalizable and 0x0B dynamic. BF FF FF FF is 268435455, which makes a length of
    // 134217727.
    return {
        {"nothing", QByteArray(),
         "at byte 0: unexpected end of data in a value marker: needs 1 byte, 0 left"},
        {"integer without its U29", Bytes{0x04}.data,
         "at byte 1: unexpected end of data in a U29 integer (0 of up to 4 bytes present)"},
        {"U29 cut after a continuation byte", Bytes{0x04, 0x81, 0x80}.data,
         "at byte 1: unexpected end of data in a U29 integer (2 of up to 4 bytes present)"},
        {"double cut short", Bytes{0x05, 0x3F, 0xE0}.data,
         "at byte 1: unexpected end of data in a double: needs 8 bytes, 2 left"},
        {"string cut short", join({{0x06, 0x07}, "a"}),
         "at byte 2: unexpected end of data in a string: needs 3 bytes, 1 left"},
        {"string length beyond the data", Bytes{0x06, 0xBF, 0xFF, 0xFF, 0xFF}.data,
         "at byte 5: unexpected end of data in a string: needs 134217727 bytes, 0 left"},
        {"byte array cut short", Bytes{0x0C, 0x07, 0x01}.data,
         "at byte 2: unexpected end of data in a byte array: needs 3 bytes, 1 left"},
        {"class name cut short", join({{0x0A, 0x13, 0x0B}, "kn"}),
         "at byte 3: unexpected end of data in a class name: needs 5 bytes, 2 left"},
        {"string reference to nothing", Bytes{0x06, 0x02}.data,
         "at byte 1: string reference 1 out of range (0 strings so far)"},
        {"invalid UTF-8", Bytes{0x06, 0x05, 0xC3, 0x28}.data, "at byte 1: invalid UTF-8 in a string"},
        {"UTF-8 of a surrogate", Bytes{0x06, 0x07, 0xED, 0xA0, 0x80}.data,
         "at byte 1: invalid UTF-8 in a string"},
        {"array longer than the data", Bytes{0x09, 0x07, 0x01, 0x01}.data,
         "at byte 1: array length 3 exceeds the 1 bytes left"},
        {"huge array count", Bytes{0x09, 0xBF, 0xFF, 0xFF, 0xFF, 0x01}.data,
         "at byte 1: array length 134217727 would exceed the limit of 65536 values"},
        {"associative array member", join({{0x09, 0x03, 0x03}, "a", {0x01, 0x01, 0x01}}),
         "at byte 2: associative array members are not supported"},
        {"array referring to itself", Bytes{0x09, 0x03, 0x01, 0x09, 0x00}.data,
         "at byte 4: object reference 0 points at an object that is still being read (a cycle)"},
        {"object referring to itself", join({{0x0A, 0x13, 0x01, 0x03}, "a", {0x0A, 0x00}}),
         "at byte 6: object reference 0 points at an object that is still being read (a cycle)"},
        {"object reference to nothing", Bytes{0x0A, 0x00}.data,
         "at byte 1: object reference 0 out of range (0 objects so far)"},
        {"byte array reference to nothing", Bytes{0x0C, 0x04}.data,
         "at byte 1: object reference 2 out of range (0 objects so far)"},
        {"traits reference to nothing", Bytes{0x0A, 0x05}.data,
         "at byte 1: traits reference 1 out of range (0 traits so far)"},
        {"externalizable object", join({{0x0A, 0x07, 0x0B}, "known"}),
         "at byte 1: externalizable objects are not supported"},
        {"dynamic object", Bytes{0x0A, 0x0B, 0x01, 0x01}.data,
         "at byte 1: dynamic objects are not supported"},
        {"unknown class alias", join({{0x0A, 0x03, 0x0F}, "unknown"}),
         "at byte 2: unknown class alias \"unknown\""},
        {"empty member name", Bytes{0x0A, 0x13, 0x01, 0x01, 0x01}.data, "at byte 3: empty member name"},
        {"duplicate member name", join({{0x0A, 0x23, 0x01, 0x03}, "a", {0x00, 0x01, 0x01}}),
         "at byte 5: duplicate member name \"a\""},
        {"more member names than bytes", Bytes{0x0A, 0x43, 0x01, 0x03}.data,
         "at byte 1: member count 4 exceeds the 2 bytes left"},
        {"member values missing", join({{0x0A, 0x23, 0x01, 0x03}, "a", {0x03}, "b", {0x01}}),
         "at byte 1: member count 2 exceeds the 1 bytes left"},
        {"XML document", Bytes{0x07, 0x01}.data, "at byte 0: XML documents are not supported"},
        {"date", Bytes{0x08, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}.data, "at byte 0: dates are not supported"},
        {"XML", Bytes{0x0B, 0x01}.data, "at byte 0: XML is not supported"},
        {"int vector", Bytes{0x0D, 0x01, 0x00}.data, "at byte 0: vectors are not supported"},
        {"object vector", Bytes{0x10, 0x01, 0x00, 0x01}.data, "at byte 0: vectors are not supported"},
        {"dictionary", Bytes{0x11, 0x01, 0x00}.data, "at byte 0: dictionaries are not supported"},
        {"unknown marker", Bytes{0x12}.data, "at byte 0: unknown value marker 0x12"},
        {"unknown marker FF", Bytes{0x09, 0x03, 0x01, 0xFF}.data, "at byte 3: unknown value marker 0xff"},
        {"trailing garbage", Bytes{0x01, 0x00, 0x00}.data, "at byte 1: unread bytes after the value: 2"},
        {"33 nested arrays", nestedArrays(33), "at byte 97: nested deeper than 32 levels"},
    };
}

class AmfDecoderErrors : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

// Compares the whole message, so a change to the decoder's wording or offsets has to be matched in
// the table.
TEST_P(AmfDecoderErrors, FailsWithOffsetAndReason) {
    const auto decoded = AmfDecoder::decode(GetParam().bytes, classes());
    // Stops the case here if decoding succeeds, since there would be no error to compare below.
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().toStdString(), std::string("AMF 3 decode error ") + GetParam().error);
}

// GoogleTest accepts only letters, digits and underscores in these suffixes and wants them unique,
// so "unknown marker FF" becomes unknown_marker_FF. Two case names that differ in punctuation
// alone would collide.
INSTANTIATE_TEST_SUITE_P(Input, AmfDecoderErrors, ::testing::ValuesIn(errorCases()), [](const auto& info) {
    std::string name = info.param.name;
    // The cast in the loop matters because std::isalnum is undefined for negative values, which a
    // plain char can hold.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// The accepted side of the depth boundary; the row with 33 arrays in the table is the refused
// side.
TEST(AmfDecoderLimits, ThirtyTwoNestedArraysAreFine) {
    EXPECT_TRUE(AmfDecoder::decode(nestedArrays(32), classes()).ok());
}

TEST(AmfDecoderLimits, ValueLimitCountsReferencesToo) {
    // An array of a byte array and three references to it: five values in all.
    const QByteArray bytes = Bytes{0x09, 0x09, 0x01, 0x0C, 0x01, 0x0C, 0x02, 0x0C, 0x02, 0x0C, 0x02}.data;
    // The braces give the depth limit and then the value limit. The outer array counts as one
    // value and its four elements as four more, so 5 is just enough.
    EXPECT_TRUE(AmfDecoder::decode(bytes, classes(), {32, 5}).ok());
    const auto limited = AmfDecoder::decode(bytes, classes(), {32, 4});
    ASSERT_FALSE(limited.ok());
    // The length alone settles it: one value for the array plus four elements is over 4, so the
    // error points at the length in byte 1, before an element is read.
    EXPECT_EQ(limited.error(),
              "AMF 3 decode error at byte 1: array length 4 would exceed the limit of 4 values");
}

// Every strict prefix of a real encoding fails; none is taken for a value.
TEST(AmfDecoderTruncation, EveryPrefixOfAValueFails) {
    const AmfClassRegistry registry = amftest::registry({"known"});
    const AmfValue shared = AmfValue::byteArray(QByteArray(20, '\x7F'));
    // Two records with the same class and member names, an equal string and the same byte array
    // make the encoding hold inline data as well as references to strings, traits and objects, so
    // the cuts fall inside both forms.
    const AmfValue value = AmfValue::array({
        object("known", {{"count", AmfValue::integer(-5)},
                         {"ratio", AmfValue::number(0.25)},
                         {"name", AmfValue::string(QStringLiteral("r\u00E9cord"))},
                         {"pixels", shared}}),
        object("known", {{"count", AmfValue::integer(100000)},
                         {"ratio", AmfValue::number(1)},
                         {"name", AmfValue::string(QStringLiteral("r\u00E9cord"))},
                         {"pixels", shared}}),
        AmfValue::boolean(true),
        AmfValue::null(),
    });
    const auto encoded = AmfEncoder::encode(value, registry);
    ASSERT_TRUE(encoded.ok()) << encoded.error().toStdString();
    // The complete encoding has to decode first; otherwise the failures in the loop would say
    // nothing about truncation.
    ASSERT_TRUE(AmfDecoder::decode(*encoded, registry).ok());
    // Starts with no bytes at all and stops one byte short of the full encoding, which is valid.
    for (qsizetype length = 0; length < encoded->size(); ++length) {
        const auto decoded = AmfDecoder::decode(encoded->first(length), registry);
        EXPECT_FALSE(decoded.ok()) << "prefix of " << length << " bytes";
        // Only the start of the message is compared, because the offset and reason change with the
        // place of the cut.
        EXPECT_TRUE(decoded.error().startsWith("AMF 3 decode error at byte "))
            << decoded.error().toStdString();
    }
}

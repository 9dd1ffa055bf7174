// Encoder and decoder against AMF 3 bytes written out by hand from the format.
#include "AmfTestSupport.h"

#include "platform/amf/AmfDecoder.h"
#include "platform/amf/AmfEncoder.h"

#include <gtest/gtest.h>

using namespace platform;
using amftest::Bytes;
using amftest::hex;
using amftest::join;
using amftest::object;

namespace {

// A row is used in both directions, so its bytes must be the form the encoder chooses: the
// shortest U29 and references wherever possible. Other forms that the decoder accepts need a test
// of their own.
struct WireCase {
    const char* name;
    AmfValue value;
    QByteArray bytes;
};

// Makes GoogleTest print the case name for a parameter.
void PrintTo(const WireCase& c, std::ostream* os) {
    *os << c.name;
}

// Named classes used in the rows must be listed here. Anonymous objects, whose class name is
// empty, need no entry.
const AmfClassRegistry& classes() {
    static const AmfClassRegistry registry = amftest::registry({"saveData", "k"});
    return registry;
}

std::vector<WireCase> wireCases() {
    // These two nodes are used twice within one array, which makes the encoder write a reference
    // the second time. Objects that are built separately are written out again, and share at most
    // their traits and strings.
    const AmfValue sharedBytes = AmfValue::byteArray(QByteArray("\xFF", 1));
    const AmfValue sharedObject = object({}, {{"x", AmfValue::integer(1)}});
    // Lengths are written as twice the length plus 1, so "abc" has 0x07 and the 12 letters of
    // welcomeCount have 0x19. For 0x200000 the four U29 bytes carry 0, 0x40, 0 and 0, and the
    // first three get the continuation bit: 80 C0 80 00. Negative integers are stored in 29-bit
    // two's complement, so -1 has all bits set. References are twice the index: 0x0A 0x02 is
    // object 1, while 0x0A 0x01 is a new object with traits 0.
    return {
        {"undefined", AmfValue::undefined(), Bytes{0x00}.data},
        {"null", AmfValue::null(), Bytes{0x01}.data},
        {"false", AmfValue::boolean(false), Bytes{0x02}.data},
        {"true", AmfValue::boolean(true), Bytes{0x03}.data},
        // U29: seven bits a byte in the first three bytes, eight in the fourth.
        {"integer 0", AmfValue::integer(0), Bytes{0x04, 0x00}.data},
        {"integer 127", AmfValue::integer(127), Bytes{0x04, 0x7F}.data},
        {"integer 128", AmfValue::integer(128), Bytes{0x04, 0x81, 0x00}.data},
        {"integer 0x3FFF", AmfValue::integer(0x3FFF), Bytes{0x04, 0xFF, 0x7F}.data},
        {"integer 0x4000", AmfValue::integer(0x4000), Bytes{0x04, 0x81, 0x80, 0x00}.data},
        {"integer 0x1FFFFF", AmfValue::integer(0x1FFFFF), Bytes{0x04, 0xFF, 0xFF, 0x7F}.data},
        {"integer 0x200000", AmfValue::integer(0x200000), Bytes{0x04, 0x80, 0xC0, 0x80, 0x00}.data},
        {"integer 2^28-1", AmfValue::integer((1 << 28) - 1), Bytes{0x04, 0xBF, 0xFF, 0xFF, 0xFF}.data},
        {"integer -1", AmfValue::integer(-1), Bytes{0x04, 0xFF, 0xFF, 0xFF, 0xFF}.data},
        {"integer -2^28", AmfValue::integer(-(1 << 28)), Bytes{0x04, 0xC0, 0x80, 0x80, 0x00}.data},
        {"double 0.5", AmfValue::number(0.5), Bytes{0x05, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0}.data},
        {"double -2", AmfValue::number(-2), Bytes{0x05, 0xC0, 0x00, 0, 0, 0, 0, 0, 0}.data},
        {"empty string", AmfValue::string(QStringLiteral("")), Bytes{0x06, 0x01}.data},
        {"string abc", AmfValue::string(QStringLiteral("abc")), join({{0x06, 0x07}, "abc"})},
        {"string of two UTF-8 bytes", AmfValue::string(QStringLiteral("\u00E9")),
         Bytes{0x06, 0x05, 0xC3, 0xA9}.data},
        {"empty array", AmfValue::array({}), Bytes{0x09, 0x01, 0x01}.data},
        {"array", AmfValue::array({AmfValue::integer(1), AmfValue::string(QStringLiteral("a"))}),
         join({{0x09, 0x05, 0x01, 0x04, 0x01, 0x06, 0x03}, "a"})},
        {"byte array", AmfValue::byteArray(QByteArray("\xDE\xAD", 2)), Bytes{0x0C, 0x05, 0xDE, 0xAD}.data},
        {"empty byte array", AmfValue::byteArray(QByteArray()), Bytes{0x0C, 0x01}.data},
        // The worked example of the format notes.
        {"typed object", object("saveData", {{"welcomeCount", AmfValue::integer(1)}}),
         join({{0x0A, 0x13, 0x11}, "saveData", {0x19}, "welcomeCount", {0x04, 0x01}})},
        {"anonymous object with no members", AmfValue::object(AmfObject()), Bytes{0x0A, 0x03, 0x01}.data},
        // The second "ab" is string reference 0.
        {"string reference",
         AmfValue::array({AmfValue::string(QStringLiteral("ab")), AmfValue::string(QStringLiteral("ab"))}),
         join({{0x09, 0x05, 0x01, 0x06, 0x05}, "ab", {0x06, 0x00}})},
        // Class names, member names and string values share one table.
        {"one string table for names and values", object("k", {{"k", AmfValue::string(QStringLiteral("k"))}}),
         join({{0x0A, 0x13, 0x03}, "k", {0x00, 0x06, 0x00}})},
        // The array itself is object 0, so the byte array is object 1.
        {"object reference to a byte array", AmfValue::array({sharedBytes, sharedBytes}),
         Bytes{0x09, 0x05, 0x01, 0x0C, 0x03, 0xFF, 0x0C, 0x02}.data},
        {"object reference to an object", AmfValue::array({sharedObject, sharedObject}),
         join({{0x09, 0x05, 0x01, 0x0A, 0x13, 0x01, 0x03}, "x", {0x04, 0x01, 0x0A, 0x02}})},
        // A second object with the same class and member names refers to traits 0.
        {"traits reference",
         AmfValue::array(
             {object({}, {{"x", AmfValue::integer(1)}}), object({}, {{"x", AmfValue::integer(2)}})}),
         join({{0x09, 0x05, 0x01, 0x0A, 0x13, 0x01, 0x03}, "x", {0x04, 0x01, 0x0A, 0x01, 0x04, 0x02}})},
    };
}

class AmfWireFormat : public ::testing::TestWithParam<WireCase> {};

} // namespace

// Compared as hex text so that a failure prints both byte sequences in readable form.
TEST_P(AmfWireFormat, EncodesToTheHandWrittenBytes) {
    const auto encoded = AmfEncoder::encode(GetParam().value, classes());
    ASSERT_TRUE(encoded.ok()) << encoded.error().toStdString();
    EXPECT_EQ(hex(*encoded), hex(GetParam().bytes));
}

TEST_P(AmfWireFormat, DecodesTheHandWrittenBytes) {
    const auto decoded = AmfDecoder::decode(GetParam().bytes, classes());
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    // Comparing the kinds separately shows at once when a value came back as the wrong kind, such
    // as a double for an integer.
    EXPECT_EQ(decoded->kind(), GetParam().value.kind());
    EXPECT_TRUE(*decoded == GetParam().value);
}

// The prefix puts these cases into the suite Values/AmfWireFormat. The plain tests below use the
// bare name AmfWireFormat with the default fixture, and GoogleTest does not allow two fixture
// classes in one suite.
INSTANTIATE_TEST_SUITE_P(Values, AmfWireFormat, ::testing::ValuesIn(wireCases()), [](const auto& info) {
    std::string name = info.param.name;
    // Characters outside letters and digits become underscores, so "integer 2^28-1" is listed as
    // integer_2_28_1. Names must still differ after this.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// The first two values lie just outside the 29-bit range. 2^28 as a big-endian double has the
// exponent field 28 + 1023 = 0x41B and no fraction bits, which gives 41 B0 and six zero bytes.
TEST(AmfWireFormat, IntegersBeyond29BitsAreWrittenAsDoubles) {
    const struct {
        std::int32_t value;
        QByteArray bytes;
    } cases[] = {
        {1 << 28, Bytes{0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}.data},
        {-(1 << 28) - 1, Bytes{0x05, 0xC1, 0xB0, 0, 0, 0x01, 0, 0, 0}.data},
        {std::numeric_limits<std::int32_t>::max(),
         Bytes{0x05, 0x41, 0xDF, 0xFF, 0xFF, 0xFF, 0xC0, 0, 0}.data},
    };
    for (const auto& c : cases) {
        const auto encoded = AmfEncoder::encode(AmfValue::integer(c.value), classes());
        ASSERT_TRUE(encoded.ok());
        // The value is printed to identify the row.
        EXPECT_EQ(hex(*encoded), hex(c.bytes)) << c.value;
    }
}

// 0x80 0x01 is a U29 with an empty first group, so it still means 1. The encoder would write one
// byte there and a reference for the second "ab", which is why this input is not a row of the
// table.
TEST(AmfWireFormat, DecoderReadsLongerThanNeededU29sAndUnsharedStrings) {
    // Integer 1 in two bytes, then "ab" twice inline instead of by reference.
    const QByteArray bytes =
        join({{0x09, 0x07, 0x01, 0x04, 0x80, 0x01, 0x06, 0x05}, "ab", {0x06, 0x05}, "ab"});
    const auto decoded = AmfDecoder::decode(bytes, classes());
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_TRUE(*decoded == AmfValue::array({AmfValue::integer(1), AmfValue::string(QStringLiteral("ab")),
                                             AmfValue::string(QStringLiteral("ab"))}));
}

// The outer array is object 0 and the byte array object 1, so 0x0C 0x02 as the second element
// refers back to the byte array. The third element is an object with the single member x set to
// null.
TEST(AmfWireFormat, DecodedReferencesShareOneNode) {
    const QByteArray bytes =
        join({{0x09, 0x07, 0x01, 0x0C, 0x03, 0xFF, 0x0C, 0x02, 0x0A, 0x13, 0x01, 0x03}, "x", {0x01}});
    const auto decoded = AmfDecoder::decode(bytes, classes());
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    const AmfArray& elements = *decoded->asArray();
    // Guards the indexing below.
    ASSERT_EQ(elements.size(), 3u);
    // Without this check two null identities would count as equal, and the next line would pass
    // without proving that a node is shared.
    EXPECT_NE(elements[0].identity(), nullptr);
    EXPECT_EQ(elements[0].identity(), elements[1].identity());
    EXPECT_NE(elements[0].identity(), elements[2].identity());
}

// The empty class name of the object takes no place in the string table. "ab" is therefore entry
// 0, and 0x06 0x00 finds it.
TEST(AmfWireFormat, TheStringTableSpansTheWholeValue) {
    // "ab" first appears as a member name inside an object and is later
    // referred to from a string value outside it.
    const QByteArray bytes =
        join({{0x09, 0x05, 0x01, 0x0A, 0x13, 0x01, 0x05}, "ab", {0x04, 0x07, 0x06, 0x00}});
    const auto decoded = AmfDecoder::decode(bytes, classes());
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_TRUE(*decoded == AmfValue::array({object({}, {{"ab", AmfValue::integer(7)}}),
                                             AmfValue::string(QStringLiteral("ab"))}));
}

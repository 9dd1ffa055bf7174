/*
 * Sends values through the encoder and back through the decoder and compares the result with the
 * original, including class names, member order and which nodes are shared. It also checks that
 * encoding a decoded value gives the same bytes again, and that the encoder refuses values that
 * break the format's rules or the limits. Both directions use one registry, so a class alias known
 * to the encoder is known to the decoder too.
 */
#include "AmfTestSupport.h"

#include "platform/amf/AmfDecoder.h"
#include "platform/amf/AmfEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;
using amftest::hex;
using amftest::object;

namespace {

// The error cases below rely on "unregistered" not being in this list.
const AmfClassRegistry& classes() {
    static const AmfClassRegistry registry = amftest::registry({"a.b.Record", "other"});
    return registry;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure it
// returns undefined, which lets the caller carry on; the test is already marked as failed by then.
AmfValue roundTrip(const AmfValue& value) {
    const auto encoded = AmfEncoder::encode(value, classes());
    EXPECT_TRUE(encoded.ok()) << encoded.error().toStdString();
    if (!encoded.ok()) return AmfValue::undefined();
    const auto decoded = AmfDecoder::decode(*encoded, classes());
    EXPECT_TRUE(decoded.ok()) << decoded.error().toStdString();
    return decoded.ok() ? *decoded : AmfValue::undefined();
}

} // namespace

// The integers include both ends of the 29-bit range, -268435456 and 268435455, which still travel
// as integers. The NaN row needs AmfValue to compare a NaN equal to itself, unlike a plain double.
// The 70000 bytes pass the default limit of 65536 because that limit counts values, and a byte
// array is one value.
TEST(AmfRoundTrip, ScalarsComeBackAsTheyWent) {
    const AmfValue values[] = {
        AmfValue::undefined(),
        AmfValue::null(),
        AmfValue::boolean(true),
        AmfValue::integer(0),
        AmfValue::integer(-1),
        AmfValue::integer(-(1 << 28)),
        AmfValue::integer((1 << 28) - 1),
        AmfValue::number(0.1),
        AmfValue::number(-0.0),
        AmfValue::number(std::numeric_limits<double>::infinity()),
        AmfValue::number(std::numeric_limits<double>::quiet_NaN()),
        AmfValue::number(std::numeric_limits<double>::denorm_min()),
        AmfValue::string(QStringLiteral("")),
        AmfValue::string(QStringLiteral("\uFEFFleading mark, \u00E9, \u4E2D and \U0001F600")),
        AmfValue::string(QString(20000, QChar(u'x'))),
        AmfValue::byteArray(QByteArray(70000, '\x01')),
    };
    for (const AmfValue& value : values)
        EXPECT_TRUE(roundTrip(value) == value) << value.kindName();
}

// The first two numbers lie one step outside the 29-bit range on either side. A double holds every
// 32-bit integer exactly, so the comparison needs no tolerance.
TEST(AmfRoundTrip, WideIntegersComeBackAsEqualDoubles) {
    for (const std::int32_t wide : {1 << 28, -(1 << 28) - 1, std::numeric_limits<std::int32_t>::min()}) {
        const AmfValue back = roundTrip(AmfValue::integer(wide));
        ASSERT_EQ(back.kind(), AmfValue::Kind::Double);
        EXPECT_EQ(*back.asDouble(), static_cast<double>(wide));
    }
}

TEST(AmfRoundTrip, NestedRecordsKeepTheirClassesOrderAndSharing) {
    // The length is given explicitly because the data starts with a zero byte, which would
    // otherwise end the text at once.
    const AmfValue pixels = AmfValue::byteArray(QByteArray("\x00\x01\x02\x03", 4));
    const AmfValue inner = object("other", {{"pixels", pixels}, {"w", AmfValue::integer(1)}});
    // The list holds the same inner node twice and then a separate object that shares just its
    // pixels with it.
    const AmfValue value = object(
        "a.b.Record",
        {{"z", AmfValue::number(2.5)},
         {"list", AmfValue::array(
                      {inner, inner, object("other", {{"pixels", pixels}, {"w", AmfValue::integer(2)}})})},
         {"anonymous", object({}, {{"w", AmfValue::null()}})},
         {"a", AmfValue::string(QStringLiteral("w"))}});
    const AmfValue back = roundTrip(value);
    EXPECT_TRUE(back == value);
    const AmfObject& record = *back.asObject();
    EXPECT_EQ(record.className(), "a.b.Record");
    EXPECT_EQ(record.memberNames(), (QStringList{"z", "list", "anonymous", "a"}));
    const AmfArray& list = *record.member(u"list")->asArray();
    // Equality of contents would not show whether a shared node came back as one node or as
    // copies, so the identities are compared: elements 0 and 1 are one node, element 2 is another,
    // and the pixels are one node in both.
    EXPECT_EQ(list[0].identity(), list[1].identity());
    EXPECT_NE(list[0].identity(), list[2].identity());
    EXPECT_EQ(list[0].asObject()->member(u"pixels")->identity(),
              list[2].asObject()->member(u"pixels")->identity());
}

// "other" is both a class name and a string value, and "x" both a member name and a string value,
// so the bytes contain references 0 and 1 into the string table. A decoder that lost text or
// member order would change the second encoding.
TEST(AmfRoundTrip, EncodingIsStableAcrossADecode) {
    const AmfValue value =
        AmfValue::array({object("other", {{"x", AmfValue::string(QStringLiteral("other"))}}),
                         AmfValue::string(QStringLiteral("x"))});
    const auto first = AmfEncoder::encode(value, classes());
    ASSERT_TRUE(first.ok());
    const auto second = AmfEncoder::encode(*AmfDecoder::decode(*first, classes()), classes());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(hex(*first), hex(*second));
}

TEST(AmfEncoderErrors, RefusesWhatItCouldNotReadBack) {
    AmfObject unnamed;
    unnamed.set(QStringLiteral(""), AmfValue::null());
    // 33 arrays around a null, one level more than the default limit allows.
    AmfValue deep = AmfValue::null();
    for (int i = 0; i < 33; ++i)
        deep = AmfValue::array({deep});
    // Empty braces for the limits mean the defaults. The last row allows 2 values but holds 3, the
    // array and its two nulls.
    const struct {
        AmfValue value;
        AmfLimits limits;
        const char* error;
    } cases[] = {
        {object("unregistered", {}), {}, "AMF 3 encode error: unregistered class alias \"unregistered\""},
        {AmfValue::array({object("unregistered", {})}),
         {},
         "AMF 3 encode error: unregistered class alias \"unregistered\""},
        {AmfValue::object(unnamed), {}, "AMF 3 encode error: empty member name"},
        {deep, {}, "AMF 3 encode error: nested deeper than 32 levels"},
        {AmfValue::array({AmfValue::null(), AmfValue::null()}),
         {32, 2},
         "AMF 3 encode error: more than 2 values"},
    };
    for (const auto& c : cases) {
        const auto encoded = AmfEncoder::encode(c.value, classes(), c.limits);
        ASSERT_FALSE(encoded.ok()) << c.error;
        EXPECT_EQ(encoded.error().toStdString(), c.error);
    }
}

// The accepted side of the same boundary, and the decoder has to agree with the encoder about it.
TEST(AmfEncoderErrors, ThirtyTwoLevelsAreFine) {
    AmfValue deep = AmfValue::null();
    for (int i = 0; i < 32; ++i)
        deep = AmfValue::array({deep});
    EXPECT_TRUE(roundTrip(deep) == deep);
}

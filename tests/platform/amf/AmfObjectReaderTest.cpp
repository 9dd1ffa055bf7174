/*
 * Checks how AMF objects are read into C++ records and how mismatches are worded. Two local record
 * types, one holding the other, do the reading: they open a reader for their class, let it fill
 * fields that already hold defaults, and ask for an error once after the last read. The tests
 * build values by hand, pass them to these fromAmf functions and compare either the fields or the
 * exact error text.
 */
#include "AmfTestSupport.h"

#include "platform/amf/AmfObjectReader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform;
using amftest::object;

namespace {

// A record of the shape the app's records have, to read through the reader.
struct Point {
    // The defaults of x, weight and label differ from zero and from null, so a test can tell a
    // field that was left alone from one that was cleared.
    std::int32_t x = -7;
    double weight = 0.5;
    QString label = QStringLiteral("default");
    QByteArray data;

    // Opening fails unless the value is an object of class "point". After that the read calls
    // report nothing themselves: the reader remembers the first problem, and the single check at
    // the end turns it into a failure, so a half-filled record never gets out.
    static Result<Point> fromAmf(const AmfValue& value) {
        auto reader = AmfObjectReader::open(value, QStringLiteral("point"));
        if (!reader) return Result<Point>::failure(reader.error());
        Point point;
        // The order of these reads decides which error is reported when several members are wrong.
        // With both x and data of the wrong kind the message is about x, wherever the two stand in
        // the object.
        reader->readInt32(u"x", point.x);
        reader->readNumber(u"weight", point.weight);
        reader->readString(u"label", point.label);
        reader->readByteArray(u"data", point.data);
        if (!reader->ok()) return Result<Point>::failure(reader->error());
        return point;
    }
};

struct Shape {
    std::optional<Point> origin;
    QList<Point> corners;

    // The field types alone lead the reader to Point::fromAmf, so a record nested this way needs a
    // static fromAmf of the same form. Its error comes back with this record's member in front.
    static Result<Shape> fromAmf(const AmfValue& value) {
        auto reader = AmfObjectReader::open(value, QStringLiteral("shape"));
        if (!reader) return Result<Shape>::failure(reader.error());
        Shape shape;
        reader->readOptionalRecord(u"origin", shape.origin);
        reader->readRecordList(u"corners", shape.corners);
        if (!reader->ok()) return Result<Shape>::failure(reader->error());
        return shape;
    }
};

// Lets a test list just the members it is about; an empty list gives an object of the right class
// with no members.
AmfValue point(std::initializer_list<std::pair<QString, AmfValue>> members) {
    return object("point", members);
}

} // namespace

// The members come in a different order from the reads. An integer is accepted for the double
// weight, and a double for the integer x because -2147483648.0 is whole and exactly the lowest
// 32-bit value.
TEST(AmfObjectReader, ReadsMembersByNameInAnyOrderAndAcceptsEitherNumberKind) {
    const auto read = Point::fromAmf(point({{"data", AmfValue::byteArray("ab")},
                                            {"weight", AmfValue::integer(3)},
                                            {"label", AmfValue::string(QStringLiteral("p"))},
                                            {"x", AmfValue::number(-2147483648.0)}}));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read->x, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(read->weight, 3.0);
    EXPECT_EQ(read->label, "p");
    EXPECT_EQ(read->data, "ab");
}

// An absent member leaves its field untouched, while a null or undefined one overwrites it: label
// goes from "default" to a null string.
TEST(AmfObjectReader, MissingMembersKeepTheirDefaultsAndNullMeansNone) {
    const auto read = Point::fromAmf(point({{"label", AmfValue::null()}, {"data", AmfValue::undefined()}}));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read->x, -7);
    EXPECT_EQ(read->weight, 0.5);
    EXPECT_TRUE(read->label.isNull());
    EXPECT_TRUE(read->data.isNull());
}

TEST(AmfObjectReader, AnEmptyStringIsTextNotNone) {
    const auto read = Point::fromAmf(point({{"label", AmfValue::string(QStringLiteral(""))}}));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // QString compares null and empty strings as equal, so the two states have to be told apart
    // with isNull.
    EXPECT_TRUE(read->label.isEmpty());
    EXPECT_FALSE(read->label.isNull());
}

// Null is an error for a number, although strings and byte arrays accept it. For x the double must
// be whole and in range: 1.5 and NaN are not whole, and 2147483648 is one above the largest 32-bit
// value. Numbers appear in messages with six significant digits, hence 2.14748e+09.
TEST(AmfObjectReader, NamesTheClassTheMemberAndTheMismatch) {
    const struct {
        AmfValue value;
        const char* error;
    } cases[] = {
        {AmfValue::null(), "expected an object of class \"point\", found a null"},
        {object("shape", {}), "expected an object of class \"point\", found an object of class \"shape\""},
        {object({}, {}), "expected an object of class \"point\", found an anonymous object"},
        {point({{"x", AmfValue::string(QStringLiteral("1"))}}), "point.x: expected a number, found a string"},
        {point({{"x", AmfValue::null()}}), "point.x: expected a number, found a null"},
        {point({{"x", AmfValue::number(1.5)}}), "point.x: expected a whole 32-bit number, found 1.5"},
        {point({{"x", AmfValue::number(2147483648.0)}}),
         "point.x: expected a whole 32-bit number, found 2.14748e+09"},
        {point({{"x", AmfValue::number(std::numeric_limits<double>::quiet_NaN())}}),
         "point.x: expected a whole 32-bit number, found nan"},
        {point({{"weight", AmfValue::boolean(true)}}), "point.weight: expected a number, found a boolean"},
        {point({{"label", AmfValue::integer(4)}}), "point.label: expected a string, found an integer"},
        {point({{"data", AmfValue::array({})}}), "point.data: expected a byte array, found an array"},
        // The first error is the one reported.
        {point({{"data", AmfValue::array({})}, {"x", AmfValue::boolean(false)}}),
         "point.x: expected a number, found a boolean"},
    };
    for (const auto& c : cases) {
        const auto read = Point::fromAmf(c.value);
        // The expected text is printed here to identify the row, since the rows have no names.
        ASSERT_FALSE(read.ok()) << c.error;
        EXPECT_EQ(read.error().toStdString(), c.error);
    }
}

TEST(AmfObjectReader, ReadsNestedRecordsAndListsOfThem) {
    const auto read = Shape::fromAmf(
        object("shape", {{"origin", point({{"x", AmfValue::integer(1)}})},
                         {"corners", AmfValue::array({point({{"x", AmfValue::integer(2)}}), point({})})}}));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_TRUE(read->origin.has_value());
    EXPECT_EQ(read->origin->x, 1);
    // Checked with ASSERT because the next lines index into the list.
    ASSERT_EQ(read->corners.size(), 2);
    EXPECT_EQ(read->corners[0].x, 2);
    // The second corner was given no members, so it keeps the default of x.
    EXPECT_EQ(read->corners[1].x, -7);

    // A null origin yields an empty optional, and leaving out corners altogether is no error
    // either.
    const auto none = Shape::fromAmf(object("shape", {{"origin", AmfValue::null()}}));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->origin.has_value());
}

// An error inside a nested record is the outer path followed by the inner record's own message.
// List elements add their index, counted from 0, so a bad second corner is corners[1]. If the
// member itself is not a list, the message stops at the outer path.
TEST(AmfObjectReader, NestedErrorsSayWhere) {
    const struct {
        AmfValue value;
        const char* error;
    } cases[] = {
        {object("shape", {{"origin", point({{"x", AmfValue::boolean(true)}})}}),
         "shape.origin: point.x: expected a number, found a boolean"},
        {object("shape", {{"corners", AmfValue::array({point({}), AmfValue::integer(1)})}}),
         "shape.corners[1]: expected an object of class \"point\", found an integer"},
        {object("shape", {{"corners", point({})}}),
         "shape.corners: expected an array, found an object of class \"point\""},
    };
    for (const auto& c : cases) {
        const auto read = Shape::fromAmf(c.value);
        ASSERT_FALSE(read.ok()) << c.error;
        EXPECT_EQ(read.error().toStdString(), c.error);
    }
}

/*
 * Checks how SVG attribute text becomes Qt values: transform lists, colours, lengths and style
 * declarations. Tables pair a text with its expected value, while lists of broken texts must yield
 * an empty optional. The text streamed after a check names the row that failed.
 */
#include "platform/assets/SvgValues.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(SvgValues, TransformListsApplyRightToLeft) {
    struct Case {
        const char* text;
        QPointF in, out;
    };
    // The rightmost entry acts on the point first. For "translate(10 0) scale(2)", x = 1 doubles
    // to 2 and moves to 12; with the two swapped it moves to 11 and doubles to 22. "rotate(90 10
    // 10)" turns about (10, 10): the offset (10, 0) becomes (0, 10), giving (10, 20).
    const Case cases[] = {
        {"", {3, 4}, {3, 4}},
        {"translate(10 20)", {1, 1}, {11, 21}},
        {"translate(10)", {1, 1}, {11, 1}},
        {"scale(2)", {1, 3}, {2, 6}},
        {"scale(2, 3)", {1, 1}, {2, 3}},
        {"translate(10 0) scale(2)", {1, 0}, {12, 0}},
        {"scale(2) translate(10 0)", {1, 0}, {22, 0}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"matrix(1 0 0 1 5 6)", {0, 0}, {5, 6}},
        {"matrix(0,1,-1,0,0,0)", {1, 0}, {0, 1}},
        {"translate(1,2),scale(3)", {1, 1}, {4, 5}},
        {"skewX(45)", {0, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        const auto transform = SvgValues::transform(QString::fromLatin1(c.text));
        ASSERT_TRUE(transform.has_value()) << c.text;
        const QPointF mapped = transform->map(c.in);
        EXPECT_NEAR(mapped.x(), c.out.x(), 1e-9) << c.text;
        EXPECT_NEAR(mapped.y(), c.out.y(), 1e-9) << c.text;
    }
    for (const char* broken :
         {"translate(1 2", "spin(3)", "scale()", "rotate(1 2)", "translate(a b)", "matrix(1)"})
        EXPECT_FALSE(SvgValues::transform(QString::fromLatin1(broken)).has_value()) << broken;
}

TEST(SvgValues, ColoursLengthsAndStyles) {
    struct ColourCase {
        const char* text;
        QRgb rgb;
    };
    for (const ColourCase& c :
         {ColourCase{"#fff", 0xFFFFFF}, ColourCase{"#FF8000", 0xFF8000},
          ColourCase{"rgb(255, 0, 16)", 0xFF0010}, ColourCase{"rgb(100%,0%,50%)", 0xFF0080},
          ColourCase{"white", 0xFFFFFF}, ColourCase{" navy ", 0x000080}}) {
        const auto colour = SvgValues::color(QString::fromLatin1(c.text));
        ASSERT_TRUE(colour.has_value()) << c.text;
        // QRgb keeps alpha in its top byte; the mask drops it because the table lists only red,
        // green and blue.
        EXPECT_EQ(colour->rgb() & 0xFFFFFFu, c.rgb) << c.text;
    }
    for (const char* none : {"none", "", "url(#fade)", "#12"})
        EXPECT_FALSE(SvgValues::color(QString::fromLatin1(none)).has_value()) << none;

    struct LengthCase {
        const char* text;
        double value;
    };
    // 9pt is 9 * 96 / 72 = 12 pixels, and 2em is twice the 16 passed below.
    for (const LengthCase& c :
         {LengthCase{"12", 12}, LengthCase{"12px", 12}, LengthCase{"9pt", 12}, LengthCase{"1in", 96},
          LengthCase{"2em", 32}, LengthCase{"-1.5", -1.5}, LengthCase{"2.54cm", 96}, LengthCase{"1e1", 10}}) {
        const auto length = SvgValues::length(QString::fromLatin1(c.text), 16);
        ASSERT_TRUE(length.has_value()) << c.text;
        EXPECT_NEAR(*length, c.value, 1e-9) << c.text;
    }
    for (const char* broken : {"", "px", "12 px x", "twelve"})
        EXPECT_FALSE(SvgValues::length(QString::fromLatin1(broken)).has_value()) << broken;
    EXPECT_EQ(SvgValues::firstLength(QStringLiteral("10px 20 30")), 10);

    // Names are trimmed and lowercased, the empty entry between two semicolons is skipped, an
    // entry without a colon is dropped, and !important is cut from the value.
    const auto style =
        SvgValues::styleDeclarations(QStringLiteral(" Fill : #fff ; font-size:12px;;bad; x:y !important"));
    EXPECT_EQ(style.value(QStringLiteral("fill")), QStringLiteral("#fff"));
    EXPECT_EQ(style.value(QStringLiteral("font-size")), QStringLiteral("12px"));
    EXPECT_EQ(style.value(QStringLiteral("x")), QStringLiteral("y"));
    EXPECT_FALSE(style.contains(QStringLiteral("bad")));
}

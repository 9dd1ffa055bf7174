/*
 * Checks that a bitmap survives being turned into a plain record of width, height and bytes, and
 * from there into AMF and back. Each pixel takes four bytes in the order alpha, red, green, blue,
 * with the rows one after another. Both ways of reading a record, into a bitmap and from AMF,
 * compare the byte count with width × height × 4 and report an error naming both numbers when they
 * differ.
 */
#include "app/lib/data/RawBitmapData.h"

#include "platform/amf/AmfObject.h"

#include <gtest/gtest.h>

using app::RawBitmapData;
using platform::AmfValue;
using platform::Bitmap;

namespace {

// Every pixel different, with alphas from 0 to 255 and colours that would be
// lost if anything multiplied them by alpha.
Bitmap pattern(int width, int height) {
    Bitmap bitmap = std::move(Bitmap::create(width, height, true, 0).value());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::uint32_t>(y * width + x);
            // For i = 1 this gives 0x07EF0310. From i = 37 the product 259 no longer fits the
            // alpha byte, and the unsigned shift drops the upper bits, leaving 3.
            bitmap.setPixel32(x, y, (i * 7) << 24 | (0xF0 - i) << 16 | (i * 3) << 8 | (0x0F + i));
        }
    return bitmap;
}

} // namespace

TEST(RawBitmapData, TenByFourBitmapGivesOneHundredSixtyBytesAndTheSamePixelsBack) {
    const Bitmap source = pattern(10, 4);
    const RawBitmapData raw(source);
    EXPECT_EQ(raw.width, 10);
    EXPECT_EQ(raw.height, 4);
    ASSERT_EQ(raw.bytes.size(), 160);

    const auto back = raw.bitmapData();
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    // The first star opens the result and the second the bitmap pointer inside it, so ok() has to
    // be checked before.
    const Bitmap& bitmap = **back;
    ASSERT_EQ(bitmap.width(), 10);
    ASSERT_EQ(bitmap.height(), 4);
    EXPECT_TRUE(bitmap.transparent());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(bitmap.getPixel32(x, y), source.getPixel32(x, y)) << x << "," << y;
}

TEST(RawBitmapData, BytesAreAlphaRedGreenBlueRowByRow) {
    Bitmap source = std::move(Bitmap::create(2, 2, true, 0).value());
    source.setPixel32(0, 0, 0x11223344);
    source.setPixel32(1, 0, 0x00FF8001); // transparent, yet its colour is kept
    source.setPixel32(0, 1, 0xFF000000);
    source.setPixel32(1, 1, 0x80A0B0C0);
    // Pixel (1, 0) comes second and (0, 1) third, which fixes the row order as well as the byte
    // order.
    const RawBitmapData raw(source);
    EXPECT_EQ(raw.bytes.toHex(' '), "11 22 33 44 00 ff 80 01 ff 00 00 00 80 a0 b0 c0");
}

// Opaque pixels still take four bytes, so the layout does not depend on the kind of bitmap.
TEST(RawBitmapData, OpaqueBitmapsGiveFullAlpha) {
    Bitmap source = std::move(Bitmap::create(1, 1, false, 0xFF123456).value());
    EXPECT_EQ(RawBitmapData(source).bytes.toHex(' '), "ff 12 34 56");
}

TEST(RawBitmapData, EmptyRecordHasNoBitmap) {
    const RawBitmapData empty;
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    // Null is checked rather than merely empty, since QByteArray tells the two apart.
    EXPECT_TRUE(empty.bytes.isNull());
    EXPECT_FALSE(empty.bitmapData().ok());
}

TEST(RawBitmapData, BytesThatDoNotMatchTheSizeGiveNoBitmap) {
    RawBitmapData raw(pattern(3, 2));
    // 3 × 2 × 4 = 24 bytes, so removing one leaves 23.
    raw.bytes.chop(1);
    const auto bitmap = raw.bitmapData();
    ASSERT_FALSE(bitmap.ok());
    EXPECT_EQ(bitmap.error(), "3 × 2 pixels need 24 bytes, found 23");
}

TEST(RawBitmapData, RoundTripsThroughAmf) {
    const RawBitmapData raw(pattern(5, 3));
    const auto back = RawBitmapData::fromAmf(raw.toAmf());
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->bytes, raw.bytes);

    // An empty record is valid in AMF although it yields no bitmap, and its null bytes must come
    // back as null.
    const auto empty = RawBitmapData::fromAmf(RawBitmapData().toAmf());
    ASSERT_TRUE(empty.ok()) << empty.error().toStdString();
    EXPECT_TRUE(empty->bytes.isNull());
}

TEST(RawBitmapData, RefusesRecordsWhoseBytesDoNotFitTheirSize) {
    // Builds the record by hand, so that sizes and bytes can contradict each other.
    const auto record = [](AmfValue width, AmfValue height, AmfValue bytes) {
        platform::AmfObject object(RawBitmapData::CLASS_NAME);
        object.set(QStringLiteral("width"), width);
        object.set(QStringLiteral("height"), height);
        object.set(QStringLiteral("bytes"), bytes);
        return AmfValue::object(std::move(object));
    };
    // The sizes −1 × −4 multiply to 4 pixels, which matches the 16 bytes given, so the sign has to
    // be tested before the product. 65536 × 65536 × 4 is 2^34; in 32 bits it would wrap to 0 and
    // match the empty array. Null bytes count as 0 bytes.
    const struct {
        AmfValue value;
        const char* error;
    } cases[] = {
        {record(AmfValue::integer(2), AmfValue::integer(2), AmfValue::byteArray(QByteArray(15, 0))),
         "qendra.lib.data.RawBitmapData.bytes: 2 × 2 pixels need 16 bytes, found 15"},
        {record(AmfValue::integer(1), AmfValue::integer(1), AmfValue::null()),
         "qendra.lib.data.RawBitmapData.bytes: 1 × 1 pixels need 4 bytes, found 0"},
        {record(AmfValue::integer(-1), AmfValue::integer(-4), AmfValue::byteArray(QByteArray(16, 0))),
         "qendra.lib.data.RawBitmapData.width: negative size -1 × -4"},
        // A size whose pixel count overflows 32 bits.
        {record(AmfValue::integer(65536), AmfValue::integer(65536), AmfValue::byteArray(QByteArray())),
         "qendra.lib.data.RawBitmapData.bytes: 65536 × 65536 pixels need 17179869184 bytes, found 0"},
    };
    for (const auto& c : cases) {
        const auto read = RawBitmapData::fromAmf(c.value);
        ASSERT_FALSE(read.ok()) << c.error;
        EXPECT_EQ(read.error().toStdString(), c.error);
    }
}

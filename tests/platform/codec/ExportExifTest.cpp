/*
 * Rewrites Exif structures built by the shared TIFF builder and follows the offsets in the result
 * from directory to directory, comparing tags with the source. The parameterized tests run once
 * per byte order and check what is kept, changed or dropped. The plain tests feed cut or false
 * structures and expect an error instead of a result. The last one checks how the TIFF bytes are
 * found within an APP1 payload.
 */
#include "platform/codec/ExportExif.h"

#include "support/TiffBuilder.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

using platform::ExportExif;

using tiff_test::cameraExif;
using tiff_test::Dir;
using tiff_test::kExif;
using tiff_test::kGps;
using tiff_test::kInterop;
using tiff_test::kPrimary;
using tiff_test::kThumbnail;
using tiff_test::number;
using tiff_test::Read;
using tiff_test::Tiff;
using tiff_test::Value;

// True means a big-endian structure. The same flag goes to the builder, to Read and to number(),
// which must agree or the values would be read byte-swapped.
class ExportExifTest : public testing::TestWithParam<bool> {};

TEST_P(ExportExifTest, KeepsTheCameraAndExposureAndMakesThePictureUprightWithoutThumbnailOrPlace) {
    const Tiff source = cameraExif(GetParam());
    const auto rewritten = ExportExif::rewrite(source.bytes(), {QSize(2880, 2160), false});
    ASSERT_TRUE(rewritten.ok()) << rewritten.error().toStdString();
    const Read out{GetParam(), *rewritten};
    ASSERT_EQ(out.bytes.left(4), source.bytes().left(4)); // the byte order stays
    // A TIFF header is the byte order mark, the number 42 and, at byte 4, the offset of the first
    // directory.
    const quint32 primaryAt = out.u32(4);
    auto primary = out.dir(primaryAt);

    // The lengths count the closing zero that TIFF text carries: twelve letters and spaces make 13
    // bytes.
    EXPECT_EQ(primary[0x010F], QByteArray("Camera Maker", 13));
    EXPECT_EQ(primary[0x0110], QByteArray("Model Seven", 12));
    // Orientation 1 means the rows are stored upright, so a viewer turns nothing.
    EXPECT_EQ(number(primary[ExportExif::kOrientation], GetParam()), 1u);
    EXPECT_FALSE(primary.contains(ExportExif::kGpsPointer));
    EXPECT_EQ(out.nextAfter(primaryAt), 0u) << "the thumbnail's directory is still linked";

    ASSERT_TRUE(primary.contains(ExportExif::kExifPointer));
    auto exif = out.dir(number(primary[ExportExif::kExifPointer], GetParam()));
    EXPECT_EQ(exif[0x829A], source.rational(1, 250).bytes);
    EXPECT_EQ(exif[0x9003], QByteArray("2026:07:14 18:03:11", 20));
    EXPECT_EQ(number(exif[ExportExif::kPixelWidth], GetParam()), 2880u);
    EXPECT_EQ(number(exif[ExportExif::kPixelHeight], GetParam()), 2160u);
    EXPECT_FALSE(exif.contains(ExportExif::kMakerNote));
    ASSERT_TRUE(exif.contains(ExportExif::kInteropPointer));
    auto interop = out.dir(number(exif[ExportExif::kInteropPointer], GetParam()));
    EXPECT_EQ(interop[0x0001], QByteArray("R98", 4));
}

TEST_P(ExportExifTest, KeepsTheLocationWhenAsked) {
    const Tiff source = cameraExif(GetParam());
    // A default QSize is invalid, which stands for no new size; the true asks for the location to
    // stay.
    const auto rewritten = ExportExif::rewrite(source.bytes(), {QSize(), true});
    ASSERT_TRUE(rewritten.ok()) << rewritten.error().toStdString();
    const Read out{GetParam(), *rewritten};
    auto primary = out.dir(out.u32(4));
    ASSERT_TRUE(primary.contains(ExportExif::kGpsPointer));
    auto gps = out.dir(number(primary[ExportExif::kGpsPointer], GetParam()));
    EXPECT_EQ(gps[0x0002], source.dirs[kGps].at(0x0002).bytes);
    // Without a size the dimensions stay the photo's.
    auto exif = out.dir(number(primary[ExportExif::kExifPointer], GetParam()));
    EXPECT_EQ(number(exif[ExportExif::kPixelWidth], GetParam()), 4000u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExportExifTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

// Each shorter length must give either a result or an error with text. Since the loop accepts
// successes, the fixed cases after it pin inputs that have to fail.
TEST(ExportExif, AStructureCutShortAnywhereIsRefusedNeverHalfCopied) {
    const QByteArray whole = cameraExif(false).bytes();
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const auto rewritten = ExportExif::rewrite(whole.left(length), {QSize(10, 10), true});
        // Cutting the last bytes may leave everything that is read intact
        // (the thumbnail's directory, which is never read, sits at the end).
        if (rewritten.ok()) continue;
        EXPECT_FALSE(rewritten.error().isEmpty());
    }
    EXPECT_FALSE(ExportExif::rewrite(whole.left(100), {}).ok());
    // The plus sign is 43, where a TIFF header holds 42.
    EXPECT_FALSE(ExportExif::rewrite(QByteArray("MM\0+\0\0\0\x08", 8), {}).ok());
    // The header is sound, but its first directory would lie at 0x7fffffff, far past these 8
    // bytes.
    EXPECT_FALSE(ExportExif::rewrite(QByteArray("II*\0\xff\xff\xff\x7f", 8), {}).ok());
}

TEST(ExportExif, PointersOutsideTheStructureOrHugeCountsAreRefused) {
    Tiff t = cameraExif(false);
    t.dirs[kExif][0x9003] = {2, 0x40000000u, t.u32(16)}; // a date said to be a gigabyte long
    EXPECT_FALSE(ExportExif::rewrite(t.bytes(), {}).ok());

    // The directory at offset 8 claims 60000 entries of 12 bytes each, 720000 bytes, and the data
    // ends right after the count.
    QByteArray manyEntries = QByteArray("II*\0", 4) + t.u32(8) + t.u16(60000);
    EXPECT_FALSE(ExportExif::rewrite(manyEntries, {}).ok());
}

TEST(ExportExif, TheTiffOfAnApp1PayloadIsFoundOnlyBehindTheExifHeader) {
    EXPECT_EQ(ExportExif::tiffOfApp1(QByteArray("Exif\0\0II*\0", 10)), QByteArrayView("II*\0", 4));
    // XMP travels in APP1 segments too, so the marker alone does not tell that a payload is Exif.
    EXPECT_TRUE(ExportExif::tiffOfApp1(QByteArray("http://ns.adobe.com/xap/1.0/")).isEmpty());
    EXPECT_TRUE(ExportExif::tiffOfApp1(QByteArray("Exif")).isEmpty());
}

} // namespace

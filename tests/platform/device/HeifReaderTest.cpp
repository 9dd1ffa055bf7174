// The HEIF reader's bound on the pixels, held before the library allocates.
#include "platform/device/HeifReader.h"

#include "platform/device/DeviceServices.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QByteArray photo(const char* name) {
    QFile file(QStringLiteral(HUVELA_FIXTURES_DIR "/photos/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

// The grid's size property says 8 x 6 and its own data 30000 x 30000, which
// libheif would allocate (three planes of 900 MB) before decoding a tile.
TEST(HeifReader, AGridDeclaringMoreThanTheBoundIsRefusedFromItsBoxes) {
    ReadOptions options;
    options.source = QStringLiteral("grid");
    options.maxPixels = DeviceServices::kMaxDecodePixels;
    const PictureRead read = HeifReader::read(photo("heic_grid_30000x30000.heic"), options);
    ASSERT_FALSE(read.picture);
    EXPECT_EQ(read.error, ReadError::TooLarge) << read.cause.toStdString();
    EXPECT_TRUE(read.cause.contains(QStringLiteral("30000 x 30000"))) << read.cause.toStdString();
}

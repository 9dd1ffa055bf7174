/*
 * Converts between a live bitmap, a plain record of size and bytes, and the AMF object in which
 * that record is stored. Saving goes from the bitmap constructor to toAmf(), loading from
 * fromAmf() to bitmapData(). Both loading steps compare the byte count with the size, as the
 * fields are public and may change in between, and report a mismatch as a failed Result.
 */
#include "app/lib/data/RawBitmapData.h"

#include "platform/amf/AmfObject.h"
#include "platform/amf/AmfObjectReader.h"

#include <QtEndian>

namespace app {

using platform::AmfValue;
using platform::Result;

RawBitmapData::RawBitmapData(const platform::Bitmap& bitmap)
    : width(bitmap.width())
    , height(bitmap.height()) {
    // An empty bitmap leaves the bytes null, and toAmf() then writes a null in their place.
    if (bitmap.isEmpty()) return;
    bytes = QByteArray(static_cast<qsizetype>(width) * height * 4, Qt::Uninitialized);
    // 0xAARRGGBB held big-endian is exactly A, R, G, B in memory.
    for (int y = 0; y < height; ++y)
        qToBigEndian<std::uint32_t>(bitmap.scanLine(y), width,
                                    bytes.data() + static_cast<qsizetype>(y) * width * 4);
}

std::int64_t RawBitmapData::expectedByteCount() const {
    if (width < 0 || height < 0) return -1;
    // Widened before multiplying: 30000 × 20000 pixels take 2,400,000,000 bytes, more than a
    // signed 32-bit integer holds.
    return std::int64_t{width} * height * 4;
}

Result<platform::BitmapPtr> RawBitmapData::bitmapData() const {
    // A negative size counts as -1, which no array size equals, so it fails here too.
    if (expectedByteCount() != bytes.size())
        return Result<platform::BitmapPtr>::failure(QStringLiteral("%1 × %2 pixels need %3 bytes, found %4")
                                                        .arg(width)
                                                        .arg(height)
                                                        .arg(expectedByteCount())
                                                        .arg(bytes.size()));
    // A 0 × 0 record without bytes passes the check above, so its failure comes from here.
    auto made = platform::Bitmap::createShared(width, height, true, 0);
    if (!made) return made;
    platform::Bitmap& bitmap = **made;
    for (int y = 0; y < height; ++y)
        qFromBigEndian<std::uint32_t>(bytes.constData() + static_cast<qsizetype>(y) * width * 4, width,
                                      bitmap.scanLine(y));
    return made;
}

AmfValue RawBitmapData::toAmf() const {
    platform::AmfObject object(CLASS_NAME);
    object.set(QStringLiteral("width"), AmfValue::integer(width));
    object.set(QStringLiteral("height"), AmfValue::integer(height));
    object.set(QStringLiteral("bytes"), bytes.isNull() ? AmfValue::null() : AmfValue::byteArray(bytes));
    return AmfValue::object(std::move(object));
}

Result<RawBitmapData> RawBitmapData::fromAmf(const AmfValue& value) {
    auto reader = platform::AmfObjectReader::open(value, CLASS_NAME);
    if (!reader) return Result<RawBitmapData>::failure(reader.error());
    RawBitmapData record;
    // The reads are not checked one by one; the reader keeps the outcome, and ok() is asked
    // afterwards.
    reader->readInt32TowardZero(u"width", record.width);
    reader->readInt32TowardZero(u"height", record.height);
    reader->readByteArray(u"bytes", record.bytes);
    // Tested ahead of the byte count, so that a negative size is reported as such and not as a
    // wrong number of bytes.
    if (reader->ok() && record.expectedByteCount() < 0)
        reader->fail(u"width", QStringLiteral("negative size %1 × %2").arg(record.width).arg(record.height));
    if (reader->ok() && record.expectedByteCount() != record.bytes.size())
        reader->fail(u"bytes", QStringLiteral("%1 × %2 pixels need %3 bytes, found %4")
                                   .arg(record.width)
                                   .arg(record.height)
                                   .arg(record.expectedByteCount())
                                   .arg(record.bytes.size()));
    if (!reader->ok()) return Result<RawBitmapData>::failure(reader->error());
    return record;
}

} // namespace app

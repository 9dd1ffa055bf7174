#pragma once

#include "platform/amf/AmfValue.h"
#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace app {

// A bitmap in a storable form: its size, and its pixels as bytes, four a pixel
// in the order alpha, red, green, blue, not multiplied by alpha, rows from top
// to bottom and pixels from left to right.
class RawBitmapData {
public:
    // The class name under which the record is stored.
    static inline const QString CLASS_NAME = QStringLiteral("qendra.lib.data.RawBitmapData");

    // The empty record: 0 × 0, no bytes (a decoder fills it).
    RawBitmapData() = default;
    // Copies the whole of `bitmap`.
    explicit RawBitmapData(const platform::Bitmap& bitmap);

    // A new bitmap with an alpha channel, width × height, holding the bytes.
    // Fails for an empty record, or for bytes that do not hold width × height
    // pixels.
    [[nodiscard]] platform::Result<platform::BitmapPtr> bitmapData() const;

    platform::AmfValue toAmf() const;
    // Reads a record written by toAmf(). Fails for a negative size, or for
    // bytes that do not hold width × height pixels.
    [[nodiscard]] static platform::Result<RawBitmapData> fromAmf(const platform::AmfValue& value);

    std::int32_t width = 0;
    std::int32_t height = 0;
    QByteArray bytes; // null when the record is empty

private:
    // The number of bytes that width × height pixels take, or -1 for a negative size.
    std::int64_t expectedByteCount() const;
};

} // namespace app

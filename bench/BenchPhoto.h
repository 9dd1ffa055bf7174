#pragma once

// The photo a benchmark works on: a picture file scaled to `size`, or a
// gradient of that size when the file cannot be read (said on stderr).
#include "platform/raster/Bitmap.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdio>
#include <memory>

namespace bench_photo {

inline platform::BitmapPtr photo(const QString& file, QSize size, bool transparent = true) {
    QImage image(file);
    if (image.isNull()) {
        std::fprintf(stderr, "%s missing; using a gradient\n", qPrintable(file));
        image = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
    }
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return std::make_shared<platform::Bitmap>(
        std::move(platform::Bitmap::fromImage(image, transparent).value()));
}

} // namespace bench_photo

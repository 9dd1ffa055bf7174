#pragma once

#include <QPainter>
#include <QRect>
#include <QRectF>

#include <functional>
#include <optional>

namespace platform {

// Where a pass paints, for splitting large drawings into bands of rows that
// run on several cores at once.
struct PaintBands {
    // The device rectangle the painter is clipped to (its whole device when
    // it is not clipped); none when the clip is not one such rectangle, and
    // then nothing is split.
    std::optional<QRect> clip;
    // How many cores a drawing may use.
    int threads = 1;
};

// Runs `draw` as it would run on `painter`, over `area` (device pixels): on
// large areas, once for each band of rows, each on a painter of its own over
// the same pixels with the same state, clipped to its band, the bands on
// separate cores. For drawings whose pixels do not depend on the clip
// (pictures and fills), so the result is that of one call. Only a painter on
// a QImage, through a matrix that moves and scales, is split; `draw` must not
// touch the display tree or its caches.
void paintInBands(QPainter& painter, const PaintBands& bands, const QRectF& area,
                  const std::function<void(QPainter&)>& draw);

// The number of bands `area` is split into on `threads` cores.
int bandCount(const QRect& area, int threads);

// Runs fn(firstRow, lastRow) over the rows of a picture of `size`: on a large
// one in bandCount bands, shared out as paintInBands shares its bands. Each
// call must touch only its own rows; an exception one throws is rethrown here.
void forPictureBands(QSize size, int threads, const std::function<void(int, int)>& fn);

} // namespace platform

#include "platform/display/render/BandedPaint.h"

#include <QImage>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// A band must be worth a thread: starting one costs tens of microseconds,
// about what drawing this many pixels takes.
constexpr qint64 kMinPixelsPerBand = 256 * 1024;
constexpr int kMaxBands = 16;

// Runs band(0) to band(count - 1). Bands go to whoever asks first: the
// pool's threads and this one. A busy machine that starts no thread in time
// leaves them all to this one, which then waits only for bands a thread has
// begun. An exception thrown by a band is rethrown here once all have ended.
void shareBands(int count, const std::function<void(int)>& band) {
    struct Bands {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        int count = 0;
        std::function<void(int)> run;
        std::mutex failing;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Bands>();
    shared->count = count;
    shared->run = band;
    const auto work = [](Bands& bands) {
        for (int taken; (taken = bands.next.fetch_add(1)) < bands.count;) {
            try {
                bands.run(taken);
            } catch (...) {
                const std::lock_guard lock(bands.failing);
                if (!bands.failure) bands.failure = std::current_exception();
            }
            bands.done.fetch_add(1);
            bands.done.notify_all();
        }
    };
    for (int helper = 1; helper < count; ++helper)
        QThreadPool::globalInstance()->start([shared, work] { work(*shared); });
    work(*shared);
    for (int done; (done = shared->done.load()) != count;)
        shared->done.wait(done);
    const std::lock_guard lock(shared->failing);
    if (shared->failure) std::rethrow_exception(shared->failure);
}

} // namespace

int bandCount(const QRect& area, int threads) {
    if (area.isEmpty() || threads < 2) return 1;
    const qint64 pixels = qint64{area.width()} * area.height();
    return static_cast<int>(
        std::clamp<qint64>(pixels / kMinPixelsPerBand, 1, std::min({threads, kMaxBands, area.height()})));
}

void forPictureBands(QSize size, int threads, const std::function<void(int, int)>& fn) {
    const int bands = bandCount(QRect(QPoint(0, 0), size), threads);
    if (bands < 2) {
        fn(0, size.height());
        return;
    }
    const int height = size.height();
    shareBands(bands, [&](int band) { fn(height * band / bands, height * (band + 1) / bands); });
}

void paintInBands(QPainter& painter, const PaintBands& bands, const QRectF& area,
                  const std::function<void(QPainter&)>& draw) {
    QPaintDevice* device = painter.device();
    // Cut in floating point: an enormous or undefined area never becomes integers.
    QRect shown;
    if (bands.clip) {
        const QRectF cut = area & QRectF(*bands.clip);
        if (cut.width() > 0 && cut.height() > 0) shown = cut.toAlignedRect() & *bands.clip;
    }
    // A turned picture is sampled by steps from where each span starts,
    // which a clip moves: only moved and scaled drawings are split.
    const bool splittable =
        device && device->devType() == QInternal::Image && painter.transform().type() <= QTransform::TxScale;
    const int count = splittable ? bandCount(shown, bands.threads) : 1;
    if (count < 2) {
        draw(painter);
        return;
    }
    auto& image = *static_cast<QImage*>(device);
    // The painter made the pixels the image's own when it began, so this
    // takes no copy: every band writes into the pixels the painter paints.
    uchar* const pixels = image.bits();
    const QPainter::RenderHints hints = painter.renderHints();
    const QPainter::CompositionMode mode = painter.compositionMode();
    const double opacity = painter.opacity();
    const QTransform transform = painter.transform();
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    const auto paintBand = [&](int band) {
        const int top = shown.top() + shown.height() * band / count;
        const int bottom = shown.top() + shown.height() * (band + 1) / count;
        QImage rows(pixels, image.width(), image.height(), image.bytesPerLine(), image.format());
        QPainter part(&rows);
        part.setClipRect(QRect(shown.left(), top, shown.width(), bottom - top));
        part.setRenderHints(hints);
        part.setCompositionMode(mode);
        part.setOpacity(opacity);
        part.setTransform(transform);
        part.setPen(pen);
        part.setBrush(brush);
        draw(part);
    };
    shareBands(count, paintBand);
}

} // namespace platform

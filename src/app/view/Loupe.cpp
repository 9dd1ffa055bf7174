/*
 * Draws a magnified, round copy of the canvas around a finger and puts it on the stage. Each show
 * redraws the pixels, fits the brush outline and picks the corner before attaching the sprite if
 * it is not yet there; hide just detaches it. The bitmap is made at the first drawing and reused,
 * and the disc computed in the constructor cuts each drawing round.
 */
#include "app/view/Loupe.h"

#include "app/view/EditView.h"
#include "platform/display/Stage.h"
#include "platform/display/render/BitmapDraw.h"
#include "platform/raster/PixelCopy.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace app {
namespace {

// Coverage of a disc filling a side × side square, with a one-pixel soft edge.
std::vector<std::uint8_t> discCoverage(int side) {
    std::vector<std::uint8_t> disc(static_cast<std::size_t>(side) * side);
    const double centre = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Measured from the pixel's middle. With a side of 120, the pixel at x 0, y 60 lies
            // 59.502 from the centre, which leaves 0.498 and a coverage of 127; a corner pixel
            // lies about 84 away and gets 0.
            const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            const double inside = std::clamp(centre - distance, 0.0, 1.0);
            disc[static_cast<std::size_t>(y) * side + x] =
                static_cast<std::uint8_t>(std::lround(inside * 255));
        }
    return disc;
}

} // namespace

Loupe::Loupe()
    : _view(std::make_shared<platform::BitmapView>())
    , _outline(std::make_shared<BrushOutline>())
    , _disc(discCoverage(kDiameter)) {
    setMouseEnabled(false);
    setMouseChildren(false);
    addChild(_view);
    addChild(_outline);
    _outline->moveTo({kDiameter / 2.0, kDiameter / 2.0});
    // A rim that sets the magnifier off from the picture around it.
    platform::Graphics& rim = graphics();
    // The wide dark line goes first, so that the thin white one on the same circle stays visible
    // with dark on both sides.
    rim.lineStyle(3, 0x000000, 0.6);
    rim.drawCircle(kDiameter / 2.0, kDiameter / 2.0, kDiameter / 2.0);
    rim.lineStyle(1, 0xFFFFFF, 1);
    rim.drawCircle(kDiameter / 2.0, kDiameter / 2.0, kDiameter / 2.0);
}

QPointF Loupe::cornerFor(QPointF finger, double stageWidth, double stageHeight) {
    const double left = kMargin;
    const double right = stageWidth - kMargin - kDiameter;
    const double top = kMargin;
    const double bottom = stageHeight - kMargin - kDiameter;
    // On a stage of 800 by 600, a finger at (100, 100) gives (664, 464). A finger exactly on a
    // middle line counts as being in the right or lower half.
    return {finger.x() < stageWidth / 2 ? right : left, finger.y() < stageHeight / 2 ? bottom : top};
}

void Loupe::show(EditView& canvas, QPointF finger) {
    platform::Stage* stage = canvas.stage();
    if (!stage) return;
    drawArea(canvas, finger);
    // Without a footprint the outline keeps the shape it had. The magnification is applied last,
    // to match the scale at which drawArea shows the canvas.
    if (const auto footprint = canvas.brushFootprint())
        _outline->setFootprint(canvas.currentBrush()->sprite(),
                               *footprint * QTransform::fromScale(kMagnification, kMagnification));
    const QPointF corner = cornerFor(finger, stage->stageWidth(), stage->stageHeight());
    setPosition(corner.x(), corner.y());
    // shared_from_this needs the magnifier to be owned by a shared_ptr. Once it is on this stage,
    // later calls just move and redraw it.
    if (parent() != stage) stage->addChild(std::static_pointer_cast<Loupe>(shared_from_this()));
}

void Loupe::hide() {
    if (auto* up = parent()) up->removeChild(this);
}

void Loupe::drawArea(EditView& canvas, QPointF finger) {
    // After a failed creation _pixels stays empty, so the next call tries again.
    if (!_pixels) {
        auto made = platform::Bitmap::createShared(kDiameter, kDiameter, true, kBackground);
        if (!made) {
            qWarning().noquote() << "[Loupe] No picture for the magnifier:" << made.error();
            return;
        }
        _pixels = std::move(made.value());
        _view->setBitmapData(_pixels);
    }
    platform::Bitmap& pixels = *_pixels;
    // Also brings every alpha back to 255; otherwise the coverage below would be multiplied into
    // the rim again at each call.
    platform::fillRect(pixels, pixels.rect(), kBackground);
    // The layers as on screen, then about the finger, magnified, into the middle.
    const double middle = kDiameter / 2.0;
    platform::DrawOptions options;
    // The factors apply from left to right. With the finger at (300, 200), a stage point at (310,
    // 200) becomes (10, 0), then (20, 0), and lands at (80, 60) in the picture.
    options.transform =
        canvas.drawContainer()->concatenatedMatrix() * QTransform::fromTranslate(-finger.x(), -finger.y()) *
        QTransform::fromScale(kMagnification, kMagnification) * QTransform::fromTranslate(middle, middle);
    options.smoothing = true;
    if (const platform::Status drawn = platform::draw(*canvas.drawContainer(), pixels, options); !drawn)
        qWarning().noquote() << "[Loupe] The magnified area could not be drawn:" << drawn.error();
    // Round: the disc's coverage becomes the alpha.
    for (int y = 0; y < kDiameter; ++y) {
        std::uint32_t* row = pixels.scanLine(y);
        const std::uint8_t* cover = _disc.data() + static_cast<std::size_t>(y) * kDiameter;
        for (int x = 0; x < kDiameter; ++x) {
            // Adding 127 rounds the division to the nearest value; the largest sum, 65152, still
            // gives 255. The colour bits stay as drawn.
            const std::uint32_t alpha = ((row[x] >> 24) * cover[x] + 127) / 255;
            row[x] = (row[x] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
}

} // namespace app

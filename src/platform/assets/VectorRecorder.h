#pragma once

#include "platform/display/Graphics.h"

#include <QPaintDevice>

#include <memory>
#include <vector>

namespace platform {

class RecordingPaintEngine;

// A paint device that keeps what QPainter draws on it as vector drawing steps
// of the display tree (GraphicsItem): filled areas with solid or gradient
// fills, outlines turned into the areas they cover, hairlines as lines. What
// Qt's SVG renderer draws on it therefore becomes a Graphics drawing that the
// renderer draws crisp at any scale, hit tests by shape and recolours.
//
// Coordinates are the painter's device coordinates (its world transform
// applied). Embedded pictures are not kept; skippedPictures() counts them.
class VectorRecorder final : public QPaintDevice {
public:
    VectorRecorder();
    ~VectorRecorder() override;

    QPaintEngine* paintEngine() const override;

    std::vector<GraphicsItem> takeItems();
    int skippedPictures() const;

    // Draws the items into `graphics` as they were recorded.
    static void replay(const std::vector<GraphicsItem>& items, Graphics& graphics);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<RecordingPaintEngine> _engine;
};

} // namespace platform

#pragma once

#include "platform/core/Result.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"

#include <QTransform>

#include <cstdint>
#include <memory>

namespace app {

// A thin outline of a brush's footprint: the edge of the artwork as a stroke
// stamps it, as a light line between two dark ones, so that it reads on light
// and dark photos alike. Its origin is the stamp point; it takes no pointer
// input, so presses go through it to what lies below.
//
// The outline is a picture made when the footprint changes; following the
// pointer only moves it.
class BrushOutline : public platform::Sprite {
public:
    static constexpr std::uint32_t kLineColor = 0xFFFFFFFFu;
    static constexpr std::uint32_t kHaloColor = 0xA0000000u;
    // Artwork pixels at least this opaque are inside the footprint.
    static constexpr int kInsideAlpha = 128;

    BrushOutline();

    // The footprint: `artwork` drawn through the linear part of `toParent`
    // (artwork coordinates to this outline's parent; its translation is
    // ignored, the outline's position being the stamp point). The picture is
    // made again only when the artwork or the transform changed; a null
    // artwork or a singular transform leaves the outline empty.
    void setFootprint(const platform::DisplayObjectPtr& artwork, const QTransform& toParent);
    // The stamp point in parent coordinates.
    void moveTo(QPointF point) { setPosition(point.x(), point.y()); }

    const std::shared_ptr<platform::BitmapView>& picture() const { return _picture; }

private:
    platform::Status draw(platform::DisplayObject& artwork, const QTransform& linear);

    std::shared_ptr<platform::BitmapView> _picture;
    std::weak_ptr<platform::DisplayObject> _artwork;
    std::optional<QTransform> _linear;
};

} // namespace app

#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace platform {

// A drop shadow: the glow of Glow.h, moved by `distance` pixels in the direction
// `angle`. The display tree describes it with DropShadowFilter; the renderer
// copies its fields here.
struct DropShadowParams {
    double distance = 4;
    double angle = 45; // degrees, clockwise from the x axis (y grows downwards)
    std::uint32_t color = 0x000000;
    double alpha = 1;
    double blurX = 4;
    double blurY = 4;
    double strength = 1;
    bool inner = false;      // the shadow falls inside the picture's edges
    bool knockout = false;   // the shadow alone, minus the picture (inner: cut to its shape)
    bool hideObject = false; // the shadow alone, not cut by the picture

    // The shadow's offset in whole pixels (rounded to nearest).
    QPoint offset() const;
    // How far the shadow reaches beyond the picture's opaque pixels, per side.
    QMargins extent() const;
};

// Writes `sourceRect` of `source` with its shadow into `target` at `targetPoint`,
// by the rules of applyGlow (Glow.h) with the coverage moved by offset() first.
Status applyDropShadow(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                       const DropShadowParams& shadow);

} // namespace platform

#pragma once

// Internal to the raster module: the engine behind the glow and the drop
// shadow, which differ only in the offset and in hiding the object.

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace platform::detail {

struct ShadowSpec {
    QPoint offset;         // where the shadow lies relative to the object, whole pixels
    std::uint32_t rgb = 0; // 0xRRGGBB
    double alpha = 1;      // 0..1
    double blurX = 0;      // box-blur amounts, as applyBoxBlur
    double blurY = 0;
    double strength = 1;     // multiplies the blurred coverage, which is then cut at 1
    bool inner = false;      // inside the object's edges instead of outside
    bool knockout = false;   // the effect alone, the object's own pixels removed
    bool hideObject = false; // the effect alone, not cut by the object (outer only)

    // How far the effect reaches beyond the object's opaque pixels.
    QMargins extent() const;
};

Status applyShadow(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                   const ShadowSpec& spec);

} // namespace platform::detail

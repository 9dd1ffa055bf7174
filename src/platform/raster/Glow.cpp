/*
 * Reduces glow settings to the ShadowSpec shared with drop shadows, then leaves both measuring and
 * drawing to that common code.
 */
#include "platform/raster/Glow.h"

#include "platform/raster/detail/Shadow.h"

namespace platform {
namespace {

// GlowParams has no offset or hideObject, so those two keep the values ShadowSpec starts with.
detail::ShadowSpec specOf(const GlowParams& g) {
    detail::ShadowSpec spec;
    spec.rgb = g.color & 0xFFFFFFu;
    spec.alpha = g.alpha;
    spec.blurX = g.blurX;
    spec.blurY = g.blurY;
    spec.strength = g.strength;
    spec.inner = g.inner;
    spec.knockout = g.knockout;
    return spec;
}

} // namespace

QMargins GlowParams::extent() const {
    return specOf(*this).extent();
}

Status applyGlow(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                 const GlowParams& glow) {
    return detail::applyShadow(source, sourceRect, target, targetPoint, specOf(glow));
}

} // namespace platform

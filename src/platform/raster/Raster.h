#pragma once

// The whole-bitmap operations of the runtime, in one include. They are pure
// pixel code: bitmaps in, bitmaps out, nothing about display objects.
//
// Common rules: Bitmap holds unpremultiplied 0xAARRGGBB and every operation
// answers in those terms. Operations that take (sourceRect, targetPoint) clip by
// CopyRegion::clip and never touch anything outside either bitmap; source and
// target may be the same bitmap. A bitmap without transparency reads and keeps
// alpha 255. Results are rounded to nearest, within ±1 of exact arithmetic.
//
// Where the app's pieces come from:
// - ChannelMatrix and every matrix adjustment (saturation, contrast, hue,
//   greyscale, sepia, the colour-layer matrix): build the 20 values in the app,
//   multiply adjustments together there, then one applyColorMatrix (ColorMatrix.h).
// - Background blur and the mask softening: applyBoxBlur (BoxBlur.h) with the
//   amount in pixels in both directions; 0 leaves the picture as it is.
// - Vignette: drawRadialGradient (GradientFill.h) over the whole bitmap with
//   RadialGradient{stops, QTransform::fromTranslate(width / 2.0, height / 2.0)}:
//   the runtime's gradient space already puts ratio 255 at 819.2 pixels.
// - Vintage noise: draw (BitmapDraw.h) with the scale as the transform,
//   smoothing off, CompositeMode::Overlay and ChannelTransform::opacity(noise).
// - Committing a stroke into the mask: draw at the identity with
//   CompositeMode::Normal (colour) or CompositeMode::Erase (erase).
// - Copies, fills and channel moves: PixelCopy.h. An opacity or a tint on a
//   bitmap in place: applyChannelTransform (ChannelTransform.h).
// - For the renderer: draw (transform, composite mode, channel transform, clip,
//   smoothing), and applyShadow (Shadow.h) for glows and drop shadows, whose
//   extent() says how much transparent margin the object needs.

#include "platform/raster/Bitmap.h"
#include "platform/raster/BitmapDraw.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/ChannelTransform.h"
#include "platform/raster/ColorMatrix.h"
#include "platform/raster/CompositeMode.h"
#include "platform/raster/CopyRegion.h"
#include "platform/raster/GradientFill.h"
#include "platform/raster/PixelCopy.h"
#include "platform/raster/Shadow.h"

#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/LabImage.h"

#include <QPointF>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

// How much a smart stroke may reveal at each mask pixel: pixels whose colour
// is like the colour under the press keep the whole stamp, pixels unlike it
// none of it, with a soft band between.
//
// The weight of a pixel at colour distance d (ΔE 1976 in CIELAB) from the
// reference is w = 1 − smoothstep(t, t + s, d), with the threshold t given by
// the tolerance and the softness s a fixed share of t.
//
// The photo's colours are turned into Lab once per photo, on the first smart
// stroke, and sampled onto the mask's pixel grid; a stamp then only reads them.
class ColourSimilarity {
public:
    // A tolerance of 1 is this far in ΔE, the widest the slider reaches. The
    // threshold grows with the square of the tolerance, which gives the
    // slider's first half, where edges in photos are told apart (ΔE 5 to 15),
    // as much room as the wide rest.
    static constexpr float kWidestDeltaE = 60;
    // The soft band, as a share of the threshold.
    static constexpr float kSoftnessShare = 0.5f;
    // The reference colour is the mean under this share of the brush's radius.
    static constexpr double kReferenceShare = 1.0 / 3.0;

    // w for a distance d at threshold t (t ≤ 0 gives 1 up to d = 0 and 0 beyond).
    static float weight(float distance, float threshold);
    static float thresholdFor(double tolerance);

    // The photo (its working copy, only read) and the mask grid laid over it.
    // Forgets the reference and the colours of the previous photo.
    void setPicture(platform::BitmapPtr workingCopy, QSize maskSize);

    // Starts a smart stroke at `maskPoint` (mask pixels) with a brush of
    // `brushRadius` mask pixels: the reference is the mean colour of the
    // photo's pixels within a third of the radius. Fails without a photo or
    // when the colours cannot be had; nothing is weighed then.
    [[nodiscard]] platform::Status begin(QPointF maskPoint, double brushRadius, double tolerance);
    void end() { _reference.reset(); }
    bool active() const { return _reference.has_value(); }
    const std::optional<platform::LabColour>& reference() const { return _reference; }

    // Lays `stamp` over `stroke` (source over, unpremultiplied), each stamp
    // pixel's alpha first multiplied by the weight of the mask pixel it lands
    // on: stamp pixel (x, y) lands on mask and stroke pixel (area.x() + x,
    // area.y() + y). Only `area` within the mask grid, the stroke and the
    // stamp is touched. Does nothing while no stroke is active.
    void layOver(const platform::Bitmap& stamp, platform::Bitmap& stroke, QRect area) const;
    // The same for an opaque stamp of `colour` as large as the mask grid: the
    // whole photo weighed at once. Gives the stroke's area it touched (empty
    // while no stroke is active or without room for a row).
    QRect layOverWhole(std::uint32_t colour, platform::Bitmap& stroke) const;

private:
    [[nodiscard]] platform::Status sampleColours();
    platform::LabColour meanColour(QPointF photoPoint, double radius) const;

    platform::BitmapPtr _workingCopy;
    QSize _maskSize;
    // The photo's Lab colours at each mask pixel, plane by plane.
    std::vector<float> _lightness;
    std::vector<float> _a;
    std::vector<float> _b;
    std::optional<platform::LabColour> _reference;
    float _threshold = 0;
};

} // namespace app

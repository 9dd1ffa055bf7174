#pragma once

#include "platform/core/Result.h"
#include "platform/raster/AlphaPlane.h"
#include "platform/raster/Resample.h"

#include <QSize>

#include <cstdint>
#include <vector>

namespace platform {

// A mask painted at a coarse resolution (a finger on a screen-sized copy of
// the photo), refined at the photo's full resolution with the photo itself as
// the guide, so that its edges follow the photo's edges where the two meet.
//
// Around each place where the mask goes from painted to unpainted, the local
// colour of each side is learned on the mask's grid: F, the mean colour of
// the confidently painted pixels near it, and B, that of the confidently
// unpainted ones. A full-resolution pixel of colour I in that band then takes
// its level from where I lies between them, α = (I − B)·(F − B) / |F − B|²,
// a two-colour matting model. It does so in proportion to how sure the model
// is: both sides present, F and B clearly different, and I close to the line
// between them; elsewhere the pixel keeps the mask's own level, bilinearly
// stretched. So an edge the user laid along an edge of the photo takes the
// photo's own sharpness and place, an edge over a flat part of the photo (or
// between two alike colours) stays as soft as the brush drew it, and a mask
// that is the same all around (fully painted, or not at all) comes out as it
// went in.
//
// Made once per mask (prepare), then asked for rows in any order and from any
// number of threads at once: rows read only what prepare made.
class GuidedMask {
public:
    struct Settings {
        // How far from a pixel the sides' colours are gathered, in mask pixels.
        int radius = 3;
    };

    // `coarseGuide`: the photo averaged down onto the mask's grid (the same
    // size as `mask`, covering the same part of the photo). Fails for an
    // empty or mismatched pair, or when the model's memory (8 bytes a mask
    // pixel) cannot be had.
    [[nodiscard]] static Result<GuidedMask> prepare(ConstPixelRows coarseGuide, const AlphaPlane& mask,
                                                    Settings settings);
    [[nodiscard]] static Result<GuidedMask> prepare(ConstPixelRows coarseGuide, const AlphaPlane& mask) {
        return prepare(coarseGuide, mask, Settings{});
    }

    // The refined levels of rows [firstRow, firstRow + guide.height) of a
    // photo of size `full` (the mask's grid stretched over it, pixel centres
    // aligned), whose rows `guide` holds (ARGB, full.width wide), written
    // into `target`, one byte a pixel, `targetStride` bytes from row to row.
    void refineRows(ConstPixelRows guide, int firstRow, QSize full, std::uint8_t* target,
                    std::ptrdiff_t targetStride) const;

    int width() const { return _width; }
    int height() const { return _height; }

    // What prepare learns per mask pixel, each a level of 0 to 255.
    struct Model {
        std::uint8_t painted[3];   // F: red, green, blue
        std::uint8_t unpainted[3]; // B
        std::uint8_t trust;        // how far α is taken in place of the mask's level
        std::uint8_t level;        // the mask's own level
    };

private:
    GuidedMask() = default;

    int _width = 0;
    int _height = 0;
    std::vector<Model> _model;
};

} // namespace platform

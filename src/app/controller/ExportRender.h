#pragma once

#include "platform/core/Result.h"
#include "platform/raster/AlphaPlane.h"
#include "platform/raster/Bitmap.h"

#include <QSize>
#include <QString>

namespace app {

// The edit rendered as one picture of any size from a photo of any size,
// with nothing of the canvas: the look and the mask come in as plain values,
// so the same render serves the full-resolution export and its tests.
//
// The picture is that of the save: the grey layer (the filter, the blur
// grown by the ratio of the picture's width to the working copy's, the
// contrast) under the colour layer (colour enhancement and shift) shown
// through the mask, stretched over the whole picture. The photo is first
// brought to the output's size, so every step runs once per output pixel.
//
// The mask's edges are refined with the photo as a guide (GuidedMask) unless
// asked not to; the layers and the mask are combined band by band on every
// core, into the grey layer itself, so that beside the photo at output size
// the render holds one more picture of that size and a byte a pixel of mask.
class ExportRender {
public:
    struct Look {
        QString filter;
        double contrast = 0.5;
        double color = 0.5;
        double tint = 0;
        // The background blur in working-copy pixels, and that copy's width.
        int workingBlur = 0;
        int workingWidth = 1;
    };

    struct Inputs {
        // The photo, upright, in sRGB; may be released by the render once it
        // has been brought to the output size (see render()).
        platform::BitmapPtr photo;
        Look look;
        // The softened mask, covering the whole photo.
        const platform::AlphaPlane* mask = nullptr;
        bool refineEdges = true;
        // How far the mask's edges were softened, in mask pixels: the
        // refinement looks at least that far for each side's colour.
        int edgeSoftening = 0;
    };

    // The picture at `size`. `inputs.photo` is read only; the render drops
    // its own reference as soon as it has a copy at the output size.
    [[nodiscard]] static platform::Result<platform::BitmapPtr> render(Inputs inputs, QSize size);

    // The mask alone at `size`, as the render uses it: refined along `photo`'s
    // edges (which must be `size` already) or stretched bilinearly.
    [[nodiscard]] static platform::Result<platform::AlphaPlane> maskAt(const platform::Bitmap& photo,
                                                                       const platform::AlphaPlane& mask,
                                                                       bool refineEdges,
                                                                       int edgeSoftening = 0);
};

} // namespace app

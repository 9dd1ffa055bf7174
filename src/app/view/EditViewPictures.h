#pragma once

#include "platform/raster/Bitmap.h"

#include <QString>

namespace app {

// The pictures the canvas derives from one working copy: the background
// (named filter, then blur once one is set, then contrast) and the colour
// layer (saturation, then hue). Both are always derived from the working
// copy as received, so adjustments never accumulate and the background
// never carries the colour layer's adjustments.
//
// Every setter stores its value also without a photo; the value takes effect
// at the next recompute after one has arrived.
class EditViewPictures {
public:
    // A new working copy: the filtered source is rebuilt, the grey data is a
    // copy of it (unblurred, at neutral contrast), and the colour layer is the
    // working copy itself. None forgets every picture.
    void setSource(platform::BitmapPtr source);

    const platform::BitmapPtr& source() const { return _source; }
    const platform::BitmapPtr& filteredSource() const { return _filteredSource; }
    // The background's pixels; recomputes write into this same bitmap.
    const platform::BitmapPtr& greyData() const { return _greyData; }
    // The filtered source after the blur, the input of the contrast step;
    // none until a blur has been set on a photo.
    const platform::BitmapPtr& blurCache() const { return _blurCache; }
    // The colour layer's pixels: the working copy itself until a colour or
    // tint is set, then a picture of this object's own.
    const platform::BitmapPtr& colorData() const { return _colorData; }

    const QString& filter() const { return _filter; }
    void setFilter(const QString& filter);
    // The box blur's width in pixels, both directions. Setting one with a
    // photo marks the blur as set: from then on every recompute blurs afresh.
    double blurAmount() const { return _blurAmount; }
    void setBlurAmount(double amount);
    // 0 to 1; 0.5 leaves the pixels as they are.
    double contrast() const { return _contrast; }
    void setContrast(double contrast);
    // Colour enhancement (saturation 2 × color) and colour shift (hue 360 × tint).
    double color() const { return _color; }
    void setColor(double color);
    double tint() const { return _tint; }
    void setTint(double tint);

private:
    void rebuildFilteredSource();
    void recomputeGrey();
    void recomputeColor();

    platform::BitmapPtr _source;
    platform::BitmapPtr _filteredSource;
    platform::BitmapPtr _greyData;
    platform::BitmapPtr _blurCache;
    platform::BitmapPtr _colorData;

    // Whether the pictures derived from the source have transparency.
    bool _derivedTransparent = true;

    QString _filter;
    double _blurAmount = 0;
    bool _blurSet = false;
    double _contrast = 0.5;
    double _color = 1;
    double _tint = 0;
};

} // namespace app

#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/ColorMatrix.h"

#include <array>

namespace app {

// A 4 × 5 colour matrix built up from adjustments and then run over a bitmap in
// one pass.
//
// Rows are the red, green, blue and alpha outputs; columns the weights of the
// red, green, blue and alpha inputs, then an offset in 0..255 units. Values act
// on unpremultiplied channels and every result is clamped to 0..255.
//
// Appending an adjustment N to the matrix M makes it N·M (both read as 5 × 5
// with a last row [0, 0, 0, 0, 1]): the adjustment appended last acts last on
// the pixel. Chaining several adjustments therefore costs one pass and rounds
// and clamps once. None of the adjustments here touches the alpha row.
class ChannelMatrix {
public:
    static constexpr int kRows = 4;
    static constexpr int kColumns = 5;
    using Values = std::array<double, kRows * kColumns>;

    // Luminance weights (they sum to 1).
    static constexpr double wR = 0.212671;
    static constexpr double wG = 0.71516;
    static constexpr double wB = 0.072169;

    // The identity.
    ChannelMatrix();
    // A matrix written out directly, row by row.
    static ChannelMatrix fromRows(const Values& rows);
    // The colour layer's matrix: S(2·color), then H(360·tint). color and tint run
    // from 0 to 1; 0.5 and 0 (or 1) give the identity.
    static ChannelMatrix colorLayer(double color, double tint);

    // S(s): s = 1 keeps colours, 0 turns them into their luminance, above 1
    // pushes them away from it.
    ChannelMatrix& appendSaturation(double s);
    // C(r, g, b): per channel out = in + amount·(in − 128); 0 keeps the channel,
    // −1 makes it 128, 1 doubles its distance from 128.
    ChannelMatrix& appendContrast(double red, double green, double blue);
    // H(degrees): turns the hue around the luminance axis; 0 and 360 keep it.
    ChannelMatrix& appendHue(double degrees);
    // Any other matrix, acting after what is already there.
    ChannelMatrix& append(const ChannelMatrix& next);

    // An amount that is not a finite number (NaN, infinity) appends nothing:
    // the matrix stays as it was, rather than turning every pixel black. Huge
    // contrast amounts saturate exactly as their arithmetic says; for other
    // huge amounts the raster kernel's limits on weights apply (ColorMatrix.h).

    double at(int row, int column) const {
        return _values[static_cast<std::size_t>(row * kColumns + column)];
    }
    const Values& values() const { return _values; }
    bool operator==(const ChannelMatrix&) const = default;

    // Reads `source` over the rectangle of `target` (both from the top-left
    // corner) and writes the result into `target`, in one pass. The two may be
    // one bitmap. Where `target` reaches beyond `source` (a smaller or empty
    // source), those target pixels are left as they are; an empty target is left
    // alone.
    void apply(const platform::Bitmap& source, platform::Bitmap& target) const;
    // In place.
    void apply(platform::Bitmap& bitmap) const { apply(bitmap, bitmap); }

    // The values in the form the raster kernel takes.
    platform::ColorMatrixValues kernelValues() const;

private:
    explicit ChannelMatrix(const Values& values)
        : _values(values) {}

    Values _values;
};

} // namespace app

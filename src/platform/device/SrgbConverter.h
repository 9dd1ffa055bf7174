#pragma once

#include "platform/device/DecodedPicture.h"
#include "platform/device/MatrixShaperRows.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Turns a reader's rows into ARGB32 rows in sRGB, the only colours the app
// works in: through a Little CMS transform built from the file's colour
// description (or the faster MatrixShaperRows where the profile allows), or
// by a plain copy when the file is sRGB already (or, for inks, by the plain
// formula when no profile describes them). A profile
// that cannot be used (broken, or of another colour space than the pixels) is
// ignored with a log line: the picture still opens, in its numbers as stored.
class SrgbConverter {
public:
    // How the rows handed to convert() are laid out.
    enum class Layout {
        Rgba8,  // R, G, B, A bytes
        Rgba16, // R, G, B, A in 16-bit words of this machine's byte order
        Bgra8,  // B, G, R, A bytes: ARGB32 as a little-endian machine stores it
        // C, M, Y, K bytes with the inks inverted (0 is full ink), as
        // Photoshop, which writes nearly every CMYK JPEG, stores them; the
        // rows come out opaque. Only a CMYK profile applies to them.
        InvertedCmyk8,
    };

    // Converts nothing but the layout when the options ask for the stored numbers.
    SrgbConverter(const ColourDescription& colour, Layout layout, const ReadOptions& options);
    ~SrgbConverter();
    SrgbConverter(const SrgbConverter&) = delete;
    SrgbConverter& operator=(const SrgbConverter&) = delete;

    // `pixels` pixels from `from` into `to`. `from` may be `to` for the RGB
    // layouts of four bytes a pixel.
    void convert(const void* from, std::uint32_t* to, int pixels) const;
    // Every row of an ARGB32 or RGB32 picture, in place (its layout must be Bgra8).
    void convertInPlace(QImage& image) const;
    // Fills an ARGB32 or RGB32 picture (layout Bgra8) through `decode` and
    // converts it. `decode` is called on one thread until it returns the
    // picture's height; each call fills some more rows from the top and
    // returns how many are filled, or -1 when the decode failed. Rows already
    // filled are converted on other cores while the decode goes on, each
    // while it is still in a cache. Returns false when the decode failed.
    bool convertWhileDecoding(QImage& image, const std::function<int()>& decode) const;

private:
    Layout _layout;
    std::shared_ptr<const MatrixShaperRows> _matrixShaper; // for most profiles
    void* _transform = nullptr;                            // Little CMS's, for the others
};

} // namespace platform

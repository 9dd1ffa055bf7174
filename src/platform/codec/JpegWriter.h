#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Resample.h"

#include <QByteArray>
#include <QSize>

#include <memory>

namespace platform {

// Writes a JPEG band by band, so that a large picture never needs to exist
// whole: begin, then rows from the top in any number of bands, then finish.
//
// Pixels are 32-bit ARGB as Bitmap holds them; alpha is ignored (a JPEG is
// opaque). Quality 90 and up keeps the colour at full resolution (4:4:4),
// below it the colour is halved both ways (4:2:0), as cameras do. The EXIF
// (a TIFF structure, see ExportExif) goes first, right after the start of the
// file, where readers look for it; the ICC profile follows in as many pieces
// as it needs.
class JpegWriter {
public:
    struct Options {
        int quality = 92; // 1..100
        QByteArray exif;  // a TIFF structure; empty for none
        QByteArray iccProfile;
    };
    // What one APP1 segment can carry of a TIFF structure after "Exif\0\0".
    static constexpr qsizetype kMaxExifBytes = 65533 - 6;

    [[nodiscard]] static Result<JpegWriter> begin(QSize size, const Options& options);

    JpegWriter(JpegWriter&&) noexcept;
    JpegWriter& operator=(JpegWriter&&) noexcept;
    ~JpegWriter();

    // The next rows, `rows.width` wide, which must be the picture's width.
    [[nodiscard]] Status writeRows(ConstPixelRows rows);
    // The whole file, once every row has been written.
    [[nodiscard]] Result<QByteArray> finish();

private:
    struct State;
    explicit JpegWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
};

} // namespace platform

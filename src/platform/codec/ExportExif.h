#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

namespace platform {

// A photo's EXIF made fit to travel with a picture exported from it.
//
// The input is the EXIF's TIFF structure (from "II*\0" or "MM\0*" on: the
// part after "Exif\0\0" in a JPEG's APP1, a WebP's EXIF chunk, a PNG's eXIf).
// The output is a new TIFF structure, in the same byte order, that keeps the
// first directory, the Exif directory and its interoperability directory
// (camera, lens, date, exposure and the like) with these changes:
// - the orientation is 1, since the exported pixels are upright already;
// - the pixel dimensions the Exif directory names are the export's size;
// - the thumbnail (the second directory) is dropped, as it shows the photo
//   before the edit; so are the offsets into image data that no longer
//   exists (strips, tiles, JPEG interchange);
// - the maker's note is dropped: its private offsets point into the original
//   layout and break when its bytes move;
// - the GPS directory is dropped unless `keepLocation` asks for it, so that
//   a shared picture does not tell where it was taken.
//
// Every read is bounds-checked, and each directory is read once from its one
// parent, so no pointer can make the reading loop; a structure that is cut
// short or points outside itself is refused with the reason, never half-copied.
class ExportExif {
public:
    struct Options {
        QSize size;                // the exported picture's; empty leaves the dimensions as they are
        bool keepLocation = false; // keep the GPS directory
    };

    [[nodiscard]] static Result<QByteArray> rewrite(QByteArrayView tiff, Options options);

    // The TIFF structure inside a JPEG's APP1 payload ("Exif\0\0" + TIFF), or
    // an empty view when the payload is not EXIF.
    static QByteArrayView tiffOfApp1(QByteArrayView payload);

    // Tags that the rewrite reads or changes.
    static constexpr quint16 kOrientation = 0x0112;
    static constexpr quint16 kExifPointer = 0x8769;
    static constexpr quint16 kGpsPointer = 0x8825;
    static constexpr quint16 kInteropPointer = 0xA005;
    static constexpr quint16 kPixelWidth = 0xA002;
    static constexpr quint16 kPixelHeight = 0xA003;
    static constexpr quint16 kMakerNote = 0x927C;
};

} // namespace platform

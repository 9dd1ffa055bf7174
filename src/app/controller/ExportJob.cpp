/*
 * Does the slow part of an export in a fixed order: render, EXIF, encode, write. run() uses up its
 * inputs, moving the photo out and emptying the mask, so a job runs once. The first failing step
 * is recorded through fail() and ends the run, while EXIF that cannot be read or rewritten merely
 * leaves the picture without it.
 */
#include "app/controller/ExportJob.h"

#include "app/lib/utils/WholeFileWriter.h"
#include "platform/codec/ExportExif.h"
#include "platform/codec/PhotoExif.h"
#include "platform/core/RegularFile.h"

#include <QDebug>

#include <algorithm>

namespace app {

void ExportJob::run() {
    ExportRender::Inputs inputs;
    inputs.photo = std::move(photo);
    inputs.look = look;
    inputs.mask = &mask;
    inputs.edgeSoftening = edgeSoftening;
    auto rendered = ExportRender::render(std::move(inputs), size);
    // The render read the mask through a pointer to this member, so it can be emptied only now;
    // its memory is free before the encode.
    mask = platform::AlphaPlane();
    if (!rendered) {
        fail(Step::Render, rendered.error());
        return;
    }
    platform::BitmapPtr picture = std::move(rendered).value();

    platform::PictureEncoder::Options options;
    options.format = platform::PictureEncoder::formatOf(path);
    // A quality outside the range is pulled to the nearest end: 0 becomes 1 and 150 becomes 100.
    options.quality = std::clamp(quality, 1, 100);
    options.exif = exif();
    auto encoded = platform::PictureEncoder::encode(*picture, options);
    picture.reset();
    if (!encoded) {
        fail(Step::Encode, QStringLiteral("it could not be encoded (%1)").arg(encoded.error()));
        return;
    }
    const WriteStatus written = WholeFileWriter::write(path, encoded.value());
    if (!written) {
        const bool full = written.kind() == WriteStatus::Failure::NoRoom;
        fail(full ? Step::DiskFull : Step::Write,
             full ? QStringLiteral("the disk is full (%1)").arg(written.error()) : written.error());
    }
}

QByteArray ExportJob::exif() const {
    if (!source) return {};
    platform::RegularFile::Read read;
    // Only a view, into the promise's bytes or into `read`; that is why `read` is declared out
    // here and not in the block that fills it.
    QByteArrayView file = source->data;
    if (file.isEmpty()) {
        read = platform::RegularFile::read(source->file, kMaxExifFileBytes);
        if (!read.ok()) {
            qDebug().noquote() << "[ExportJob] No EXIF carried:" << read.reason;
            return {};
        }
        file = read.bytes;
    }
    const QByteArrayView tiff = platform::PhotoExif::tiffIn(file);
    if (tiff.isEmpty()) return {};
    auto rewritten = platform::ExportExif::rewrite(tiff, {size, keepLocation});
    if (!rewritten) {
        qDebug().noquote() << "[ExportJob] The photo's EXIF is not carried:" << rewritten.error();
        return {};
    }
    return std::move(rewritten).value();
}

void ExportJob::fail(Step step, QString why) {
    failedStep = step;
    reason = std::move(why);
}

} // namespace app

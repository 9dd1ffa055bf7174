/*
 * Recognises a photo by its opening bytes, then walks that container's segments or chunks until
 * one holds EXIF. Each walker checks a declared length against the bytes that remain before it
 * steps over or slices the contents. The walkers count on tiffIn for the signature and the
 * smallest size, as they start reading just past the opening bytes. A PNG or WebP result is a view
 * into the caller's data, which must outlive it.
 */
#include "platform/codec/PhotoExif.h"

#include "platform/codec/ExportExif.h"

#include <QtEndian>

#include <cstring>

namespace platform {
namespace {

QByteArrayView inJpeg(QByteArrayView file) {
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    const qsizetype size = file.size();
    // The segments before the first scan, each a marker and a length.
    qsizetype pos = 2;
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const unsigned char marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos; // a fill byte
            continue;
        }
        // From the start of a scan on, the bytes are compressed data rather than segments with
        // lengths, so the walk cannot go further.
        if (marker == 0xDA || marker == 0xD9) break;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // holds 14 bytes of data, and the next marker is at 20.
        const qsizetype length = qFromBigEndian<quint16>(data + pos + 2);
        if (length < 2 || pos + 2 + length > size) break;
        if (marker == 0xE1) {
            // APP1 also carries other things, such as XMP, so an empty answer lets the search go
            // on.
            const QByteArrayView tiff = ExportExif::tiffOfApp1(file.sliced(pos + 4, length - 2));
            if (!tiff.isEmpty()) return tiff;
        }
        pos += 2 + length;
    }
    return {};
}

QByteArrayView inPng(QByteArrayView file) {
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    qsizetype pos = 8;
    // The 12 bytes are a chunk's length, type and CRC: a chunk at 8 with 13 bytes of data is
    // followed by one at 33.
    while (pos + 12 <= file.size()) {
        const qsizetype length = qFromBigEndian<quint32>(data + pos);
        if (length > file.size() - pos - 12) break;
        if (std::memcmp(data + pos + 4, "eXIf", 4) == 0) return file.sliced(pos + 8, length);
        // The search ends at the pixel data, so only an eXIf chunk ahead of it is found.
        if (std::memcmp(data + pos + 4, "IDAT", 4) == 0 || std::memcmp(data + pos + 4, "IEND", 4) == 0) break;
        pos += 12 + length;
    }
    return {};
}

QByteArrayView inWebp(QByteArrayView file) {
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    qsizetype pos = 12;
    while (pos + 8 <= file.size()) {
        const qsizetype length = qFromLittleEndian<quint32>(data + pos + 4);
        if (length > file.size() - pos - 8) break;
        if (std::memcmp(data + pos, "EXIF", 4) == 0) {
            QByteArrayView tiff = file.sliced(pos + 8, length);
            // Some writers keep the JPEG segment's header in the chunk.
            if (tiff.startsWith(QByteArrayView("Exif\0\0", 6))) tiff = tiff.sliced(6);
            return tiff;
        }
        // RIFF pads odd chunks with a byte that the length leaves out: a length of 5 advances by
        // 14.
        pos += 8 + length + (length & 1);
    }
    return {};
}

} // namespace

QByteArrayView PhotoExif::tiffIn(QByteArrayView file) {
    if (file.size() >= 4 && file.startsWith("\xFF\xD8")) return inJpeg(file);
    if (file.size() >= 8 && file.startsWith("\x89PNG\r\n\x1A\n")) return inPng(file);
    if (file.size() >= 12 && file.startsWith("RIFF") && file.sliced(8, 4) == "WEBP") return inWebp(file);
    return {};
}

} // namespace platform

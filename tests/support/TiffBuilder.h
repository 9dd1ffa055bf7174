#pragma once

#include "platform/codec/ExportExif.h"

#include <QByteArray>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <vector>

// EXIF structures made and read by the tests themselves, independently of
// the code under test.
namespace tiff_test {

using platform::ExportExif;

// A small TIFF builder of the test's own: directories as tag → (type, count,
// raw value bytes), laid out with their data after each directory. Pointer
// tags hold the index of the directory they point at, put right when laid out.
struct Value {
    quint16 type;
    quint32 count;
    QByteArray bytes;
};
using Dir = std::map<quint16, Value>;

struct Tiff {
    bool big = false;
    std::vector<Dir> dirs;                           // dirs[0] is the first directory
    std::map<std::pair<int, quint16>, int> pointers; // (directory, tag) → directory pointed at
    int next = -1;                                   // the directory after the first (the thumbnail's)

    QByteArray u16(quint16 v) const {
        QByteArray b(2, '\0');
        big ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        return b;
    }
    QByteArray u32(quint32 v) const {
        QByteArray b(4, '\0');
        big ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        return b;
    }
    Value shortValue(quint16 v) const { return {3, 1, u16(v) + QByteArray(2, '\0')}; }
    Value longValue(quint32 v) const { return {4, 1, u32(v)}; }
    static Value ascii(const char* text) {
        QByteArray bytes(text);
        bytes.append('\0');
        return {2, static_cast<quint32>(bytes.size()), bytes};
    }
    Value rational(quint32 num, quint32 den) const { return {5, 1, u32(num) + u32(den)}; }

    QByteArray bytes() const {
        // Offsets first, then the bytes.
        std::vector<quint32> at(dirs.size());
        quint32 offset = 8;
        for (std::size_t d = 0; d < dirs.size(); ++d) {
            at[d] = offset;
            offset += 2 + 12 * static_cast<quint32>(dirs[d].size()) + 4;
            for (const auto& [tag, value] : dirs[d])
                if (value.bytes.size() > 4) offset += static_cast<quint32>(value.bytes.size());
        }
        QByteArray out = big ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
        out += u32(8);
        for (std::size_t d = 0; d < dirs.size(); ++d) {
            QByteArray data;
            quint32 dataAt = at[d] + 2 + 12 * static_cast<quint32>(dirs[d].size()) + 4;
            out += u16(static_cast<quint16>(dirs[d].size()));
            for (const auto& [tag, value] : dirs[d]) {
                out += u16(tag) + u16(value.type) + u32(value.count);
                const auto pointer = pointers.find({static_cast<int>(d), tag});
                if (pointer != pointers.end()) {
                    out += u32(at[static_cast<std::size_t>(pointer->second)]);
                } else if (value.bytes.size() > 4) {
                    out += u32(dataAt + static_cast<quint32>(data.size()));
                    data += value.bytes;
                } else {
                    out += value.bytes.leftJustified(4, '\0');
                }
            }
            out += u32(d == 0 && next >= 0 ? at[static_cast<std::size_t>(next)] : 0);
            out += data;
        }
        return out;
    }
};

// The test's own reader of a directory: tag → raw value bytes.
struct Read {
    bool big;
    QByteArray bytes;

    quint16 u16(qsizetype at) const {
        return big ? qFromBigEndian<quint16>(bytes.constData() + at)
                   : qFromLittleEndian<quint16>(bytes.constData() + at);
    }
    quint32 u32(qsizetype at) const {
        return big ? qFromBigEndian<quint32>(bytes.constData() + at)
                   : qFromLittleEndian<quint32>(bytes.constData() + at);
    }
    std::map<quint16, QByteArray> dir(quint32 offset) const {
        std::map<quint16, QByteArray> entries;
        const int count = u16(offset);
        for (int i = 0; i < count; ++i) {
            const qsizetype e = offset + 2 + 12 * i;
            const quint16 type = u16(e + 2);
            const int size = type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1;
            const qsizetype length = qsizetype{size} * u32(e + 4);
            entries[u16(e)] = bytes.mid(length > 4 ? u32(e + 8) : e + 8, length);
        }
        return entries;
    }
    quint32 nextAfter(quint32 offset) const { return u32(offset + 2 + 12 * u16(offset)); }
};

// A SHORT or LONG value's number.
inline quint32 number(const QByteArray& raw, bool big) {
    if (raw.size() == 2)
        return big ? qFromBigEndian<quint16>(raw.constData()) : qFromLittleEndian<quint16>(raw.constData());
    if (raw.size() == 4)
        return big ? qFromBigEndian<quint32>(raw.constData()) : qFromLittleEndian<quint32>(raw.constData());
    ADD_FAILURE() << "not a SHORT or LONG value: " << raw.size() << " bytes";
    return 0;
}

enum Dirs { kPrimary, kExif, kInterop, kGps, kThumbnail };

// A camera's EXIF: make, model and orientation 6 in the first directory, the
// exposure and date in the Exif one with a maker's note, an interop directory,
// a GPS position and a thumbnail directory.
inline Tiff cameraExif(bool big) {
    Tiff t;
    t.big = big;
    t.dirs.resize(5);
    t.dirs[kPrimary] = {{0x010F, Tiff::ascii("Camera Maker")},
                        {0x0110, Tiff::ascii("Model Seven")},
                        {ExportExif::kOrientation, t.shortValue(6)},
                        {ExportExif::kExifPointer, t.longValue(0)},
                        {ExportExif::kGpsPointer, t.longValue(0)}};
    t.dirs[kExif] = {{0x829A, t.rational(1, 250)},
                     {0x9003, Tiff::ascii("2026:07:14 18:03:11")},
                     {ExportExif::kPixelWidth, t.longValue(4000)},
                     {ExportExif::kPixelHeight, t.shortValue(3000)},
                     {ExportExif::kMakerNote, {7, 16, QByteArray(16, 'N')}},
                     {ExportExif::kInteropPointer, t.longValue(0)}};
    t.dirs[kInterop] = {{0x0001, Tiff::ascii("R98")}};
    t.dirs[kGps] = {{0x0002, {5, 3, t.u32(51) + t.u32(1) + t.u32(30) + t.u32(1) + t.u32(0) + t.u32(1)}}};
    t.dirs[kThumbnail] = {{0x0201, t.longValue(0)}, {0x0202, t.longValue(0)}};
    t.pointers = {{{kPrimary, ExportExif::kExifPointer}, kExif},
                  {{kPrimary, ExportExif::kGpsPointer}, kGps},
                  {{kExif, ExportExif::kInteropPointer}, kInterop}};
    t.next = kThumbnail;
    return t;
}

} // namespace tiff_test

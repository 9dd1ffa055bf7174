/*
 * Rebuilds a TIFF structure instead of patching it: directories are read into lists of entries,
 * the lists are edited, and a new structure is laid out with fresh offsets. TiffReader copies each
 * value out as raw bytes, and TiffWriter puts those bytes back unchanged, so both must work in the
 * input's byte order. Sub-directory pointers can't be carried over, as their targets move. They
 * are removed from the lists, added again as placeholders and filled in once the writer has placed
 * the directory they name.
 */
#include "platform/codec/ExportExif.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {
namespace {

// Directories this large are not EXIF but garbage.
constexpr int kMaxEntries = 1000;

// One directory entry, detached from its place in the file. The value holds typeSize(type) * count
// bytes; code that decodes or rewrites a value relies on this.
struct Entry {
    quint16 tag = 0;
    quint16 type = 0;
    // Counts values, not bytes: three SHORTs have count 3 and a six-byte value.
    quint32 count = 0;
    QByteArray value; // the raw bytes, in the structure's byte order
};

using Directory = std::vector<Entry>;

// Bytes per single value of a TIFF type. Zero marks an unknown type, which directory() leaves out.
int typeSize(quint16 type) {
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

// Reads a TIFF structure in its own byte order, every read checked.
class TiffReader {
public:
    TiffReader(QByteArrayView bytes, bool bigEndian)
        : _bytes(bytes)
        , _bigEndian(bigEndian) {}

    std::optional<quint16> u16(qsizetype at) const {
        // The last valid position is size - 2: in 10 bytes, a read at 8 passes and one at 9 gives
        // nullopt.
        if (at < 0 || at + 2 > _bytes.size()) return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(_bytes.data() + at);
        return _bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    std::optional<quint32> u32(qsizetype at) const {
        if (at < 0 || at + 4 > _bytes.size()) return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(_bytes.data() + at);
        return _bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

    // The directory at `offset`, or the reason it cannot be read.
    Result<Directory> directory(quint32 offset) const {
        using Read = Result<Directory>;
        const auto count = u16(offset);
        if (!count)
            return Read::failure(QStringLiteral("a directory at %1 lies outside the EXIF").arg(offset));
        // Checked before the reserve below, so a bogus count can't ask for much memory.
        if (*count > kMaxEntries)
            return Read::failure(
                QStringLiteral("a directory at %1 claims %2 entries").arg(offset).arg(*count));
        Directory entries;
        entries.reserve(*count);
        for (int i = 0; i < *count; ++i) {
            // Entries are 12 bytes each, after the two-byte count: tag at 0, type at 2, count at
            // 4, value or offset at 8. In a directory at 8, the second entry starts at 8 + 2 + 12
            // = 22.
            const qsizetype at = qsizetype{offset} + 2 + qsizetype{12} * i;
            const auto tag = u16(at), type = u16(at + 2);
            const auto count32 = u32(at + 4);
            if (!tag || !type || !count32)
                return Read::failure(QStringLiteral("the directory at %1 is cut short").arg(offset));
            const int size = typeSize(*type);
            if (size == 0) continue; // a type no reader knows: its size is unknown, so it cannot be moved
            // Computed in 64 bits, because 8 times a 32-bit count can exceed 32 bits.
            const qint64 length = qint64{size} * *count32;
            qsizetype from = at + 8;
            // Up to four bytes sit in the entry itself; longer values are stored elsewhere and the
            // field holds their offset. Two SHORTs (4 bytes) are inline, one RATIONAL (8 bytes) is
            // not.
            if (length > 4) {
                const auto pointer = u32(at + 8);
                if (!pointer)
                    return Read::failure(QStringLiteral("the directory at %1 is cut short").arg(offset));
                from = static_cast<qsizetype>(*pointer);
            }
            if (length > _bytes.size() || from < 0 || from + length > _bytes.size())
                return Read::failure(
                    QStringLiteral("tag 0x%1 points outside the EXIF").arg(*tag, 4, 16, QLatin1Char('0')));
            entries.push_back(
                {*tag, *type, *count32, _bytes.sliced(from, static_cast<qsizetype>(length)).toByteArray()});
        }
        // The offset of a following directory, stored after the last entry, is not read; this is
        // how the thumbnail's directory drops out.
        return entries;
    }

private:
    // A view, not a copy: the caller's bytes must outlive the reader. The entries it returns own
    // their values.
    QByteArrayView _bytes;
    bool _bigEndian;
};

// Writes directories one after another, each followed by its entries' values
// that do not fit in the entry.
class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian)
        : _bigEndian(bigEndian) {
        // The length is given because the literal contains a NUL that would otherwise end it
        // early.
        _bytes.append(bigEndian ? "MM\0*" : "II*\0", 4);
        // The first directory follows this eight-byte header directly, so the primary directory
        // has to be the first one appended.
        put32(8);
    }

    // Appends a directory and gives its offset. The value of each entry whose
    // tag `pointers` names is replaced by the offset that `pointers` gives.
    quint32 append(const Directory& entries) {
        const auto start = static_cast<quint32>(_bytes.size());
        put16(static_cast<quint16>(entries.size()));
        const qsizetype table = _bytes.size();
        // Reserves the zeroed table before any value is appended behind it. The four extra bytes
        // are the next-directory offset; left at zero, they end the chain. With two entries in a
        // directory at 8, the table starts at 10 and the values at 10 + 24 + 4 = 38.
        _bytes.append(QByteArray(12 * static_cast<qsizetype>(entries.size()) + 4, '\0'));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            const qsizetype at = table + 12 * static_cast<qsizetype>(i);
            put16At(at, entry.tag);
            put16At(at + 2, entry.type);
            put32At(at + 4, entry.count);
            // Short values fill the field from its first byte in either byte order; the rest stays
            // zero from the table.
            if (entry.value.size() <= 4) {
                std::memcpy(_bytes.data() + at + 8, entry.value.constData(),
                            static_cast<std::size_t>(entry.value.size()));
            } else {
                if (_bytes.size() % 2) _bytes.append('\0'); // values start on a word boundary
                put32At(at + 8, static_cast<quint32>(_bytes.size()));
                _bytes.append(entry.value);
            }
        }
        // Keeps the next appended directory on an even offset.
        if (_bytes.size() % 2) _bytes.append('\0');
        return start;
    }

    // Points the LONG value of the entry with `tag` in the directory at
    // `directory` at `target`.
    void point(quint32 directory, quint16 tag, quint32 target) {
        // Nothing is bounds-checked here: the offset must be one that append() returned.
        const int count = get16(directory);
        for (int i = 0; i < count; ++i) {
            const qsizetype at = qsizetype{directory} + 2 + qsizetype{12} * i;
            if (get16(at) == tag) put32At(at + 8, target);
        }
    }

    QByteArray take() { return std::move(_bytes); }

private:
    void put16(quint16 v) {
        _bytes.append(QByteArray(2, '\0'));
        put16At(_bytes.size() - 2, v);
    }
    void put32(quint32 v) {
        _bytes.append(QByteArray(4, '\0'));
        put32At(_bytes.size() - 4, v);
    }
    void put16At(qsizetype at, quint16 v) {
        // Taken afresh from the offset on each call, since appending may move the buffer.
        auto* p = reinterpret_cast<uchar*>(_bytes.data() + at);
        _bigEndian ? qToBigEndian(v, p) : qToLittleEndian(v, p);
    }
    void put32At(qsizetype at, quint32 v) {
        auto* p = reinterpret_cast<uchar*>(_bytes.data() + at);
        _bigEndian ? qToBigEndian(v, p) : qToLittleEndian(v, p);
    }
    quint16 get16(qsizetype at) const {
        const auto* p = reinterpret_cast<const uchar*>(_bytes.constData() + at);
        return _bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }

    QByteArray _bytes;
    bool _bigEndian;
};

// Gives the first match if a tag is repeated. The pointer is valid only until the directory is
// changed.
const Entry* find(const Directory& entries, quint16 tag) {
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == tag; });
    return it == entries.end() ? nullptr : &*it;
}

// The offset a pointer entry holds: one LONG (or IFD) value.
std::optional<quint32> pointerOf(const Directory& entries, quint16 tag, bool bigEndian) {
    const Entry* entry = find(entries, tag);
    // Count 1 with either four-byte type guarantees the four bytes read below.
    if (!entry || entry->count != 1 || (entry->type != 4 && entry->type != 13)) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(entry->value.constData());
    return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

QByteArray encoded(quint32 value, int size, bool bigEndian) {
    QByteArray bytes(size, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    // A SHORT must be encoded as two bytes: in big-endian order, a four-byte 1 would put zeros
    // where the SHORT is read.
    if (size == 2)
        bigEndian ? qToBigEndian(static_cast<quint16>(value), p)
                  : qToLittleEndian(static_cast<quint16>(value), p);
    else
        bigEndian ? qToBigEndian(value, p) : qToLittleEndian(value, p);
    return bytes;
}

void erase(Directory& entries, std::initializer_list<quint16> tags) {
    std::erase_if(entries,
                  [&](const Entry& e) { return std::find(tags.begin(), tags.end(), e.tag) != tags.end(); });
}

// Sets a SHORT or LONG entry that is there already to `value`.
void set(Directory& entries, quint16 tag, quint32 value, bool bigEndian) {
    for (Entry& entry : entries)
        if (entry.tag == tag && entry.count == 1 && (entry.type == 3 || entry.type == 4))
            entry.value = encoded(value, entry.type == 3 ? 2 : 4, bigEndian);
}

// A pointer entry set to a placeholder, filled once its directory is placed.
Entry pointerEntry(quint16 tag, bool bigEndian) {
    // Type 4 is LONG, which pointerOf() and TiffWriter::point() both expect.
    return {tag, 4, 1, encoded(0, 4, bigEndian)};
}

} // namespace

QByteArrayView ExportExif::tiffOfApp1(QByteArrayView payload) {
    static constexpr char kHeader[] = {'E', 'x', 'i', 'f', '\0', '\0'};
    // The result shares the payload's memory, so it lives no longer than the payload.
    if (payload.size() < 6 || std::memcmp(payload.data(), kHeader, 6) != 0) return {};
    return payload.sliced(6);
}

Result<QByteArray> ExportExif::rewrite(QByteArrayView tiff, Options options) {
    using Made = Result<QByteArray>;
    // Also guarantees that the offset at 4 can be read, which the unchecked dereference below
    // depends on.
    if (tiff.size() < 8) return Made::failure(QStringLiteral("the EXIF is shorter than its header"));
    const bool bigEndian = tiff.startsWith(QByteArrayView("MM\0*", 4));
    if (!bigEndian && !tiff.startsWith(QByteArrayView("II*\0", 4)))
        return Made::failure(QStringLiteral("the EXIF does not start with a TIFF header"));
    const TiffReader reader(tiff, bigEndian);

    auto first = reader.directory(*reader.u32(4));
    if (!first) return Made::failure(first.error());
    Directory primary = std::move(first).value();

    // The sub-directories, each read once from where its parent points.
    std::optional<Directory> exif, interop, gps;
    // A missing or oddly typed pointer just means no Exif directory in the output, while a valid
    // pointer to an unreadable directory fails the whole rewrite.
    if (const auto at = pointerOf(primary, kExifPointer, bigEndian)) {
        auto read = reader.directory(*at);
        if (!read) return Made::failure(read.error());
        exif = std::move(read).value();
        if (const auto interopAt = pointerOf(*exif, kInteropPointer, bigEndian)) {
            auto readInterop = reader.directory(*interopAt);
            if (!readInterop) return Made::failure(readInterop.error());
            interop = std::move(readInterop).value();
        }
    }
    // Without keepLocation the GPS directory isn't even read, so damage in it can't fail the
    // export.
    if (options.keepLocation)
        if (const auto at = pointerOf(primary, kGpsPointer, bigEndian)) {
            auto read = reader.directory(*at);
            if (!read) return Made::failure(read.error());
            gps = std::move(read).value();
        }

    // What no longer describes the exported picture.
    erase(primary, {0x0111, 0x0117, 0x0144, 0x0145, 0x0201, 0x0202, kExifPointer, kGpsPointer});
    set(primary, kOrientation, 1, bigEndian);
    if (exif) {
        // The interoperability pointer goes even when its directory couldn't be followed, so no
        // stale offset survives.
        erase(*exif, {kMakerNote, kInteropPointer});
        if (!options.size.isEmpty()) {
            set(*exif, kPixelWidth, static_cast<quint32>(options.size.width()), bigEndian);
            set(*exif, kPixelHeight, static_cast<quint32>(options.size.height()), bigEndian);
        }
        if (interop) exif->push_back(pointerEntry(kInteropPointer, bigEndian));
        primary.push_back(pointerEntry(kExifPointer, bigEndian));
    }
    if (gps) primary.push_back(pointerEntry(kGpsPointer, bigEndian));
    // Readers expect the entries in the order of their tags.
    const auto byTag = [](const Entry& a, const Entry& b) { return a.tag < b.tag; };
    // The new pointer entries were added at the end and need moving into place. A stable sort
    // keeps repeated tags in file order.
    std::stable_sort(primary.begin(), primary.end(), byTag);
    if (exif) std::stable_sort(exif->begin(), exif->end(), byTag);

    TiffWriter writer(bigEndian);
    const quint32 primaryAt = writer.append(primary);
    if (exif) {
        // Children are appended after their parent, and only then is the parent's placeholder
        // filled, because append() is what decides the offset.
        const quint32 exifAt = writer.append(*exif);
        writer.point(primaryAt, kExifPointer, exifAt);
        if (interop) writer.point(exifAt, kInteropPointer, writer.append(*interop));
    }
    if (gps) writer.point(primaryAt, kGpsPointer, writer.append(*gps));
    return writer.take();
}

} // namespace platform

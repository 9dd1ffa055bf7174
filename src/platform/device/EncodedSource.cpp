/*
 * Serves byte ranges from memory or an open file behind one shared bounds check, and builds the
 * whole-content read on top of it.
 */
#include "platform/device/EncodedSource.h"

#include <cstring>

namespace platform {

bool EncodedSource::read(std::int64_t at, std::int64_t length, void* into) const {
    // Subtracting keeps at + length from overflowing: with size 10, at 8 allows length 2 but not
    // 3.
    if (at < 0 || length < 0 || at > size() || length > size() - at) return false;
    if (_bytes) {
        std::memcpy(into, _bytes->constData() + at, static_cast<std::size_t>(length));
        return true;
    }
    return _file->readAt(at, into, length) == length;
}

Result<QByteArray> EncodedSource::whole() const {
    if (_bytes) return *_bytes;
    QByteArray all;
    all.resize(static_cast<qsizetype>(size()));
    if (!read(0, size(), all.data()))
        return Result<QByteArray>::failure(QStringLiteral("the file could not be read whole"));
    return all;
}

} // namespace platform

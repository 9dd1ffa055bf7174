/*
 * Steps through a byte buffer and hands out bytes, U29 integers, doubles and raw views. The
 * position moves on only when a read succeeds, and the first failure blocks the reads after it, so
 * a caller may stop at any false and find the original reason still recorded.
 */
#include "platform/amf/AmfCursor.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace platform {

bool AmfCursor::need(qsizetype count, const char* what) {
    if (failed()) return false;
    // Compared with what is left, not added to the position, so a huge count cannot overflow.
    if (count <= remaining()) return true;
    return fail(QStringLiteral("unexpected end of data in %1: needs %2 %3, %4 left")
                    .arg(QLatin1StringView(what))
                    .arg(count)
                    .arg(QLatin1StringView(count == 1 ? "byte" : "bytes"))
                    .arg(remaining()));
}

bool AmfCursor::readByte(std::uint8_t& out, const char* what) {
    if (!need(1, what)) return false;
    out = static_cast<std::uint8_t>(_data[_position++]);
    return true;
}

bool AmfCursor::readU29(std::uint32_t& out) {
    if (failed()) return false;
    const qsizetype start = _position;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (_position >= _data.size()) {
            // Back to the first byte, so that remaining() in the message counts the bytes of this
            // integer that are there.
            _position = start;
            return fail(
                start, QStringLiteral("unexpected end of data in a U29 integer (%1 of up to 4 bytes present)")
                           .arg(remaining()));
        }
        const auto byte = static_cast<std::uint8_t>(_data[_position++]);
        // The fourth byte gives all eight bits, 29 in total. A shorter case: 0x81 0x00 gives 1,
        // then 1 << 7 | 0 = 128.
        if (i == 3) {
            value = value << 8 | byte;
            break;
        }
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) break;
    }
    out = value;
    return true;
}

bool AmfCursor::readDouble(double& out) {
    if (!need(8, "a double")) return false;
    const auto bits = qFromBigEndian<std::uint64_t>(_data.data() + _position);
    _position += 8;
    out = std::bit_cast<double>(bits);
    return true;
}

bool AmfCursor::readBytes(qsizetype count, QByteArrayView& out, const char* what) {
    if (!need(count, what)) return false;
    out = _data.sliced(_position, count);
    _position += count;
    return true;
}

bool AmfCursor::fail(qsizetype offset, const QString& reason) {
    if (!failed()) {
        _errorOffset = offset;
        // A null reason means "not failed", so a null text must not be stored.
        _reason = reason.isNull() ? QStringLiteral("failed") : reason;
    }
    return false;
}

QString AmfCursor::errorText() const {
    return QStringLiteral("at byte %1: %2").arg(_errorOffset).arg(_reason);
}

} // namespace platform

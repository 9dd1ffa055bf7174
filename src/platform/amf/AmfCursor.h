#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace platform {

// Reads the wire forms of AMF 3 from a byte buffer, checking every read
// against the end of the data.
//
// A read that cannot be satisfied returns false and records why and at which
// byte. The first failure is the one kept: later reads and checks fail too, but
// do not replace it. The decoder's own checks record their failures through
// fail(), so that every error of a decode comes out in one form.
class AmfCursor {
public:
    explicit AmfCursor(QByteArrayView data)
        : _data(data) {}

    qsizetype position() const { return _position; }
    qsizetype remaining() const { return _data.size() - _position; }

    // `what` names the data being read, for the error.
    [[nodiscard]] bool readByte(std::uint8_t& out, const char* what);
    // 1 to 4 bytes: seven data bits in each of the first three, whose high bit
    // says that another byte follows, and eight in a fourth.
    [[nodiscard]] bool readU29(std::uint32_t& out);
    // An IEEE 754 double, big-endian.
    [[nodiscard]] bool readDouble(double& out);
    // `count` bytes, as a view into the data.
    [[nodiscard]] bool readBytes(qsizetype count, QByteArrayView& out, const char* what);

    // Records a failure at `offset` (unless one is already recorded) and
    // returns false, so that a check can end with `return cursor.fail(...)`.
    bool fail(qsizetype offset, const QString& reason);
    bool fail(const QString& reason) { return fail(_position, reason); }

    bool failed() const { return !_reason.isNull(); }
    // "at byte <offset>: <reason>"
    QString errorText() const;

private:
    bool need(qsizetype count, const char* what);

    QByteArrayView _data;
    qsizetype _position = 0;
    qsizetype _errorOffset = -1;
    QString _reason;
};

} // namespace platform

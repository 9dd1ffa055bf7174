#pragma once

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

namespace codectest {

// Plain one-call inflate of a whole zlib stream, as any reader would.
inline QByteArray inflateAll(const QByteArray& stream, qsizetype expected) {
    QByteArray out(expected + 1, Qt::Uninitialized);
    uLongf length = static_cast<uLongf>(out.size());
    const int status =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(stream.constData()), static_cast<uLong>(stream.size()));
    EXPECT_EQ(status, Z_OK);
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

} // namespace codectest

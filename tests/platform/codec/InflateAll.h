#pragma once

#include "platform/codec/FastDeflate.h"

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

// The zlib stream of `data` made in one piece, at `level`: FastDeflate's at
// level 1 (parsing as `parse` says) with the zlib header and checksum around
// it, zlib's compress2 at the others.
inline QByteArray onePieceStream(const QByteArray& data, int level,
                                 platform::FastDeflate::Parse parse = platform::FastDeflate::Parse::Lazy) {
    const auto* bytes = reinterpret_cast<const Bytef*>(data.constData());
    if (level == 1) {
        const auto deflated = platform::FastDeflate::deflate(
            {reinterpret_cast<const unsigned char*>(data.constData()), static_cast<std::size_t>(data.size())},
            true, parse);
        const auto adler = adler32(adler32(0, nullptr, 0), bytes, static_cast<uInt>(data.size()));
        QByteArray stream("\x78\x01", 2);
        stream.append(reinterpret_cast<const char*>(deflated.data()),
                      static_cast<qsizetype>(deflated.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            stream.append(static_cast<char>(adler >> shift));
        return stream;
    }
    QByteArray stream(static_cast<qsizetype>(compressBound(static_cast<uLong>(data.size()))),
                      Qt::Uninitialized);
    uLongf length = static_cast<uLongf>(stream.size());
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &length, bytes,
                        static_cast<uLong>(data.size()), level),
              Z_OK);
    stream.truncate(static_cast<qsizetype>(length));
    return stream;
}

} // namespace codectest

#include "app/lib/utils/WholeFileWriter.h"

#include "platform/core/RegularFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace app {
namespace {

WholeFileWriter::Sink& currentSink() {
    static WholeFileWriter::Sink sink;
    return sink;
}

} // namespace

void WholeFileWriter::setSink(Sink sink) {
    currentSink() = std::move(sink);
}

qint64 WholeFileWriter::writeThroughSink(QFileDevice& file, QByteArrayView bytes) {
    if (const Sink& sink = currentSink()) return sink(file, bytes);
    return file.write(bytes.data(), bytes.size());
}

WriteStatus WholeFileWriter::write(const QString& path, QByteArrayView bytes) {
    using Failure = WriteStatus::Failure;
    const auto failed = [&](Failure kind, const QString& reason) {
        return WriteStatus::failure(kind, QStringLiteral("cannot write %1: %2").arg(path, reason));
    };
    // The disk says it is full as a resource error; every other refusal is
    // one the user cannot make room for.
    const auto deviceFailed = [&](const QString& step, const QFileDevice& file) {
        return WriteStatus::failure(file.error() == QFileDevice::ResourceError ? Failure::NoRoom
                                                                               : Failure::NotWritten,
                                    QStringLiteral("cannot %1 %2: %3").arg(step, path, file.errorString()));
    };
    const auto refused = [&](const QString& what) {
        return failed(Failure::NotWritten, QStringLiteral("it is %1, which is never replaced").arg(what));
    };
    // Looked at before QSaveFile opens, which would follow a link and write
    // beside its target.
    if (const QString inTheWay = platform::RegularFile::whatElseIsAt(path); !inTheWay.isEmpty())
        return refused(inTheWay);

    QSaveFile file(path);
    // Unbuffered, so that the write's own count says how much the disk took.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return deviceFailed(QStringLiteral("open"), file);
    const qint64 taken = writeThroughSink(file, bytes);
    if (taken >= 0 && taken < bytes.size())
        return failed(Failure::NoRoom,
                      QStringLiteral("the disk took %1 of %2 bytes").arg(taken).arg(bytes.size()));
    if (taken < 0 || !file.flush()) return deviceFailed(QStringLiteral("write"), file);
    // What the disk holds now, the buffers being empty: a short count is a
    // write that failed without saying so.
    if (file.size() != bytes.size())
        return failed(Failure::NoRoom,
                      QStringLiteral("%1 of %2 bytes reached the disk").arg(file.size()).arg(bytes.size()));
    // A file system that allocates late may refuse the space only now; the
    // commit's own sync ignores what it says.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        return failed(error == ENOSPC || error == EDQUOT ? Failure::NoRoom : Failure::NotWritten,
                      QString::fromLocal8Bit(std::strerror(error)));
    }
    // Whatever took the path's place while the bytes were written stays.
    if (const QString inTheWay = platform::RegularFile::whatElseIsAt(path); !inTheWay.isEmpty())
        return refused(inTheWay);
    if (!file.commit()) return deviceFailed(QStringLiteral("replace"), file);
    // The rename is done; a file of another size would be a broken one.
    const qint64 stored = QFileInfo(path).size();
    if (stored != bytes.size())
        return failed(Failure::NotWritten,
                      QStringLiteral("it holds %1 of %2 bytes").arg(stored).arg(bytes.size()));
    return {};
}

} // namespace app

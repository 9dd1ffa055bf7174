#include "app/lib/utils/WholeFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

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

platform::Status WholeFileWriter::write(const QString& path, QByteArrayView bytes) {
    const auto failed = [&](const QString& step, const QFileDevice& file) {
        return platform::Status::failure(
            QStringLiteral("cannot %1 %2: %3").arg(step, path, file.errorString()));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failed(QStringLiteral("open"), file);
    if (writeThroughSink(file, bytes) != bytes.size() || !file.flush())
        return failed(QStringLiteral("write"), file);
    // What the disk holds now, the buffers being empty: a short count is a
    // write that failed without saying so.
    if (file.size() != bytes.size())
        return platform::Status::failure(QStringLiteral("cannot write %1: %2 of %3 bytes reached the disk")
                                             .arg(path)
                                             .arg(file.size())
                                             .arg(bytes.size()));
#ifdef Q_OS_UNIX
    // A file system that allocates late may refuse the space only now; the
    // commit's own sync ignores what it says.
    if (::fsync(file.handle()) != 0)
        return platform::Status::failure(
            QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#endif
    if (!file.commit()) return failed(QStringLiteral("replace"), file);
    // The rename is done; a file of another size would be a broken one.
    const qint64 stored = QFileInfo(path).size();
    if (stored != bytes.size())
        return platform::Status::failure(QStringLiteral("cannot write %1: it holds %2 of %3 bytes")
                                             .arg(path)
                                             .arg(stored)
                                             .arg(bytes.size()));
    return {};
}

} // namespace app

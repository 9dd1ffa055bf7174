#pragma once

#include "platform/core/Result.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

class QFileDevice;

namespace app {

// Writes a file whole or not at all: the bytes go to a new file beside it,
// are flushed, counted and synced to the disk, and only then is the new file
// renamed over the old one. A failure at any step leaves the previous file (or none)
// as it was and says why.
//
// The count matters: on a full disk QSaveFile::commit() can report success
// although the flush inside it wrote only part of the bytes.
class WholeFileWriter {
public:
    WholeFileWriter() = delete;

    [[nodiscard]] static platform::Status write(const QString& path, QByteArrayView bytes);

    // How bytes reach the new file: QFileDevice::write unless a test puts a
    // failing disk in front of it. Returns what the device's write returns.
    using Sink = std::function<qint64(QFileDevice& file, QByteArrayView bytes)>;
    // An empty sink restores the file's own write.
    static void setSink(Sink sink);

private:
    static qint64 writeThroughSink(QFileDevice& file, QByteArrayView bytes);
};

} // namespace app

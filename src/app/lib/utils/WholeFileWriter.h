#pragma once

#include "platform/core/Result.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

class QFileDevice;

namespace app {

// What a whole-file write came to: done, or why not. The kind sorts the
// failures by what the user can do about them.
class [[nodiscard]] WriteStatus {
public:
    enum class Failure {
        None,
        NoRoom,     // the disk had no room for all of the bytes
        NotWritten, // anything else: a folder that cannot be written, a path that is not a regular file
    };

    WriteStatus() = default;
    static WriteStatus failure(Failure kind, QString reason) { return {kind, std::move(reason)}; }

    bool ok() const { return _kind == Failure::None; }
    explicit operator bool() const { return ok(); }
    Failure kind() const { return _kind; }
    const QString& error() const { return _reason; }
    platform::Status status() const { return ok() ? platform::Status() : platform::Status::failure(_reason); }

private:
    WriteStatus(Failure kind, QString reason)
        : _kind(kind)
        , _reason(std::move(reason)) {}

    Failure _kind = Failure::None;
    QString _reason;
};

// Writes a file whole or not at all: the bytes go to a new file beside it,
// are flushed, counted and synced to the disk, and only then is the new file
// renamed over the old one. A failure at any step leaves the previous file (or none)
// as it was and says why.
//
// Only a regular file is replaced. A link is never written through, nor
// replaced: whatever it points to stays as it was, and so does a FIFO, a
// device or a folder at the path. What the rename would replace is looked at
// before the new file is made and again just before the rename.
//
// The count matters: on a full disk QSaveFile::commit() can report success
// although the flush inside it wrote only part of the bytes.
class WholeFileWriter {
public:
    WholeFileWriter() = delete;

    static WriteStatus write(const QString& path, QByteArrayView bytes);

    // How bytes reach the new file: QFileDevice::write unless a test puts a
    // failing disk in front of it. Returns what the device's write returns.
    using Sink = std::function<qint64(QFileDevice& file, QByteArrayView bytes)>;
    // An empty sink restores the file's own write.
    static void setSink(Sink sink);

private:
    static qint64 writeThroughSink(QFileDevice& file, QByteArrayView bytes);
};

} // namespace app

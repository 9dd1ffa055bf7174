#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// Reads files that come from outside the program (a picked or dropped photo,
// the settings file, a photo named on the command line) by one rule: only a
// regular file is read, and never more than a limit.
//
// The kind is checked on the opened file, not by name, so a path swapped
// between a check and the open cannot slip a device or a FIFO through. The
// open never waits: a FIFO without a writer would otherwise block the UI
// thread forever, and `/dev/zero` would be read until memory ran out.
class RegularFile {
public:
    enum class Failure {
        None,
        Missing,    // nothing at the path (or a folder on the way is missing)
        NotRegular, // a folder, FIFO, device or socket
        TooLarge,   // more bytes than the caller's limit
        Unreadable, // anything else the system refused: access, I/O errors
    };

    struct Read {
        QByteArray bytes;
        Failure failure = Failure::None;
        QString reason; // says what the file is and why it was not read; empty on success

        bool ok() const { return failure == Failure::None; }
    };

    // A regular file held open to be read in pieces, so that a large one
    // need never be in memory whole. Its size is what it held when opened.
    class OpenFile {
    public:
        OpenFile(OpenFile&& other) noexcept;
        OpenFile& operator=(OpenFile&&) = delete;
        OpenFile(const OpenFile&) = delete;
        OpenFile& operator=(const OpenFile&) = delete;
        ~OpenFile();

        std::int64_t size() const { return _size; }
        // Up to `length` bytes from `offset` into `into`: how many were read,
        // fewer only where the file now ends; -1 when the system refused.
        std::int64_t readAt(std::int64_t offset, void* into, std::int64_t length) const;

    private:
        friend class RegularFile;
        OpenFile(int fd, std::int64_t size)
            : _fd(fd)
            , _size(size) {}
        int _fd;
        std::int64_t _size;
    };

    struct OpenOutcome {
        std::optional<OpenFile> file;
        Failure failure = Failure::None;
        QString reason; // as Read's

        bool ok() const { return failure == Failure::None; }
    };

    RegularFile() = delete;

    // The whole file, when it is a regular file of at most `maxBytes` bytes.
    // A file that grows while it is read is refused as soon as it passes the
    // limit: at most `maxBytes` + 1 bytes are ever read.
    [[nodiscard]] static Read read(const QString& path, std::int64_t maxBytes);

    // The file held open, by the same rules as read(), for reads in pieces.
    [[nodiscard]] static OpenOutcome open(const QString& path, std::int64_t maxBytes);

    // Whether read() would get past the open: empty when the path names a
    // regular file that can be opened for reading, else the reason it cannot.
    [[nodiscard]] static QString whyNotReadable(const QString& path);

    // What the name itself holds, a link taken as the link: empty for a
    // regular file or for nothing at all, else its kind ("a link", "a FIFO").
    // For those that must not read, replace or write through anything else.
    [[nodiscard]] static QString whatElseIsAt(const QString& path);
};

} // namespace platform

/*
 * Opens paths without waiting, turns away what is not a regular file, and reads the rest within a
 * byte limit. The functions read(), open() and whyNotReadable() share openRegular(), which gives
 * back either an open descriptor with its size or a failure with its reason. From there read()
 * loads the bytes and closes the file, open() hands the descriptor to an OpenFile that closes it
 * when destroyed, and whyNotReadable() keeps just the reason. By contrast, whatElseIsAt() looks at
 * the name and opens nothing.
 */
#include "platform/core/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The link case can match only a mode that came from lstat; stat and fstat follow links and report
// the target.
QString kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return QStringLiteral("a link");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

// Holds a descriptor only when `failure` is None; whoever receives it must then close it.
struct Opened {
    int fd = -1;
    std::int64_t size = 0;
    RegularFile::Failure failure = RegularFile::Failure::None;
    QString reason;
};

// Opens without waiting (O_NONBLOCK: a FIFO opens at once instead of waiting
// for a writer) and without making a terminal ours, then checks the kind of
// what was opened.
Opened openRegular(const QString& path) {
    if (path.isEmpty()) return {-1, 0, RegularFile::Failure::Missing, QStringLiteral("no file given")};
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, because the stat below may overwrite errno before the message is made.
        const int error = errno;
        // A socket, or a device without its driver, cannot be opened at all;
        // the name then says what it is, which the open already refused.
        struct stat named {};
        // Uses stat, not lstat, so that a link is followed to the same target the open tried. The
        // answer only shapes the message: nothing is opened on the strength of it.
        if (error == ENXIO && ::stat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode))
            return {-1, 0, RegularFile::Failure::NotRegular,
                    QStringLiteral("%1 is %2, not a regular file").arg(path, kindOf(named.st_mode))};
        return {-1, 0,
                error == ENOENT || error == ENOTDIR ? RegularFile::Failure::Missing
                                                    : RegularFile::Failure::Unreadable,
                QStringLiteral("%1 cannot be opened: %2").arg(path, systemError(error))};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, 0, RegularFile::Failure::Unreadable,
                QStringLiteral("%1 cannot be examined: %2").arg(path, systemError(error))};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return {-1, 0, RegularFile::Failure::NotRegular,
                QStringLiteral("%1 is %2, not a regular file").arg(path, kindOf(status.st_mode))};
    }
    return {fd, static_cast<std::int64_t>(status.st_size), RegularFile::Failure::None, {}};
}

QString tooLargeReason(const QString& path, std::int64_t bytes, std::int64_t maxBytes) {
    return QStringLiteral("%1 holds %2 bytes, more than the %3 it may").arg(path).arg(bytes).arg(maxBytes);
}

} // namespace

RegularFile::Read RegularFile::read(const QString& path, std::int64_t maxBytes) {
    const Opened opened = openRegular(path);
    if (opened.failure != Failure::None) return {{}, opened.failure, opened.reason};
    // Takes over the descriptor, so each return below closes it.
    const Descriptor file(opened.fd);
    const auto tooLarge = [&](std::int64_t bytes) {
        return Read{{}, Failure::TooLarge, tooLargeReason(path, bytes, maxBytes)};
    };
    // Refused before the buffer is allocated, so a huge file costs no memory.
    if (opened.size > maxBytes) return tooLarge(opened.size);

    // Sized for what the file says it holds, plus the one byte that tells a
    // file grown past the limit apart; grown only for a file that lied.
    QByteArray bytes;
    // For a file of 100 bytes the buffer has 101: the first read can fill 100, and the next still
    // has room for one byte, so its 0 means the end of the file. With no spare byte the buffer
    // would be full and have to grow just to find that out.
    bytes.resize(static_cast<qsizetype>(opened.size + 1));
    std::int64_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) return tooLarge(filled);
            // Since `filled` is at most `maxBytes` here, the new size is always larger than the
            // old. With a limit of 10000 and a file that claims 0 bytes but keeps giving, the
            // buffer goes from 1 to 4098 to 10001, and once that is full the check above refuses
            // the file.
            bytes.resize(static_cast<qsizetype>(std::min<std::int64_t>(maxBytes + 1, filled * 2 + 4096)));
        }
        const ssize_t got =
            ::read(file.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            // A signal interrupted the call before any byte came; nothing is lost by asking again.
            if (errno == EINTR) continue;
            return {{},
                    Failure::Unreadable,
                    QStringLiteral("%1 cannot be read: %2").arg(path, systemError(errno))};
        }
        if (got == 0) break;
        filled += got;
    }
    if (filled > maxBytes) return tooLarge(filled);
    bytes.truncate(static_cast<qsizetype>(filled));
    return {std::move(bytes), Failure::None, {}};
}

RegularFile::OpenOutcome RegularFile::open(const QString& path, std::int64_t maxBytes) {
    const Opened opened = openRegular(path);
    if (opened.failure != Failure::None) return {std::nullopt, opened.failure, opened.reason};
    // No Descriptor guards the file here, so this path closes it by hand; on success the OpenFile
    // owns it.
    if (opened.size > maxBytes) {
        ::close(opened.fd);
        return {std::nullopt, Failure::TooLarge, tooLargeReason(path, opened.size, maxBytes)};
    }
    return {OpenFile(opened.fd, opened.size), Failure::None, {}};
}

// Leaves -1 behind, so that the moved-from object's destructor does not close a descriptor that
// now belongs to this one.
RegularFile::OpenFile::OpenFile(OpenFile&& other) noexcept
    : _fd(std::exchange(other._fd, -1))
    , _size(other._size) {}

RegularFile::OpenFile::~OpenFile() {
    if (_fd >= 0) ::close(_fd);
}

std::int64_t RegularFile::OpenFile::readAt(std::int64_t offset, void* into, std::int64_t length) const {
    std::int64_t filled = 0;
    // One pread may give fewer bytes than asked, so it is repeated from where the last one
    // stopped. It takes its own offset and leaves the descriptor's position alone, so pieces can
    // be read in any order.
    while (filled < length) {
        const ssize_t got =
            ::pread(_fd, static_cast<char*>(into) + filled, static_cast<size_t>(length - filled),
                    static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            // Bytes that earlier turns of the loop put into `into` are not reported: after -1 its
            // contents do not count.
            return -1;
        }
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

QString RegularFile::whyNotReadable(const QString& path) {
    const Opened opened = openRegular(path);
    if (opened.fd >= 0) ::close(opened.fd);
    return opened.reason;
}

QString RegularFile::whatElseIsAt(const QString& path) {
    struct stat named {};
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0) return {};
    return S_ISREG(named.st_mode) ? QString() : kindOf(named.st_mode);
}

} // namespace platform

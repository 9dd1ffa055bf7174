#include "app/lib/utils/UnreadableFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace app {
namespace {

// Renames `from` to `to` unless something is at `to`; errno says why not.
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    // A file system that cannot rename without replacing takes the check below.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    struct stat taken {};
    if (::lstat(to.constData(), &taken) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.constData(), to.constData()) == 0;
}

} // namespace

platform::Result<QString> UnreadableFile::setAside(const QString& path, const QDateTime& when) {
    const QString stamped = path + kMarker + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Enough for any number of files set aside within one second.
    constexpr int kMostTries = 100;
    for (int attempt = 1; attempt <= kMostTries; ++attempt) {
        const QString aside = attempt == 1 ? stamped : stamped + u'-' + QString::number(attempt);
        if (renameWithoutReplacing(QFile::encodeName(path), QFile::encodeName(aside))) return aside;
        if (errno != EEXIST)
            return platform::Result<QString>::failure(
                QStringLiteral("cannot rename %1 to %2: %3")
                    .arg(path, aside, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return platform::Result<QString>::failure(
        QStringLiteral("cannot rename %1: %2 names beside it are taken").arg(path).arg(kMostTries));
}

} // namespace app

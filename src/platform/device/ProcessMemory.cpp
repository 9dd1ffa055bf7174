#include "platform/device/ProcessMemory.h"

#include <QFile>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX) || defined(__unix__)
#include <unistd.h>
#endif

namespace platform {

std::int64_t ProcessMemory::residentBytes() {
#if defined(__linux__)
    // statm: total program size, then resident pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.read(256).split(' ');
    if (fields.size() < 2) return 0;
    bool ok = false;
    const qint64 pages = fields[1].toLongLong(&ok);
    return ok ? pages * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE)) : 0;
#else
    return 0;
#endif
}

std::int64_t ProcessMemory::heapInUseBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // Small blocks from the arenas plus the large ones that live in their own mappings.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

void ProcessMemory::releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform

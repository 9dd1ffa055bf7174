/*
 * Limits glibc's malloc to one arena through a single mallopt call.
 */
#include "platform/device/SharedHeap.h"

#include <QDebug>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void SharedHeap::useForEveryThread() {
#if defined(__GLIBC__)
    // mallopt returns 1 on success; a refusal is logged and the process carries on.
    if (mallopt(M_ARENA_MAX, 1) != 1) qWarning() << "[SharedHeap] the C library kept a heap per thread";
#endif
}

} // namespace platform

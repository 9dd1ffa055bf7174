#include "platform/device/LargeAllocations.h"

#include <QDebug>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void LargeAllocations::returnToSystemWhenFreed() {
#if defined(__GLIBC__)
    // Setting the threshold also stops glibc moving it, and the trimming
    // threshold with it.
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes)) != 1)
        qWarning() << "[LargeAllocations] the C library refused a threshold of" << kOwnMappingBytes
                   << "bytes";
#endif
}

} // namespace platform

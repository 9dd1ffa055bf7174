#pragma once

#include <QStringList>

class QMimeData;

namespace platform {

// What a drag from the system's file manager holds for the stage: the local
// paths among its URLs, in their order. Remote URLs and plain text give
// nothing, so such a drag is refused at the window's edge.
class HostDrops {
public:
    static QStringList localFiles(const QMimeData* data);
};

} // namespace platform

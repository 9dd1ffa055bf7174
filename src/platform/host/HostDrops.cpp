/*
 * Picks the local, non-empty paths out of a drag's URLs; null data or data without URLs gives an
 * empty list.
 */
#include "platform/host/HostDrops.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

QStringList HostDrops::localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.push_back(url.toLocalFile());
    return files;
}

} // namespace platform

/*
 * Chooses a store link by the kind of device and hands it to the device services. The Android link
 * is the starting value, so it stands wherever neither iOS nor PlayBook is detected. Absent device
 * services become a failed status, which ends in the same warning as a refused link.
 */
#include "app/controller/OpenDownloadCommand.h"

#include "app/lib/utils/Devices.h"
#include "platform/device/DeviceServices.h"

#include <QDebug>

namespace app {

void OpenDownloadCommand::execute() {
    execute(event().type());
}

void OpenDownloadCommand::execute(const QString& type) {
    Q_UNUSED(type);
    QUrl link = Devices::getAndroidMarketURL(Devices::androidPackageId);
    if (Devices::onIOS())
        link = Devices::getITunesMarketURL(Devices::iTunesAppId);
    else if (Devices::onPlayBook())
        link = Devices::getPlayBookMarketURL(Devices::playBookAppId);

    platform::DeviceServices* device = platform::DeviceServices::current();
    const platform::Status opened =
        device ? device->openLink(link) : platform::Status::failure(QStringLiteral("no device services"));
    if (!opened) qWarning().noquote() << opened.error();
}

} // namespace app

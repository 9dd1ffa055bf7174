#include "app/controller/OpenPhotoFile.h"

#include "app/events/LoadImageEvent.h"
#include "platform/device/DeviceServices.h"
#include "platform/events/EventDispatcher.h"

#include <QDebug>

namespace app {

void OpenPhotoFile::request(platform::EventDispatcher& bus, const QString& file) {
    platform::DeviceServices* device = platform::DeviceServices::current();
    if (!device) {
        qWarning().noquote() << "[OpenPhotoFile] No device services to open" << file;
        return;
    }
    qDebug().noquote() << "[OpenPhotoFile] Opening" << file;
    device->handOverPick(platform::MediaPromise::fromFile(file));
    LoadImageEvent load(LoadImageEvent::LIBRARY);
    bus.dispatchEvent(load);
    // Taken by the request's pick; withdrawn in case no load command took it.
    device->withdrawHandedOverPick();
}

} // namespace app

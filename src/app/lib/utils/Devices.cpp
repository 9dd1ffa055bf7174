/*
 * Works out the device name once from the device services and builds store links from app ids.
 * deviceName fills the optional held by detected() through nameFor, and later calls return the
 * stored name. The link builders use none of that state.
 */
#include "app/lib/utils/Devices.h"

#include "platform/device/DeviceServices.h"

#include <QDebug>

namespace app {
namespace {

// An id placed in a link: percent-encoded, so it cannot change the link's shape.
QString encodedId(const QString& id) {
    // "a&b" becomes "a%26b", while "com.huvela.lite" passes unchanged.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

std::optional<QString>& Devices::detected() {
    static std::optional<QString> name;
    return name;
}

// Matching ignores case. A system text holding both "iPhone" and "iPad" gives IPAD.
QString Devices::nameFor(const QString& systemText, const QString& maker, const QString& fallback) {
    const QString system = systemText.toLower();
    if (system.contains(u"playbook")) return PLAYBOOK;
    if (system.contains(u"iphone")) return system.contains(u"ipad") ? IPAD : IPHONE;
    if (maker.toLower().contains(u"android") || system.contains(u"android")) return ANDROID;
    return fallback;
}

QString Devices::deviceName() {
    std::optional<QString>& name = detected();
    if (!name) {
        const platform::DeviceServices* device = platform::DeviceServices::current();
        if (!device) qWarning() << "[Devices] No device services to ask; taking the default device";
        // Without device services both texts are empty, so defaultDevice is taken and remembered,
        // even if services appear later, until forgetDetectedName() is called.
        name = nameFor(device ? device->systemText() : QString(), device ? device->maker() : QString(),
                       defaultDevice);
    }
    return *name;
}

QUrl Devices::getAndroidMarketURL(const QString& packageId) {
    return QUrl(QStringLiteral("market://details?id=") + encodedId(packageId));
}

QUrl Devices::getITunesMarketURL(const QString& appId) {
    return QUrl(QStringLiteral("itms-apps://itunes.apple.com/app/id") + encodedId(appId));
}

QUrl Devices::getPlayBookMarketURL(const QString& appId) {
    return QUrl(QStringLiteral("https://appworld.blackberry.com/webstore/content/") + encodedId(appId));
}

} // namespace app

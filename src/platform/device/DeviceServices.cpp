/*
 * Keeps one process-wide pointer to the installed services and holds the logic that every
 * implementation shares. An object becomes current through makeCurrent() and stays so until
 * another takes its place or it is destroyed. The capabilities text is put together from the
 * virtual getters, so each implementation supplies the values while the keys and their order stay
 * the same.
 */
#include "platform/device/DeviceServices.h"

#include <QStringList>
#include <QSysInfo>
#include <QUrlQuery>

namespace platform {
namespace {

DeviceServices*& currentSlot() {
    static DeviceServices* installed = nullptr;
    return installed;
}

} // namespace

DeviceServices::~DeviceServices() {
    // Services that were already replaced leave the slot alone, so destroying them late does not
    // uninstall their successor.
    if (currentSlot() == this) currentSlot() = nullptr;
}

DeviceServices* DeviceServices::current() {
    return currentSlot();
}

void DeviceServices::makeCurrent() {
    currentSlot() = this;
}

// The order of the items is part of the text: reordering them changes any identifier built from
// it.
QString DeviceServices::capabilitiesText() const {
    const QSize screen = screenResolution();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("os"), systemText());
    query.addQueryItem(QStringLiteral("manufacturer"), maker());
    query.addQueryItem(QStringLiteral("screenResolutionX"), QString::number(screen.width()));
    query.addQueryItem(QStringLiteral("screenResolutionY"), QString::number(screen.height()));
    query.addQueryItem(QStringLiteral("screenDPI"), QString::number(screenDpi()));
    query.addQueryItem(QStringLiteral("touchscreenType"), touchscreenTypeName(touchscreenType()));
    query.addQueryItem(QStringLiteral("cpuArchitecture"), QSysInfo::currentCpuArchitecture());
    query.addQueryItem(QStringLiteral("runtime"), QStringLiteral("Qt " QT_VERSION_STR));
    return query.toString(QUrl::FullyEncoded);
}

bool DeviceServices::isOpenableLink(const QUrl& link) {
    if (!link.isValid()) return false;
    const QString scheme = link.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") return !link.host().isEmpty();
    static const QStringList storeSchemes{QStringLiteral("market"), QStringLiteral("itms"),
                                          QStringLiteral("itms-apps")};
    return storeSchemes.contains(scheme);
}

QString touchscreenTypeName(TouchscreenType type) {
    switch (type) {
    case TouchscreenType::Finger:
        return QStringLiteral("finger");
    case TouchscreenType::Stylus:
        return QStringLiteral("stylus");
    // Leaves the switch for the shared return, which also answers for a value outside the
    // enumeration.
    case TouchscreenType::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace platform

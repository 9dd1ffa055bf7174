#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// Which kind of device the app runs on, and links to an app's page in each
// platform's store. Everything is class-wide.
//
// The name comes from the device services' system text and maker, on the
// first query, and is then remembered: a later change of defaultDevice has no
// effect once a name has been detected.
class Devices {
public:
    Devices() = delete;

    static inline const QString ANDROID = QStringLiteral("Android");
    static inline const QString PLAYBOOK = QStringLiteral("PlayBook");
    static inline const QString IPAD = QStringLiteral("iPad");
    static inline const QString IPHONE = QStringLiteral("iPhone");

    // The name given when the system names none of the mobile systems; a
    // desktop computer is therefore a "PlayBook".
    static inline QString defaultDevice = PLAYBOOK;

    // The app's own store ids. The package id is ours to choose; the numeric
    // app id and the content id are assigned by the stores when the app is
    // published there, and stand at 0 until then.
    static inline QString androidPackageId = QStringLiteral("com.huvela.lite");
    static inline QString iTunesAppId = QStringLiteral("0");
    static inline QString playBookAppId = QStringLiteral("0");

    static QString deviceName();
    static bool onPlayBook() { return deviceName() == PLAYBOOK; }
    static bool onAndroid() { return deviceName() == ANDROID; }
    static bool onIOS() { return deviceName() == IPHONE || deviceName() == IPAD; }

    // The device name for a system text and maker: the first test that
    // matches wins ("playbook", then "iphone" with or without "ipad", then
    // "android" in the maker or the system text), else `fallback`.
    static QString nameFor(const QString& systemText, const QString& maker, const QString& fallback);

    // Forgets the detected name, so that the next query detects again (for a
    // run that changes the device services, as tests do).
    static void forgetDetectedName() { detected().reset(); }

    // Links that open the app's page in the Android store (Google Play, by
    // package id), the iOS App Store (by numeric id) and the tablet's store
    // (BlackBerry World, by content id).
    static QUrl getAndroidMarketURL(const QString& packageId);
    static QUrl getITunesMarketURL(const QString& appId);
    static QUrl getPlayBookMarketURL(const QString& appId);

private:
    static std::optional<QString>& detected();
};

} // namespace app

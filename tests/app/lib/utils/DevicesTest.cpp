/*
 * Checks how a device name is worked out from the system text and the maker, and how that name
 * chooses the store link that OpenDownloadCommand opens. Devices keeps the detected name and the
 * default in static members, so the fixture installs fake device services and forgets the name
 * around each of its tests. A test that changes the fake's answers must also forget the name,
 * since otherwise the remembered one is returned.
 */
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include "app/controller/OpenDownloadCommand.h"
#include "app/events/OpenDownloadEvent.h"
#include "app/lib/utils/Devices.h"
#include "platform/device/FakeDeviceServices.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// Fake device services installed for one test, with the detected name forgotten
// before and after.
class DevicesTest : public testing::Test {
protected:
    DevicesTest() {
        device.makeCurrent();
        Devices::forgetDetectedName();
    }
    ~DevicesTest() override {
        Devices::forgetDetectedName();
        // Some tests below change the default, and it is static, so it has to be put back for the
        // ones that follow.
        Devices::defaultDevice = Devices::PLAYBOOK;
    }
    void runningOn(const QString& systemText, const QString& maker = QStringLiteral("Test Maker")) {
        device.answers.systemText = systemText;
        device.answers.maker = maker;
        Devices::forgetDetectedName();
    }

    platform::FakeDeviceServices device;
};

} // namespace

TEST(DevicesNames, FromSystemTextAndMakerFirstMatchWins) {
    struct Case {
        const char* system;
        const char* maker;
        QString expected;
    };
    // Order matters because the texts overlap: "iPhone OS 5.1 iPad2,1" holds both names and must
    // give iPad, so ipad is tested before iphone. Case is ignored, and a text with no match, the
    // empty one included, returns the third argument.
    const Case cases[] = {
        {"iPhone OS 5.1 iPad2,1", "Apple", Devices::IPAD},
        {"IPHONE OS 6.0 IPAD3,4", "Apple", Devices::IPAD},
        {"iPhone OS 6.0 iPhone4,1", "Apple", Devices::IPHONE},
        {"iPhone OS 6.0 iPod4,1", "Apple", Devices::IPHONE},
        {"PlayBook OS 2.1", "Research In Motion", Devices::PLAYBOOK},
        {"android playbook", "", Devices::PLAYBOOK}, // the PlayBook test comes first
        {"playbook iphone ipad", "", Devices::PLAYBOOK},
        {"Linux 3.0.8-g4ba8d27", "Android Samsung", Devices::ANDROID}, // the maker tells
        {"Android 4.0.4", "HTC", Devices::ANDROID},
        {"iPhone OS 6.0", "Android", Devices::IPHONE}, // iphone before android
        {"Windows 10", "Dell Inc.", QStringLiteral("fallback")},
        {"Linux 6.1.0", "Test Maker", QStringLiteral("fallback")},
        {"", "", QStringLiteral("fallback")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Devices::nameFor(c.system, c.maker, QStringLiteral("fallback")), c.expected)
            << c.system << " / " << c.maker;
}

TEST_F(DevicesTest, ADesktopIsAPlayBook) {
    runningOn(QStringLiteral("Linux 6.1.0"), QStringLiteral("LENOVO"));
    EXPECT_EQ(Devices::deviceName(), "PlayBook");
    EXPECT_TRUE(Devices::onPlayBook());
    EXPECT_FALSE(Devices::onAndroid());
    EXPECT_FALSE(Devices::onIOS());
}

TEST_F(DevicesTest, TheNameIsDetectedOnceAndRemembered) {
    runningOn(QStringLiteral("iPhone OS 6.0 iPhone4,1"));
    EXPECT_EQ(Devices::deviceName(), "iPhone");
    EXPECT_TRUE(Devices::onIOS());

    device.answers.systemText = QStringLiteral("Android 4.0");
    // Both inputs change without the name being forgotten, so a fresh detection would give a
    // different result.
    Devices::defaultDevice = QStringLiteral("Other");
    EXPECT_EQ(Devices::deviceName(), "iPhone") << "neither the platform nor the default is asked again";

    Devices::forgetDetectedName();
    EXPECT_EQ(Devices::deviceName(), "Android");
    EXPECT_TRUE(Devices::onAndroid());
}

TEST_F(DevicesTest, TheDefaultDeviceCountsUntilANameIsDetected) {
    runningOn(QStringLiteral("Windows 10"));
    // Set before the first deviceName() call after runningOn(), while no name is remembered yet.
    Devices::defaultDevice = Devices::ANDROID;
    EXPECT_EQ(Devices::deviceName(), "Android");
}

TEST(DevicesLinks, StoreLinksInTheFormsTheStoresOpen) {
    EXPECT_EQ(Devices::getAndroidMarketURL("com.huvela.lite").toString(),
              "market://details?id=com.huvela.lite");
    EXPECT_EQ(Devices::getITunesMarketURL("123456789").toString(),
              "itms-apps://itunes.apple.com/app/id123456789");
    EXPECT_EQ(Devices::getPlayBookMarketURL("98765").toString(),
              "https://appworld.blackberry.com/webstore/content/98765");
}

TEST(DevicesLinks, AnIdCannotChangeTheLinksShape) {
    const QUrl android = Devices::getAndroidMarketURL("a&id=evil#frag");
    EXPECT_EQ(android.scheme(), "market");
    EXPECT_EQ(android.host(), "details");
    EXPECT_TRUE(android.fragment().isEmpty());
    // The id is escaped as one value: & = # become %26 %3D %23. The encoded form is compared
    // because the default toString() may show some of these decoded.
    EXPECT_EQ(android.toString(QUrl::FullyEncoded), "market://details?id=a%26id%3Devil%23frag");

    // An escaped slash keeps the id a single path segment, so ../ cannot climb out of
    // /webstore/content, and %3F keeps the question mark from starting a query.
    const QUrl tablet = Devices::getPlayBookMarketURL("../../evil?x=1");
    EXPECT_EQ(tablet.host(), "appworld.blackberry.com");
    EXPECT_EQ(tablet.path(QUrl::FullyEncoded), "/webstore/content/..%2F..%2Fevil%3Fx%3D1");
    EXPECT_TRUE(tablet.query().isEmpty());
}

TEST_F(DevicesTest, OpenDownloadOpensTheStoreOfTheDevice) {
    struct Case {
        const char* system;
        // Built by the same link functions, so this test checks which store is chosen, not how the
        // link looks.
        QUrl expected;
    };
    const Case cases[] = {
        {"Android 4.0", Devices::getAndroidMarketURL(Devices::androidPackageId)},
        {"iPhone OS 6.0 iPhone4,1", Devices::getITunesMarketURL(Devices::iTunesAppId)},
        {"iPhone OS 6.0 iPad3,4", Devices::getITunesMarketURL(Devices::iTunesAppId)},
        {"PlayBook OS 2.1", Devices::getPlayBookMarketURL(Devices::playBookAppId)},
        {"Linux 6.1.0", Devices::getPlayBookMarketURL(Devices::playBookAppId)},
    };
    for (const Case& c : cases) {
        runningOn(c.system);
        // The fake's record of opened links grows over the whole loop, so each case counts from
        // where it began.
        const std::size_t before = device.calls().openedLinks.size();
        OpenDownloadCommand().execute(OpenDownloadEvent::REVIEW);
        ASSERT_EQ(device.calls().openedLinks.size(), before + 1) << c.system;
        EXPECT_EQ(device.calls().openedLinks.back(), c.expected) << c.system;
    }
}

TEST_F(DevicesTest, ARefusedLinkIsLoggedAndNothingElseHappens) {
    runningOn(QStringLiteral("Android 4.0"));
    device.answers.openLinkAnswer = platform::Status::failure(QStringLiteral("no handler for market links"));
    support::LogCapture log;
    OpenDownloadCommand().execute(OpenDownloadEvent::REVIEW);
    // contains() on the list matches whole lines, so the reason must be logged as a line by
    // itself.
    EXPECT_TRUE(log.lines().contains("no handler for market links")) << log.lines().join(" | ").toStdString();
}

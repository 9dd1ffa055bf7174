/*
 * Covers what the device services share whichever implementation is installed: the current
 * instance, the rule for links that may be opened, and the text describing the device. The fake
 * stands in as the concrete class, with its answers set by the test. The current instance is
 * process-wide state, so the first test needs it to be null at the start and leaves it null.
 */
#include "platform/device/FakeDeviceServices.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace platform;

TEST(DeviceServices, OneInstallationAtATimeUndoneByDestruction) {
    EXPECT_EQ(DeviceServices::current(), nullptr);
    {
        FakeDeviceServices first;
        // Declared last, so it is destroyed first, while it is still the current instance.
        FakeDeviceServices second;
        first.makeCurrent();
        EXPECT_EQ(DeviceServices::current(), &first);
        second.makeCurrent();
        EXPECT_EQ(DeviceServices::current(), &second);
    }
    EXPECT_EQ(DeviceServices::current(), nullptr);
}

TEST(DeviceServices, OpensOnlyWebAndStoreLinks) {
    struct Case {
        const char* link;
        bool openable;
    };
    for (const Case& c : {Case{"https://example.com/app", true}, Case{"HTTP://example.com", true},
                          Case{"market://details?id=com.example.app", true},
                          Case{"itms-apps://itunes.apple.com/app/id1", true},
                          Case{"itms://itunes.apple.com", true}, Case{"https://", false},
                          Case{"file:///home/user/.ssh/id_rsa", false}, Case{"javascript:void(0)", false},
                          Case{"x-exec:/bin/sh", false}, Case{"", false}, Case{"relative/path", false}})
        EXPECT_EQ(DeviceServices::isOpenableLink(QUrl(QString::fromLatin1(c.link))), c.openable) << c.link;
}

TEST(DeviceServices, CapabilitiesTextCarriesTheDevicesProperties) {
    FakeDeviceServices fake;
    // The ampersand must be percent-encoded in the text, or the query would split there and the
    // value would end after 6.1.
    fake.answers.systemText = QStringLiteral("iPhone OS 6.1 & more");
    fake.answers.maker = QStringLiteral("Apple");
    fake.answers.screenResolution = QSize(960, 640);
    fake.answers.screenDpi = 326;
    fake.answers.touchscreenType = TouchscreenType::Finger;
    const QUrlQuery query(fake.capabilitiesText());
    // Full decoding is needed because the default form can leave a reserved character such as the
    // ampersand encoded.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("os"), QUrl::FullyDecoded),
              QStringLiteral("iPhone OS 6.1 & more"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("manufacturer")), QStringLiteral("Apple"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("screenResolutionX")), QStringLiteral("960"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("screenResolutionY")), QStringLiteral("640"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("screenDPI")), QStringLiteral("326"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("touchscreenType")), QStringLiteral("finger"));
    EXPECT_FALSE(fake.capabilitiesText().contains(u' '));
}

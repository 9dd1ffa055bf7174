#include "app/lib/utils/GUID.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using app::GUID;

TEST(GUID, HasFiveUpperCaseHexGroups) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString id = GUID::create();
    EXPECT_EQ(id.size(), 36);
    EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
}

TEST(GUID, ManyInOneMillisecondAreAllDifferent) {
    // One millisecond and one random number for all of them: only the
    // counter tells them apart.
    GUID::setTimeSource([] { return qint64{1700000000000}; });
    GUID::setRandomSource([] { return 0.25; });
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(GUID::create());
    GUID::setTimeSource({});
    GUID::setRandomSource({});
    EXPECT_EQ(seen.size(), 1000);
}

/*
 * Checks that KeyValueFile keeps named values across runs and copes with a file it cannot parse. A
 * run is played by one object: constructing it reads the file, setValue() writes it, and a second
 * object on the same path shows what really reached the disk.
 */
#include "app/lib/utils/KeyValueFile.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::KeyValueFile;

TEST(KeyValueFile, AValueSetInOneRunIsReadInTheNext) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("desktop-settings.txt"));
    // Unescaped, the newline would end the entry early, and the backslash and "=" could be
    // mistaken for the format's own signs.
    const QString tricky = QStringLiteral("/home/ana/Pictures/new\nline \\ and = sign");
    {
        KeyValueFile first(path);
        EXPECT_TRUE(first.value(QStringLiteral("exportFolder")).isEmpty());
        EXPECT_TRUE(first.setValue(QStringLiteral("exportFolder"), tricky).ok());
        EXPECT_TRUE(first.setValue(QStringLiteral("openFolder"), QStringLiteral("/media")).ok());
    }
    const KeyValueFile next(path);
    EXPECT_EQ(next.value(QStringLiteral("exportFolder")), tricky);
    EXPECT_EQ(next.value(QStringLiteral("openFolder")), QStringLiteral("/media"));
}

TEST(KeyValueFile, AFileThatCannotBeReadIsIgnoredWithALogLineAndReplacedAtTheNextChange) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.txt"));
    const struct {
        const char* why;
        QByteArray bytes;
    } cases[] = {
        {"no name", QByteArray("=value\n")},
        {"an escape never written", QByteArray("exportFolder=a\\tb\n")},
        {"a name with a space", QByteArray("export folder=/tmp\n")},
    };
    // Each round overwrites the same path, so the good file left by the round before does not help
    // the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        // The capture must start before the constructor, since reading and its log line happen
        // there.
        support::LogCapture log;
        KeyValueFile settings(path);
        EXPECT_TRUE(settings.value(QStringLiteral("exportFolder")).isEmpty());
        EXPECT_TRUE(!log.linesContaining(QStringLiteral("[KeyValueFile] Ignored")).isEmpty());
        EXPECT_TRUE(settings.setValue(QStringLiteral("exportFolder"), QStringLiteral("/tmp")).ok());
        // A new object reads the file again, so this value comes from disk and not from memory.
        EXPECT_EQ(KeyValueFile(path).value(QStringLiteral("exportFolder")), QStringLiteral("/tmp"));
    }
    // A folder where the file should be is not read, nor replaced.
    const QString folderPath = folder.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    support::LogCapture log;
    KeyValueFile settings(folderPath);
    EXPECT_TRUE(!log.linesContaining(QStringLiteral("[KeyValueFile] Ignored")).isEmpty());
    // The change must report failure, as nothing could be stored at this path.
    EXPECT_FALSE(settings.setValue(QStringLiteral("exportFolder"), QStringLiteral("/tmp")).ok());
    EXPECT_TRUE(QFileInfo(folderPath).isDir());
}

} // namespace

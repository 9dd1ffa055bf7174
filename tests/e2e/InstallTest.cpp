#include "support/SettingsFileSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The keys of a desktop entry's "[Desktop Entry]" group, as the freedesktop format
// defines them (not an INI file: ';' separates list items there).
QHash<QString, QString> desktopEntry(const QString& path) {
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inGroup && equals > 0) keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The program as a user installs it: `cmake --install` of this build into a
// fresh prefix, then the installed executable started headless from an
// unrelated working folder, with a home of its own.
class InstallTest : public testing::Test {
protected:
    static constexpr int kWaitMs = 60'000;

    void SetUp() override {
        ASSERT_TRUE(prefix.isValid() && home.isValid() && elsewhere.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(HUVELA_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(HUVELA_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix.path()});
        ASSERT_TRUE(install.waitForFinished(kWaitMs));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    QString installed(const QString& relative) const { return QDir(prefix.path()).filePath(relative); }

    // Starts the installed program and collects its log until a line holds
    // `awaited` (or the program ends, or a minute passes); then ends it.
    QString runUntil(const QStringList& arguments, const QString& awaited) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           QDir(home.path()).filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QDir(home.path()).filePath(QStringLiteral("config")));
        // A sanitizer build of the program checks for leaks as it ends: with
        // the project's suppressions, so that only a leak of ours fails it.
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("use_tls=0:suppressions=" HUVELA_SOURCE_DIR "/tests/lsan.supp"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(elsewhere.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(installed(QStringLiteral("bin/huvela")), arguments);
        EXPECT_TRUE(program.waitForStarted(kWaitMs)) << program.errorString().toStdString();
        QString log;
        const QDeadlineTimer deadline(kWaitMs);
        while (!log.contains(awaited) && program.state() == QProcess::Running && !deadline.hasExpired()) {
            program.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            log += QString::fromLocal8Bit(program.readAll());
        }
        program.terminate();
        if (!program.waitForFinished(kWaitMs)) {
            program.kill();
            program.waitForFinished(kWaitMs);
        }
        return log + QString::fromLocal8Bit(program.readAll());
    }

    QTemporaryDir prefix;
    QTemporaryDir home;
    QTemporaryDir elsewhere;
};

TEST_F(InstallTest, TheExecutableItsFilesTheDesktopEntryAndTheIconGoWhereTheDesktopLooks) {
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/huvela"))).isExecutable());
    for (const char* file : {"SampleImage.jpg", "screens/Desert.jpg", "screens/Umbrellas.png",
                             "ui/WelcomeTextAssets.svg", "brushes/RoundBrushAssets.svg",
                             "fonts/LiberationSans-Regular.ttf", "fonts/LICENSE", "textures/noise.gif"})
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral("share/huvela/") + QLatin1String(file))).isFile())
            << file;

    const QString entryFile = installed(QStringLiteral("share/applications/com.huvela.Huvela.desktop"));
    ASSERT_TRUE(QFileInfo(entryFile).isFile());
    const QHash<QString, QString> entry = desktopEntry(entryFile);
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Huvela"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("huvela %f"));
    const QStringList types = entry.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    for (const char* type : {"image/jpeg", "image/png", "image/gif", "image/bmp"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;

    // The entry names its icon by the icon file's name, without the extension.
    const QString icon = entry.value(QStringLiteral("Icon"));
    const QString iconFile = installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + icon + ".svg");
    ASSERT_TRUE(QFileInfo(iconFile).isFile()) << iconFile.toStdString();
    QSvgRenderer renderer(iconFile);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize().width(), renderer.defaultSize().height()) << "a square icon";
}

TEST_F(InstallTest, TheInstalledProgramFindsItsFilesFromAnyFolderAndOpensThePhotoItIsGiven) {
    // First run: the help, drawn from the installed artwork and fonts.
    const QString first = runUntil({}, QStringLiteral("[SAVE] 1"));
    ASSERT_TRUE(first.contains(QStringLiteral("[StartupCommand] Start number 1"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("[Assets]"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("No bundled font"))) << first.toStdString();
    const QString settings = QDir(home.path()).filePath(QStringLiteral("data/Huvela/data.dat"));
    EXPECT_TRUE(QFileInfo(settings).isFile()) << "the settings live in the user's data folder";

    // A later run (the first one was ended before it had to write its count),
    // given the installed sample photo by a path relative to where it was
    // started: the photo loads at once.
    support::writeFileBytes(settings, support::settingsFileWith(1, 0));
    const QString sample =
        QDir(elsewhere.path()).relativeFilePath(installed(QStringLiteral("share/huvela/SampleImage.jpg")));
    const QString later = runUntil({sample, QStringLiteral("--unknown")}, QStringLiteral("Image Resized @ "));
    EXPECT_TRUE(later.contains(QStringLiteral("[LoadImageCommand] Image Resized @ 600x400")))
        << later.toStdString();
    EXPECT_TRUE(later.contains(QStringLiteral("[StartupCommand] Start number 2"))) << later.toStdString();
    EXPECT_TRUE(later.contains(QStringLiteral("Usage: huvela [PHOTO]"))) << later.toStdString();
    EXPECT_FALSE(later.contains(QStringLiteral("[Assets]"))) << later.toStdString();
}

} // namespace

/*
 * Checks where assets are looked for: a folder named assets beside the executable comes first,
 * then the data folder under the install prefix. The lookup tests build a small directory tree in
 * a temporary folder and pass findFrom the directory that plays the executable's. The last test
 * covers the override that set puts in place of this search.
 */
#include "platform/core/AssetFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::AssetFolder;

class AssetFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // Creates the folder with its parents and returns its clean path, so that tests can compare
    // paths as strings.
    QString made(const QString& relative) {
        const QString folder = QDir(root.path()).filePath(relative);
        EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
        return QDir::cleanPath(folder);
    }

    QTemporaryDir root;
};

TEST_F(AssetFolderTest, InABuildTreeTheAssetsBesideTheExecutableAreUsed) {
    const QString bin = made(QStringLiteral("build"));
    const QString assets = made(QStringLiteral("build/assets"));
    EXPECT_EQ(AssetFolder::findFrom(bin), assets);
}

TEST_F(AssetFolderTest, AnInstalledExecutableFindsTheDataFolderOfItsPrefix) {
    const QString bin = made(QStringLiteral("prefix/bin"));
    const QString data = made(QStringLiteral("prefix/share/huvela"));
    EXPECT_EQ(AssetFolder::installedRelativePath(), QStringLiteral("../share/huvela"));
    // Going up from bin may leave a ".." in the result; cleanPath folds prefix/bin/../share/huvela
    // into prefix/share/huvela.
    EXPECT_EQ(QDir::cleanPath(AssetFolder::findFrom(bin)), data);
}

TEST_F(AssetFolderTest, AssetsBesideTheExecutableWinOverAnInstalledDataFolder) {
    const QString bin = made(QStringLiteral("prefix/bin"));
    made(QStringLiteral("prefix/share/huvela"));
    const QString assets = made(QStringLiteral("prefix/bin/assets"));
    EXPECT_EQ(AssetFolder::findFrom(bin), assets);
}

TEST_F(AssetFolderTest, WithNeitherFolderTheBuildTreesNameIsGiven) {
    const QString bin = made(QStringLiteral("lonely/bin"));
    // The returned folder does not exist here, so a result from findFrom is no proof that assets
    // are present.
    EXPECT_EQ(AssetFolder::findFrom(bin), QDir(bin).filePath(QStringLiteral("assets")));
}

TEST_F(AssetFolderTest, AFileNamedAssetsIsNotAFolder) {
    const QString bin = made(QStringLiteral("prefix/bin"));
    const QString data = made(QStringLiteral("prefix/share/huvela"));
    QFile stray(QDir(bin).filePath(QStringLiteral("assets")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    EXPECT_EQ(QDir::cleanPath(AssetFolder::findFrom(bin)), data);
}

TEST_F(AssetFolderTest, ASetFolderHoldsUntilItIsClearedAndFilesLieUnderIt) {
    // The chosen folder is static state that outlives the test, so the earlier path is set again
    // at the end.
    const QString before = AssetFolder::path();
    const QString chosen = made(QStringLiteral("chosen"));
    AssetFolder::set(chosen);
    EXPECT_EQ(AssetFolder::path(), chosen);
    EXPECT_EQ(AssetFolder::file(QStringLiteral("ui/X.svg")), chosen + QStringLiteral("/ui/X.svg"));
    AssetFolder::set({});
    EXPECT_EQ(AssetFolder::path(), AssetFolder::findFrom(QCoreApplication::applicationDirPath()));
    AssetFolder::set(before);
}

} // namespace

#pragma once

// The repository's test fixtures, by their path under tests/fixtures.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace fixturefiles {

inline QString fixture(const QString& path) {
    return QStringLiteral(HUVELA_FIXTURES_DIR "/") + path;
}

// The whole file; a failure of the test when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace fixturefiles

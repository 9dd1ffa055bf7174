#pragma once

#include "app/data/SaveData.h"
#include "app/data/SessionData.h"
#include "platform/amf/AmfClassRegistry.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>

// Settings files for tests: made, written, read back as the app reads them.
namespace support {

// The record classes a settings file holds, registered as the app registers them.
inline const platform::AmfClassRegistry& settingsClasses() {
    static const platform::AmfClassRegistry registry = [] {
        platform::AmfClassRegistry made;
        app::SaveData::registerClassAliases(made);
        return made;
    }();
    return registry;
}

// A whole settings file holding `data`, as a save writes it.
inline QByteArray settingsFileOf(const app::SaveData& data) {
    auto contents = data.toFileContents(settingsClasses());
    EXPECT_TRUE(contents.ok()) << contents.error().toStdString();
    return contents.ok() ? *contents : QByteArray();
}

// A settings file with these counters and one session with nothing in it.
inline QByteArray settingsFileWith(std::int32_t welcomeCount, std::int32_t reviewPrompt) {
    app::SaveData data;
    data.welcomeCount = welcomeCount;
    data.reviewPrompt = reviewPrompt;
    data.sessionList = {app::SessionData{}};
    return settingsFileOf(data);
}

// `content` (an AMF 3 encoding, or anything else) as one zlib stream, for
// files that no save would write.
inline QByteArray zlibStream(QByteArrayView content) {
    uLongf length = compressBound(static_cast<uLong>(content.size()));
    QByteArray stream(static_cast<qsizetype>(length), Qt::Uninitialized);
    const int status = compress2(reinterpret_cast<Bytef*>(stream.data()), &length,
                                 reinterpret_cast<const Bytef*>(content.data()),
                                 static_cast<uLong>(content.size()), Z_BEST_COMPRESSION);
    EXPECT_EQ(status, Z_OK);
    stream.truncate(static_cast<qsizetype>(length));
    return stream;
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's contents with `bytes`.
inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The settings file at `path` read as a load reads it.
inline platform::Result<app::SaveData> readSettingsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return platform::Result<app::SaveData>::failure(path + QStringLiteral(": ") + file.errorString());
    return app::SaveData::fromFileContents(file.readAll(), settingsClasses());
}

} // namespace support

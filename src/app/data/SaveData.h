#pragma once

#include "app/data/SessionData.h"
#include "platform/amf/AmfClassRegistry.h"
#include "platform/amf/AmfObject.h"
#include "platform/amf/AmfValue.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

namespace app {

// The settings file's top record: the two counters of the model and the
// session of the moment of the last save.
//
// The file is one zlib stream (RFC 1950) of this record encoded as one AMF 3
// value.
class SaveData {
public:
    // The class name under which the record is stored.
    static inline const QString CLASS_NAME = QStringLiteral("saveData");

    // How large the AMF 3 content of a settings file may be. A real file holds
    // the counters and one mask of half the displayed picture: 0.3 MB on a
    // 1024 × 768 window, 8 MB on a 3840 × 2160 screen, 33 MB on a 7680 × 4320
    // one. Anything larger is refused before it is inflated further.
    static constexpr qsizetype kMaxContentSize = qsizetype{64} << 20;
    // The largest file whose content can be at most kMaxContentSize.
    static qsizetype maxFileSize();

    // Registers the classes of the file's records, and of the file reference
    // inside a session, under their stored class names.
    static void registerClassAliases(platform::AmfClassRegistry& classes);

    platform::AmfValue toAmf() const;
    // Fails only when the record itself or one of the counters is unsound; a
    // number stored as a double loses its fraction. A session that cannot be
    // read is left out, with a "[Settings]" log line.
    [[nodiscard]] static platform::Result<SaveData> fromAmf(const platform::AmfValue& value);

    // The whole settings file.
    [[nodiscard]] platform::Result<QByteArray>
    toFileContents(const platform::AmfClassRegistry& classes) const;
    // Reads a whole settings file, which may be truncated, corrupt or hostile.
    [[nodiscard]] static platform::Result<SaveData>
    fromFileContents(QByteArrayView contents, const platform::AmfClassRegistry& classes);

    std::int32_t reviewPrompt = 0;
    std::int32_t welcomeCount = 0;
    QList<SessionData> sessionList;

private:
    static QList<SessionData> readableSessions(const platform::AmfObject& record);
};

} // namespace app

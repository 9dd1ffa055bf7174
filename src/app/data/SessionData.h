#pragma once

#include "app/lib/data/RawBitmapData.h"
#include "platform/amf/AmfValue.h"
#include "platform/core/Result.h"

#include <QString>

#include <optional>

namespace app {

// A snapshot of one edit, as the settings file keeps it.
class SessionData {
public:
    // The class names under which the record, and the file reference inside
    // it, are stored.
    static inline const QString CLASS_NAME = QStringLiteral("sessionData");
    static inline const QString FILE_CLASS_NAME = QStringLiteral("platform.File");

    platform::AmfValue toAmf() const;
    [[nodiscard]] static platform::Result<SessionData> fromAmf(const platform::AmfValue& value);

    // The photo's file (its absolute path), or null for none.
    QString imageFile;
    // The pixels of the canvas's softened mask, if there is one.
    std::optional<RawBitmapData> rawMask;
    double blur = 0;
    double color = 0;
    double contrast = 0;
    // The background filter's name, or null for none.
    QString filter;
    double hardness = 0;
    double tint = 0;
};

} // namespace app

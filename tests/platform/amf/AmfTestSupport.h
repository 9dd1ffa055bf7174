/*
 * Short builders for the AMF tests: raw bytes from numbers and text, objects from member lists,
 * registries from aliases, and a readable form of bytes for comparisons.
 */
#pragma once

#include "platform/amf/AmfClassRegistry.h"
#include "platform/amf/AmfObject.h"
#include "platform/amf/AmfValue.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <ostream>
#include <string>

namespace amftest {

// Bytes written out by hand, one number per byte; a string adds its text.
struct Bytes {
    QByteArray data;
    Bytes(std::initializer_list<int> values) {
        for (int value : values)
            data.append(static_cast<char>(value));
    }
    // Deliberately implicit, so that join can take numbers and text side by side, as in {{0x06,
    // 0x07}, "abc"}. The text ends at its first zero byte; write such bytes as numbers.
    Bytes(const char* text)
        : data(text) {}
};

inline QByteArray join(std::initializer_list<Bytes> parts) {
    QByteArray out;
    for (const Bytes& part : parts)
        out.append(part.data);
    return out;
}

// Puts a space between bytes, so a failed comparison shows which byte differs.
inline std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

inline platform::AmfValue object(const QString& className,
                                 std::initializer_list<std::pair<QString, platform::AmfValue>> members) {
    platform::AmfObject result(className);
    for (const auto& [name, value] : members)
        result.set(name, value);
    return platform::AmfValue::object(std::move(result));
}

inline platform::AmfClassRegistry registry(std::initializer_list<QString> aliases) {
    platform::AmfClassRegistry classes;
    for (const QString& alias : aliases)
        classes.registerClassAlias(alias);
    return classes;
}

} // namespace amftest

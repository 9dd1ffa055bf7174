/*
 * Turns a value tree into AMF 3 bytes by recursive descent. writeValue emits a marker and hands
 * over to the writer for that construct, and array and object writers call writeValue again for
 * their contents. Three tables, filled in the order in which things are first written, turn
 * repeats into index references, so that order must match the one in which a reader fills its own
 * tables. The first failure is recorded and false is passed up to encode, which then returns the
 * error instead of the partial output.
 */
#include "platform/amf/AmfEncoder.h"

#include "platform/amf/AmfMarker.h"
#include "platform/amf/AmfObject.h"

#include <QHash>
#include <QStringList>
#include <QtEndian>

#include <bit>

namespace platform {
namespace {

// One encode: the output and the three reference tables. Every routine writes
// one wire construct and returns false after recording why it could not.
class Writer {
public:
    Writer(const AmfClassRegistry& classes, AmfLimits limits)
        : _classes(classes)
        , _limits(limits) {}

    bool writeValue(const AmfValue& value);

    QByteArray& output() { return _out; }
    const QString& error() const { return _error; }

private:
    void writeMarker(AmfMarker marker) { _out.append(static_cast<char>(marker)); }
    bool writeU29(std::uint32_t value);
    // A U29 whose low `flagBits` bits are `flags` and whose upper bits carry
    // `payload` (a length, count or table index).
    bool writeHeader(std::uint64_t payload, int flagBits, std::uint32_t flags, const char* what);
    void writeDouble(double value);
    bool writeString(const QString& text);
    // Writes a reference and returns true in `written` if the node was
    // written before; otherwise enters it in the table.
    bool writeObjectReference(const void* node, bool& written);
    bool writeArray(const AmfArray& elements);
    bool writeObject(const AmfObject& object);
    bool writeByteArray(const QByteArray& bytes);
    bool fail(const QString& reason);

    QByteArray _out;
    const AmfClassRegistry& _classes;
    const AmfLimits _limits;
    // Maps each text to its index. String values, class names and member names share this one
    // table.
    QHash<QString, std::uint32_t> _strings;
    // Arrays, objects and byte arrays share one index sequence. Addresses can serve as keys
    // because the value being encoded keeps its nodes alive throughout.
    QHash<const void*, std::uint32_t> _objects;
    // Keyed by the class name followed by the member names.
    QHash<QStringList, std::uint32_t> _traits;
    // Containers currently open. It is not restored on failure, since a failed writer is not used
    // again.
    int _depth = 0;
    int _values = 0;
    QString _error;
};

bool Writer::writeValue(const AmfValue& value) {
    // Counted before dispatch, so the root and values that end up as references count too.
    if (++_values > _limits.maxValues)
        return fail(QStringLiteral("more than %1 values").arg(_limits.maxValues));
    switch (value.kind()) {
    case AmfValue::Kind::Undefined:
        writeMarker(AmfMarker::Undefined);
        return true;
    case AmfValue::Kind::Null:
        writeMarker(AmfMarker::Null);
        return true;
    case AmfValue::Kind::Boolean:
        writeMarker(*value.asBoolean() ? AmfMarker::True : AmfMarker::False);
        return true;
    case AmfValue::Kind::Integer: {
        const std::int32_t integer = *value.asInteger();
        // 268435455 still goes out as an integer; 268435456 becomes a double and so reads back as
        // a different kind.
        if (integer < kAmfIntegerMin || integer > kAmfIntegerMax) {
            writeMarker(AmfMarker::Double);
            writeDouble(integer);
            return true;
        }
        writeMarker(AmfMarker::Integer);
        // Masking keeps the low 29 bits of the two's complement form: -1 becomes 0x1FFFFFFF,
        // written as FF FF FF FF.
        return writeU29(static_cast<std::uint32_t>(integer) & kAmfU29Max);
    }
    case AmfValue::Kind::Double:
        writeMarker(AmfMarker::Double);
        writeDouble(*value.asDouble());
        return true;
    case AmfValue::Kind::String:
        writeMarker(AmfMarker::String);
        return writeString(*value.asString());
    case AmfValue::Kind::Array: {
        writeMarker(AmfMarker::Array);
        bool written = false;
        // The marker precedes a reference as well. The node gets its index before its contents are
        // written, so an outer array comes before anything inside it.
        return writeObjectReference(value.identity(), written) && (written || writeArray(*value.asArray()));
    }
    case AmfValue::Kind::Object: {
        writeMarker(AmfMarker::Object);
        bool written = false;
        return writeObjectReference(value.identity(), written) && (written || writeObject(*value.asObject()));
    }
    case AmfValue::Kind::ByteArray: {
        writeMarker(AmfMarker::ByteArray);
        bool written = false;
        return writeObjectReference(value.identity(), written) &&
               (written || writeByteArray(*value.asByteArray()));
    }
    }
    return fail(QStringLiteral("unknown value kind"));
}

// Writes one to four bytes, most significant first. The high bit of the first three says that
// another byte follows, and a fourth byte carries a full 8 bits, hence the shifts by 8, 15 and 22.
// For example, 128 becomes 81 00 and 0x200000 becomes 80 C0 80 00.
bool Writer::writeU29(std::uint32_t value) {
    if (value > kAmfU29Max) return fail(QStringLiteral("%1 does not fit in a U29").arg(value));
    if (value < 0x80) {
        _out.append(static_cast<char>(value));
    } else if (value < 0x4000) {
        const char bytes[] = {static_cast<char>(value >> 7 | 0x80), static_cast<char>(value & 0x7F)};
        _out.append(bytes, sizeof bytes);
    } else if (value < 0x200000) {
        const char bytes[] = {static_cast<char>(value >> 14 | 0x80),
                              static_cast<char>((value >> 7 & 0x7F) | 0x80), static_cast<char>(value & 0x7F)};
        _out.append(bytes, sizeof bytes);
    } else {
        const char bytes[] = {static_cast<char>(value >> 22 | 0x80),
                              static_cast<char>((value >> 15 & 0x7F) | 0x80),
                              static_cast<char>((value >> 8 & 0x7F) | 0x80), static_cast<char>(value & 0xFF)};
        _out.append(bytes, sizeof bytes);
    }
    return true;
}

bool Writer::writeHeader(std::uint64_t payload, int flagBits, std::uint32_t flags, const char* what) {
    // Tested on the 64-bit payload before the shift, so an oversized length cannot wrap into a
    // small one. One flag bit leaves room for 268435455, four leave 33554431.
    if (payload > (kAmfU29Max >> flagBits))
        return fail(
            QStringLiteral("%1 %2 is more than AMF 3 can express").arg(QLatin1StringView(what)).arg(payload));
    return writeU29(static_cast<std::uint32_t>(payload << flagBits) | flags);
}

void Writer::writeDouble(double value) {
    char bytes[8];
    // Doubles travel as their big-endian IEEE 754 bits: 1.0 is 3F F0 followed by six zero bytes.
    qToBigEndian(std::bit_cast<std::uint64_t>(value), bytes);
    _out.append(bytes, sizeof bytes);
}

// Writes no marker, because names inside traits use the same form without one. A set low bit means
// the text follows, a clear one means a table index.
bool Writer::writeString(const QString& text) {
    if (text.isEmpty()) return writeU29(1); // never entered in the table
    if (const auto known = _strings.constFind(text); known != _strings.cend())
        return writeHeader(*known, 1, 0, "string reference");
    // The length counts UTF-8 bytes, not QString units: "é" has length 2, so its header is 2 << 1
    // | 1 = 5.
    const QByteArray utf8 = text.toUtf8();
    if (!writeHeader(static_cast<std::uint64_t>(utf8.size()), 1, 1, "string length")) return false;
    _out.append(utf8);
    // The size is taken before the insertion, so the first string gets index 0.
    _strings.insert(text, static_cast<std::uint32_t>(_strings.size()));
    return true;
}

// On a false return the caller must stop whatever `written` says. A reference to index 3 is
// written as 3 << 1 = 6.
bool Writer::writeObjectReference(const void* node, bool& written) {
    if (const auto known = _objects.constFind(node); known != _objects.cend()) {
        written = true;
        return writeHeader(*known, 1, 0, "object reference");
    }
    written = false;
    _objects.insert(node, static_cast<std::uint32_t>(_objects.size()));
    return true;
}

bool Writer::writeArray(const AmfArray& elements) {
    // The root sits at depth 0, so with a limit of 32 the 33rd nested container fails. References
    // never get here and add no depth.
    if (_depth >= _limits.maxDepth)
        return fail(QStringLiteral("nested deeper than %1 levels").arg(_limits.maxDepth));
    if (!writeHeader(elements.size(), 1, 1, "array length")) return false;
    // The result can be ignored, since 1 always fits in a U29.
    writeU29(1); // no associative members
    ++_depth;
    for (const AmfValue& element : elements)
        if (!writeValue(element)) return false;
    --_depth;
    return true;
}

bool Writer::writeObject(const AmfObject& object) {
    if (_depth >= _limits.maxDepth)
        return fail(QStringLiteral("nested deeper than %1 levels").arg(_limits.maxDepth));
    // Anonymous objects need no registration. For the others the check comes before the traits
    // lookup.
    if (!object.isAnonymous() && !_classes.isRegistered(object.className()))
        return fail(QStringLiteral("unregistered class alias \"%1\"").arg(object.className()));

    // Names are compared in order, so objects with members x, y and y, x get separate traits. That
    // matters because the values are written without names, in member order.
    QStringList traitsKey = object.memberNames();
    traitsKey.prepend(object.className());
    // Traits index 2 gives 2 << 2 | 1 = 9. New traits with three members start with 3 << 4 | 3 =
    // 51 instead.
    if (const auto known = _traits.constFind(traitsKey); known != _traits.cend()) {
        if (!writeHeader(*known, 2, 0b01, "traits reference")) return false;
    } else {
        // Sealed, not dynamic, not externalizable.
        if (!writeHeader(object.members().size(), 4, 0b0011, "member count")) return false;
        if (!writeString(object.className())) return false;
        for (const AmfObject::Member& member : object.members()) {
            // The empty string would end the names early for a reader.
            if (member.name.isEmpty()) return fail(QStringLiteral("empty member name"));
            if (!writeString(member.name)) return false;
        }
        // Entered before the member values are written, so a nested object of the same shape can
        // already refer to these traits.
        _traits.insert(traitsKey, static_cast<std::uint32_t>(_traits.size()));
    }
    ++_depth;
    for (const AmfObject::Member& member : object.members())
        if (!writeValue(member.value)) return false;
    --_depth;
    return true;
}

// An empty byte array is written as the header 1 alone, yet it has taken an object table index
// like any other.
bool Writer::writeByteArray(const QByteArray& bytes) {
    if (!writeHeader(static_cast<std::uint64_t>(bytes.size()), 1, 1, "byte array length")) return false;
    _out.append(bytes);
    return true;
}

bool Writer::fail(const QString& reason) {
    // Keeps the first reason, the one closest to the cause.
    if (_error.isNull()) _error = reason;
    return false;
}

} // namespace

Result<QByteArray> AmfEncoder::encode(const AmfValue& value, const AmfClassRegistry& classes,
                                      AmfLimits limits) {
    Writer writer(classes, limits);
    if (!writer.writeValue(value))
        return Result<QByteArray>::failure(QStringLiteral("AMF 3 encode error: ") + writer.error());
    return std::move(writer.output());
}

} // namespace platform

/*
 * Decodes one AMF 3 value and everything nested in it, or reports the first error with its byte
 * offset. decode() starts a Reader, whose readValue() picks a routine by the marker byte; arrays
 * and objects call readValue() again for their parts. Strings, objects and traits are numbered in
 * the order they appear, and later references use those numbers, so each table must be filled in
 * exactly that order. Lengths are checked against the value limit or the bytes left before memory
 * is set aside for them, and nesting is bounded by a depth limit.
 */
#include "platform/amf/AmfDecoder.h"

#include "platform/amf/AmfCursor.h"
#include "platform/amf/AmfMarker.h"
#include "platform/amf/AmfObject.h"

#include <QSet>
#include <QStringDecoder>

#include <optional>
#include <vector>

namespace platform {
namespace {

// One decode: the cursor, the three reference tables and the bounds. Every
// routine reads one wire construct and returns false after recording why it
// could not.
class Reader {
public:
    Reader(QByteArrayView bytes, const AmfClassRegistry& classes, AmfLimits limits)
        : _cursor(bytes)
        , _classes(classes)
        , _limits(limits) {}

    AmfCursor& cursor() { return _cursor; }

    bool readValue(AmfValue& out);

private:
    // The shape that objects of one class share: the values in an object's body follow in the
    // order of memberNames.
    struct Traits {
        QString className;
        std::vector<QString> memberNames;
    };

    // Counts the nesting of arrays and objects while one is being read.
    class Nesting {
    public:
        // Works on the Reader's own counter, so the level is given back on every way out of a
        // routine, failures included. A copy would give it back twice, hence no copying.
        explicit Nesting(int& depth)
            : _depth(++depth) {}
        ~Nesting() { --_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& _depth;
    };

    bool readInteger(AmfValue& out);
    bool readString(QString& out, const char* what);
    bool readArray(AmfValue& out);
    bool readObject(AmfValue& out);
    bool readTraits(std::uint32_t header, qsizetype headerOffset, std::size_t& traitsIndex);
    bool readByteArray(AmfValue& out);
    bool objectReference(std::uint32_t index, qsizetype offset, AmfValue& out);
    // Checks that `count` more values, each at least one byte long, can still
    // come: within the value limit and within the bytes left.
    bool roomFor(std::uint32_t count, qsizetype offset, const char* what);
    // Only tests the depth. The caller must create a Nesting afterwards to count the level.
    bool enterNesting(qsizetype offset);

    AmfCursor _cursor;
    // Held by reference, so the registry has to outlive the Reader.
    const AmfClassRegistry& _classes;
    const AmfLimits _limits;
    // One table for string values, class names and member names alike; a reference may point at
    // text first met in another role.
    std::vector<QString> _strings;
    // An array or object is entered here before its members are read, as an
    // empty slot that is filled when it is complete; a reference to an empty
    // slot would be a cycle.
    std::vector<std::optional<AmfValue>> _objects;
    // Shared, because every object of a class holds on to its traits while
    // its members are read.
    std::vector<std::shared_ptr<const Traits>> _traits;
    int _depth = 0;
    // Counts each marker read, so a reference to an earlier object costs as much as a new value.
    int _values = 0;
};

// The single entry for values, called again for each array element and object member. `out` is
// written only on success.
bool Reader::readValue(AmfValue& out) {
    const qsizetype offset = _cursor.position();
    std::uint8_t marker = 0;
    if (!_cursor.readByte(marker, "a value marker")) return false;
    if (++_values > _limits.maxValues)
        return _cursor.fail(offset, QStringLiteral("more than %1 values").arg(_limits.maxValues));
    switch (static_cast<AmfMarker>(marker)) {
    case AmfMarker::Undefined:
        out = AmfValue::undefined();
        return true;
    case AmfMarker::Null:
        out = AmfValue::null();
        return true;
    case AmfMarker::False:
        out = AmfValue::boolean(false);
        return true;
    case AmfMarker::True:
        out = AmfValue::boolean(true);
        return true;
    case AmfMarker::Integer:
        return readInteger(out);
    case AmfMarker::Double: {
        double value = 0;
        if (!_cursor.readDouble(value)) return false;
        out = AmfValue::number(value);
        return true;
    }
    case AmfMarker::String: {
        QString value;
        if (!readString(value, "a string")) return false;
        out = AmfValue::string(std::move(value));
        return true;
    }
    case AmfMarker::Array:
        return readArray(out);
    case AmfMarker::Object:
        return readObject(out);
    case AmfMarker::ByteArray:
        return readByteArray(out);
    // The refused kinds end the decode at their marker, so it does not matter that they take no
    // place in the reference tables.
    case AmfMarker::XmlDocument:
        return _cursor.fail(offset, QStringLiteral("XML documents are not supported"));
    case AmfMarker::Date:
        return _cursor.fail(offset, QStringLiteral("dates are not supported"));
    case AmfMarker::Xml:
        return _cursor.fail(offset, QStringLiteral("XML is not supported"));
    case AmfMarker::VectorInt:
    case AmfMarker::VectorUint:
    case AmfMarker::VectorDouble:
    case AmfMarker::VectorObject:
        return _cursor.fail(offset, QStringLiteral("vectors are not supported"));
    case AmfMarker::Dictionary:
        return _cursor.fail(offset, QStringLiteral("dictionaries are not supported"));
    }
    // Reached only by a byte that matches none of the cases above.
    return _cursor.fail(offset,
                        QStringLiteral("unknown value marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
}

// Moves bit 28, the sign, up to bit 31 and shifts back arithmetically, which fills the top with
// the sign: 0x1FFFFFFF becomes -1 and 0x10000000 becomes -268435456, while 5 stays 5.
bool Reader::readInteger(AmfValue& out) {
    std::uint32_t bits = 0;
    if (!_cursor.readU29(bits)) return false;
    // 29 bits, two's complement.
    const auto value = static_cast<std::int32_t>(bits << 3) >> 3;
    out = AmfValue::integer(value);
    return true;
}

bool Reader::readString(QString& out, const char* what) {
    const qsizetype offset = _cursor.position();
    std::uint32_t header = 0;
    if (!_cursor.readU29(header)) return false;
    // The lowest bit tells a reference from text that follows, and the rest is the index or the
    // length in bytes. Header 4 refers to string 2; header 7 announces 3 bytes.
    if ((header & 1) == 0) {
        const std::uint32_t index = header >> 1;
        if (index >= _strings.size())
            return _cursor.fail(offset, QStringLiteral("string reference %1 out of range (%2 strings so far)")
                                            .arg(index)
                                            .arg(_strings.size()));
        out = _strings[index];
        return true;
    }
    const qsizetype length = header >> 1;
    if (length == 0) {
        // The empty string is never entered in the table.
        out = QStringLiteral("");
        return true;
    }
    QByteArrayView utf8;
    if (!_cursor.readBytes(length, utf8, what)) return false;
    // Stateless: the whole string at once. ConvertInitialBom: a leading U+FEFF
    // is part of the text, not a byte-order mark to drop.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(utf8);
    // Invalid sequences are replaced in the text and only raise this flag; without the test,
    // damaged text would pass as valid.
    if (decoder.hasError())
        return _cursor.fail(offset, QStringLiteral("invalid UTF-8 in %1").arg(QLatin1StringView(what)));
    _strings.push_back(text);
    out = std::move(text);
    return true;
}

bool Reader::readArray(AmfValue& out) {
    const qsizetype offset = _cursor.position();
    std::uint32_t header = 0;
    if (!_cursor.readU29(header)) return false;
    if ((header & 1) == 0) return objectReference(header >> 1, offset, out);
    const std::uint32_t count = header >> 1;

    // Named members come before the numbered elements and end with an empty name. An empty name
    // right away therefore means there are none, the one form accepted here.
    const qsizetype keyOffset = _cursor.position();
    QString key;
    if (!readString(key, "an associative member name")) return false;
    if (!key.isEmpty())
        return _cursor.fail(keyOffset, QStringLiteral("associative array members are not supported"));
    // Must come before the reserve() below, since a few bytes of header can claim a length of many
    // millions.
    if (!roomFor(count, offset, "array length")) return false;
    if (!enterNesting(offset)) return false;
    const Nesting nesting(_depth);

    // An index and not a reference, because nested arrays and objects add to _objects and may move
    // its elements. The slot is taken before the elements are read so that the outer array gets
    // the lower number: for an array within an array, the outer is 0 and the inner 1.
    const std::size_t slot = _objects.size();
    _objects.emplace_back();
    AmfArray elements;
    elements.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        AmfValue element;
        if (!readValue(element)) return false;
        elements.push_back(std::move(element));
    }
    out = AmfValue::array(std::move(elements));
    _objects[slot] = out;
    return true;
}

// Reads the traits first, by reference or in full, and then one value for each member name. The
// steps for the slot, the depth and the final fill are those of readArray().
bool Reader::readObject(AmfValue& out) {
    const qsizetype offset = _cursor.position();
    std::uint32_t header = 0;
    if (!_cursor.readU29(header)) return false;
    if ((header & 1) == 0) return objectReference(header >> 1, offset, out);
    std::size_t traitsIndex = 0;
    if (!readTraits(header, offset, traitsIndex)) return false;
    const std::shared_ptr<const Traits> traits = _traits[traitsIndex];
    const auto count = static_cast<std::uint32_t>(traits->memberNames.size());
    // Needed even after the check in readTraits(): a traits reference skips that one, and names
    // read in full have used up bytes since.
    if (!roomFor(count, offset, "member count")) return false;
    if (!enterNesting(offset)) return false;
    const Nesting nesting(_depth);

    const std::size_t slot = _objects.size();
    _objects.emplace_back();
    std::vector<AmfObject::Member> members;
    members.reserve(count);
    for (const QString& name : traits->memberNames) {
        AmfValue value;
        if (!readValue(value)) return false;
        members.push_back({name, std::move(value)});
    }
    out = AmfValue::object(AmfObject(traits->className, std::move(members)));
    _objects[slot] = out;
    return true;
}

// The header's low bits are flags: 1 for an object given in full, 2 for traits given in full, 4
// for externalizable, 8 for dynamic, and the member count above them. Header 0x23 means full
// traits with 2 members; header 0x05 means a full object that uses traits 1, as the index then
// starts at bit 2.
bool Reader::readTraits(std::uint32_t header, qsizetype headerOffset, std::size_t& traitsIndex) {
    if ((header & 2) == 0) {
        const std::uint32_t index = header >> 2;
        if (index >= _traits.size())
            return _cursor.fail(headerOffset,
                                QStringLiteral("traits reference %1 out of range (%2 traits so far)")
                                    .arg(index)
                                    .arg(_traits.size()));
        traitsIndex = index;
        return true;
    }
    if (header & 4)
        return _cursor.fail(headerOffset, QStringLiteral("externalizable objects are not supported"));
    if (header & 8) return _cursor.fail(headerOffset, QStringLiteral("dynamic objects are not supported"));
    const std::uint32_t count = header >> 4;
    // Each name takes a byte, and so will each member's value.
    if (!roomFor(count, headerOffset, "member count")) return false;

    Traits traits;
    const qsizetype classOffset = _cursor.position();
    if (!readString(traits.className, "a class name")) return false;
    // Traits are read before their object's nesting begins: depth 0 is the top-level value.
    const bool mayBeUnknown = _classes.keepsUnknownClassesOnRead() && _depth > 0;
    // An empty name is an anonymous object and passes without being registered.
    if (!traits.className.isEmpty() && !_classes.isRegistered(traits.className) && !mayBeUnknown)
        return _cursor.fail(classOffset, QStringLiteral("unknown class alias \"%1\"").arg(traits.className));

    QSet<QString> seen;
    traits.memberNames.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const qsizetype nameOffset = _cursor.position();
        QString name;
        if (!readString(name, "a member name")) return false;
        // Empty and repeated names are refused, so each member of an object can be told by its
        // name.
        if (name.isEmpty()) return _cursor.fail(nameOffset, QStringLiteral("empty member name"));
        if (seen.contains(name))
            return _cursor.fail(nameOffset, QStringLiteral("duplicate member name \"%1\"").arg(name));
        seen.insert(name);
        traits.memberNames.push_back(std::move(name));
    }
    // Entered before the member values are read, so an object nested in the first one of its class
    // can already refer to these traits.
    _traits.push_back(std::make_shared<const Traits>(std::move(traits)));
    traitsIndex = _traits.size() - 1;
    return true;
}

bool Reader::readByteArray(AmfValue& out) {
    const qsizetype offset = _cursor.position();
    std::uint32_t header = 0;
    if (!_cursor.readU29(header)) return false;
    if ((header & 1) == 0) return objectReference(header >> 1, offset, out);
    QByteArrayView bytes;
    if (!_cursor.readBytes(header >> 1, bytes, "a byte array")) return false;
    // Copies the bytes out of the input, so the value does not depend on the caller's buffer.
    out = AmfValue::byteArray(bytes.toByteArray());
    // Shares the numbering of arrays and objects. It is entered complete, without an empty slot
    // first, because nothing inside it could refer back to it.
    _objects.emplace_back(out);
    return true;
}

// Gives out an earlier array, object or byte array by its number. The range test has to come
// first, as the slot is looked at next.
bool Reader::objectReference(std::uint32_t index, qsizetype offset, AmfValue& out) {
    if (index >= _objects.size())
        return _cursor.fail(offset, QStringLiteral("object reference %1 out of range (%2 objects so far)")
                                        .arg(index)
                                        .arg(_objects.size()));
    // For example, the top-level object is number 0, and a member of it that refers to 0 finds the
    // slot still empty.
    if (!_objects[index])
        return _cursor.fail(
            offset,
            QStringLiteral("object reference %1 points at an object that is still being read (a cycle)")
                .arg(index));
    out = *_objects[index];
    return true;
}

bool Reader::roomFor(std::uint32_t count, qsizetype offset, const char* what) {
    // The array or object itself is already counted. With a limit of 10, a top-level array may
    // hold 9 elements, and 10 are refused. The difference cannot be negative, because readValue()
    // stops once the limit is passed.
    const qsizetype valuesLeft = _limits.maxValues - _values;
    if (count > valuesLeft)
        return _cursor.fail(offset, QStringLiteral("%1 %2 would exceed the limit of %3 values")
                                        .arg(QLatin1StringView(what))
                                        .arg(count)
                                        .arg(_limits.maxValues));
    if (count > _cursor.remaining())
        return _cursor.fail(offset, QStringLiteral("%1 %2 exceeds the %3 bytes left")
                                        .arg(QLatin1StringView(what))
                                        .arg(count)
                                        .arg(_cursor.remaining()));
    return true;
}

bool Reader::enterNesting(qsizetype offset) {
    // Also bounds the recursion through readValue(), and with it the stack. With a limit of 2, an
    // array within an array is read and a third level is refused.
    if (_depth < _limits.maxDepth) return true;
    return _cursor.fail(offset, QStringLiteral("nested deeper than %1 levels").arg(_limits.maxDepth));
}

} // namespace

Result<AmfValue> AmfDecoder::decode(QByteArrayView bytes, const AmfClassRegistry& classes, AmfLimits limits) {
    Reader reader(bytes, classes, limits);
    AmfCursor& cursor = reader.cursor();
    AmfValue value;
    // One value has to fill the whole input. Leftover bytes are recorded through the cursor, so
    // the test below catches them together with the read errors.
    if (reader.readValue(value) && cursor.remaining() > 0)
        cursor.fail(QStringLiteral("unread bytes after the value: %1").arg(cursor.remaining()));
    if (cursor.failed())
        return Result<AmfValue>::failure(QStringLiteral("AMF 3 decode error ") + cursor.errorText());
    return value;
}

} // namespace platform

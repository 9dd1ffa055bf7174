/*
 * Holds one AMF value as a variant. Scalars and strings sit in the variant itself, while arrays,
 * objects and byte arrays live in shared immutable nodes. The address of such a node is its
 * identity, which the encoder uses to write repeats as references and equality uses as a shortcut.
 */
#include "platform/amf/AmfValue.h"

#include "platform/amf/AmfObject.h"

#include <bit>

namespace platform {

AmfValue AmfValue::undefined() {
    return AmfValue(Storage(Undefined{}));
}

AmfValue AmfValue::boolean(bool value) {
    return AmfValue(Storage(value));
}

AmfValue AmfValue::integer(std::int32_t value) {
    return AmfValue(Storage(value));
}

AmfValue AmfValue::number(double value) {
    return AmfValue(Storage(value));
}

AmfValue AmfValue::string(QString value) {
    return AmfValue(Storage(std::move(value)));
}

// Each call makes a new node, which copies of the value share. Two arrays built separately from
// equal elements therefore have different identities and are encoded twice.
AmfValue AmfValue::array(AmfArray elements) {
    return AmfValue(Storage(std::make_shared<const AmfArray>(std::move(elements))));
}

AmfValue AmfValue::object(AmfObject object) {
    return AmfValue(Storage(std::make_shared<const AmfObject>(std::move(object))));
}

AmfValue AmfValue::byteArray(QByteArray bytes) {
    return AmfValue(Storage(std::make_shared<const QByteArray>(std::move(bytes))));
}

// These names end up in the error messages of AmfObjectReader.
const char* AmfValue::kindName(Kind kind) {
    switch (kind) {
    case Kind::Undefined:
        return "undefined";
    case Kind::Null:
        return "null";
    case Kind::Boolean:
        return "boolean";
    case Kind::Integer:
        return "integer";
    case Kind::Double:
        return "double";
    case Kind::String:
        return "string";
    case Kind::Array:
        return "array";
    case Kind::Object:
        return "object";
    case Kind::ByteArray:
        return "byte array";
    }
    return "unknown";
}

// The as... accessors match the stored kind exactly and convert nothing: an integer 1 is no
// boolean here and no double in asDouble().
std::optional<bool> AmfValue::asBoolean() const {
    if (const bool* value = std::get_if<bool>(&_value)) return *value;
    return std::nullopt;
}

std::optional<std::int32_t> AmfValue::asInteger() const {
    if (const std::int32_t* value = std::get_if<std::int32_t>(&_value)) return *value;
    return std::nullopt;
}

std::optional<double> AmfValue::asDouble() const {
    if (const double* value = std::get_if<double>(&_value)) return *value;
    return std::nullopt;
}

// Points into this value itself, so it is valid only while this value lives and is not reassigned.
const QString* AmfValue::asString() const {
    return std::get_if<QString>(&_value);
}

// Points into the shared node, which lives as long as some value still holds it.
const AmfArray* AmfValue::asArray() const {
    const auto* node = std::get_if<std::shared_ptr<const AmfArray>>(&_value);
    return node ? node->get() : nullptr;
}

const AmfObject* AmfValue::asObject() const {
    const auto* node = std::get_if<std::shared_ptr<const AmfObject>>(&_value);
    return node ? node->get() : nullptr;
}

const QByteArray* AmfValue::asByteArray() const {
    const auto* node = std::get_if<std::shared_ptr<const QByteArray>>(&_value);
    return node ? node->get() : nullptr;
}

// A double represents every 32-bit integer exactly, so widening loses nothing. Other kinds give
// nullopt.
std::optional<double> AmfValue::toNumber() const {
    if (const auto integer = asInteger()) return static_cast<double>(*integer);
    return asDouble();
}

// Scalars and strings have no node and give nullptr, which is why the encoder tracks strings by
// their text.
const void* AmfValue::identity() const {
    if (const AmfArray* node = asArray()) return node;
    if (const AmfObject* node = asObject()) return node;
    if (const QByteArray* node = asByteArray()) return node;
    return nullptr;
}

// Kinds must match first, so integer 1 and double 1.0 are unequal.
bool operator==(const AmfValue& a, const AmfValue& b) {
    if (a.kind() != b.kind()) return false;
    // A shared node equals itself, which saves walking its contents.
    if (a.identity() && a.identity() == b.identity()) return true;
    switch (a.kind()) {
    case AmfValue::Kind::Undefined:
    case AmfValue::Kind::Null:
        return true;
    case AmfValue::Kind::Boolean:
        return a.asBoolean() == b.asBoolean();
    case AmfValue::Kind::Integer:
        return a.asInteger() == b.asInteger();
    case AmfValue::Kind::Double:
        // Comparing bits makes a NaN equal to the same NaN, and 0.0 different from -0.0.
        return std::bit_cast<std::uint64_t>(*a.asDouble()) == std::bit_cast<std::uint64_t>(*b.asDouble());
    case AmfValue::Kind::String:
        return *a.asString() == *b.asString();
    case AmfValue::Kind::Array:
        return *a.asArray() == *b.asArray();
    case AmfValue::Kind::Object:
        // Comparing objects calls back into this operator for each pair of member values, so the
        // recursion goes as deep as the nesting.
        return *a.asObject() == *b.asObject();
    case AmfValue::Kind::ByteArray:
        return *a.asByteArray() == *b.asByteArray();
    }
    return false;
}

} // namespace platform

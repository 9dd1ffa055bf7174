#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform {

class AmfObject;
class AmfValue;

// The dense part of an AMF 3 array.
using AmfArray = std::vector<AmfValue>;

// One AMF 3 value of the kinds this runtime reads and writes.
//
// Arrays, objects and byte arrays are held by shared, immutable nodes, and a
// copy of such a value holds the same node: it is the same object, which the
// encoder writes once and then by reference, and which the decoder produces
// for a reference.
// Values are made through the named factories so that no literal slips into the
// wrong kind (a string literal would otherwise become a boolean).
class AmfValue {
public:
    enum class Kind { Undefined, Null, Boolean, Integer, Double, String, Array, Object, ByteArray };

    AmfValue() = default; // null
    static AmfValue undefined();
    static AmfValue null() { return {}; }
    static AmfValue boolean(bool value);
    static AmfValue integer(std::int32_t value);
    static AmfValue number(double value);
    static AmfValue string(QString value);
    static AmfValue array(AmfArray elements);
    static AmfValue object(AmfObject object);
    static AmfValue byteArray(QByteArray bytes);

    Kind kind() const { return static_cast<Kind>(_value.index()); }
    static const char* kindName(Kind kind);
    const char* kindName() const { return kindName(kind()); }

    bool isNull() const { return kind() == Kind::Null; }
    bool isUndefined() const { return kind() == Kind::Undefined; }

    // Each accessor answers only for its own kind: nullopt or nullptr otherwise.
    std::optional<bool> asBoolean() const;
    std::optional<std::int32_t> asInteger() const;
    std::optional<double> asDouble() const;
    const QString* asString() const;
    const AmfArray* asArray() const;
    const AmfObject* asObject() const;
    const QByteArray* asByteArray() const;
    // An integer or a double, as a double.
    std::optional<double> toNumber() const;

    // The shared node of an array, object or byte array (what references point
    // at); nullptr for the other kinds.
    const void* identity() const;

    // Deep comparison; doubles compare by their bits, so NaN equals itself.
    friend bool operator==(const AmfValue& a, const AmfValue& b);

private:
    struct Undefined {};
    // In the order of Kind: kind() is the index of the alternative held.
    using Storage = std::variant<Undefined, std::nullptr_t, bool, std::int32_t, double, QString,
                                 std::shared_ptr<const AmfArray>, std::shared_ptr<const AmfObject>,
                                 std::shared_ptr<const QByteArray>>;
    static_assert(std::variant_size_v<Storage> == static_cast<std::size_t>(Kind::ByteArray) + 1);

    explicit AmfValue(Storage value)
        : _value(std::move(value)) {}

    Storage _value = nullptr;
};

} // namespace platform

/*
 * Copies members of one object into typed fields, checking kinds on the way. Each read asks
 * present() for the member and does nothing when that gives nullptr, which covers both a missing
 * member and an earlier error. A mismatch goes to fail(), which stores the message that ok() and
 * error() report.
 */
#include "platform/amf/AmfObjectReader.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

// Words a found value for error messages, such as "an integer" or "a byte array"; objects are
// named by class.
QString describe(const AmfValue& value) {
    if (const AmfObject* object = value.asObject()) {
        return object->isAnonymous() ? QStringLiteral("an anonymous object")
                                     : QStringLiteral("an object of class \"%1\"").arg(object->className());
    }
    const AmfValue::Kind kind = value.kind();
    const bool vowel =
        kind == AmfValue::Kind::Integer || kind == AmfValue::Kind::Array || kind == AmfValue::Kind::Undefined;
    return QLatin1StringView(vowel ? "an " : "a ") + QLatin1StringView(value.kindName());
}

} // namespace

// The reader keeps a pointer to the object inside `value`, so that object must outlive the reader.
Result<AmfObjectReader> AmfObjectReader::open(const AmfValue& value, const QString& className) {
    const AmfObject* object = value.asObject();
    if (!object || object->className() != className)
        return Result<AmfObjectReader>::failure(
            QStringLiteral("expected an object of class \"%1\", found %2").arg(className, describe(value)));
    return AmfObjectReader(*object);
}

void AmfObjectReader::readInt32(QStringView name, std::int32_t& field) {
    readInt32(name, field, false);
}

void AmfObjectReader::readInt32TowardZero(QStringView name, std::int32_t& field) {
    readInt32(name, field, true);
}

// Integers are taken as they are. For doubles, 3.5 gives 3 when the fraction is cut and an error
// otherwise.
void AmfObjectReader::readInt32(QStringView name, std::int32_t& field, bool cutsFraction) {
    const AmfValue* value = present(name);
    if (!value) return;
    if (const auto integer = value->asInteger()) {
        field = *integer;
        return;
    }
    const auto number = value->asDouble();
    if (!number) return fail(name, expected("a number", *value));
    // Cut before the range test, so 2147483647.9 is accepted as 2147483647.
    const double whole = cutsFraction ? std::trunc(*number) : *number;
    // NaN fails the range test.
    if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
          whole <= std::numeric_limits<std::int32_t>::max()) ||
        std::trunc(whole) != whole)
        return fail(name,
                    QStringLiteral("expected %1, found %2")
                        .arg(QLatin1StringView(cutsFraction ? "a 32-bit number" : "a whole 32-bit number"))
                        .arg(*number));
    // The checks above make this cast exact; converting an out-of-range double would be undefined
    // behavior.
    field = static_cast<std::int32_t>(whole);
}

void AmfObjectReader::readNumber(QStringView name, double& field) {
    const AmfValue* value = present(name);
    if (!value) return;
    const auto number = value->toNumber();
    if (!number) return fail(name, expected("a number", *value));
    field = *number;
}

void AmfObjectReader::readString(QStringView name, QString& field) {
    const AmfValue* value = present(name);
    if (!value) return;
    // Tested before asString(), which gives nullptr for null and would turn "none" into an error.
    if (isNone(*value)) {
        field = QString();
        return;
    }
    const QString* text = value->asString();
    if (!text) return fail(name, expected("a string", *value));
    field = *text;
}

void AmfObjectReader::readByteArray(QStringView name, QByteArray& field) {
    const AmfValue* value = present(name);
    if (!value) return;
    if (isNone(*value)) {
        field = QByteArray();
        return;
    }
    const QByteArray* bytes = value->asByteArray();
    if (!bytes) return fail(name, expected("a byte array", *value));
    field = *bytes;
}

// `name` may carry a list index and `reason` may be a nested record's own error, so messages chain
// from the outer member to the inner one.
void AmfObjectReader::fail(QStringView name, const QString& reason) {
    if (ok()) _error = QStringLiteral("%1.%2: %3").arg(_object->className(), name, reason);
}

// Returning nullptr after an error is what leaves the remaining fields untouched.
const AmfValue* AmfObjectReader::present(QStringView name) const {
    return ok() ? _object->member(name) : nullptr;
}

QString AmfObjectReader::expected(const char* wanted, const AmfValue& found) {
    return QStringLiteral("expected %1, found %2").arg(QLatin1StringView(wanted), describe(found));
}

} // namespace platform

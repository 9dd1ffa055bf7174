#pragma once

#include "platform/amf/AmfObject.h"
#include "platform/amf/AmfValue.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace platform {

// Reads the members of a decoded record into typed fields, by name, in
// whatever order the object's traits list them.
//
// A member that is missing leaves its field as it was (the record's default);
// a member of the wrong kind is an error. Only the first error is kept and the
// reads after it do nothing, so a record reads all of its fields and then looks
// at status(). Errors name the class and the member: "saveData.welcomeCount:
// expected a number, found a string".
class AmfObjectReader {
public:
    // A reader for `value` if it is an object of class `className`.
    [[nodiscard]] static Result<AmfObjectReader> open(const AmfValue& value, const QString& className);

    // A whole number within 32 bits, stored as an integer or as a double.
    void readInt32(QStringView name, std::int32_t& field);
    // An integer, or a double within 32 bits whose fraction is cut off
    // (toward zero): for writers that may store any number as a double.
    void readInt32TowardZero(QStringView name, std::int32_t& field);
    // An integer or a double.
    void readNumber(QStringView name, double& field);
    // A string, or null (or undefined) for none, which gives a null QString.
    void readString(QStringView name, QString& field);
    // A byte array, or null (or undefined) for none, which gives a null QByteArray.
    void readByteArray(QStringView name, QByteArray& field);

    // A record of a class with `static Result<Record> fromAmf(const AmfValue&)`,
    // or null (or undefined) for none.
    template <typename Record>
    void readOptionalRecord(QStringView name, std::optional<Record>& field) {
        const AmfValue* value = present(name);
        if (!value) return;
        if (isNone(*value)) {
            field.reset();
            return;
        }
        Result<Record> record = Record::fromAmf(*value);
        if (!record) return fail(name, record.error());
        field = std::move(record).value();
    }

    // An array of such records.
    template <typename Record>
    void readRecordList(QStringView name, QList<Record>& field) {
        const AmfValue* value = present(name);
        if (!value) return;
        const AmfArray* elements = value->asArray();
        if (!elements) return fail(name, expected("an array", *value));
        QList<Record> records;
        records.reserve(static_cast<qsizetype>(elements->size()));
        for (const AmfValue& element : *elements) {
            Result<Record> record = Record::fromAmf(element);
            if (!record) return fail(QStringLiteral("%1[%2]").arg(name).arg(records.size()), record.error());
            records.append(std::move(record).value());
        }
        field = std::move(records);
    }

    // Records a failure of the member `name` unless one is recorded already.
    void fail(QStringView name, const QString& reason);

    bool ok() const { return _error.isNull(); }
    const QString& error() const { return _error; }

private:
    explicit AmfObjectReader(const AmfObject& object)
        : _object(&object) {}

    // The member, or nullptr when it is missing or an error is recorded.
    const AmfValue* present(QStringView name) const;
    void readInt32(QStringView name, std::int32_t& field, bool cutsFraction);
    static bool isNone(const AmfValue& value) { return value.isNull() || value.isUndefined(); }
    static QString expected(const char* wanted, const AmfValue& found);

    const AmfObject* _object;
    QString _error;
};

} // namespace platform

#pragma once

#include "platform/amf/AmfValue.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace platform {

// An AMF 3 object with sealed traits: a class name (empty for an anonymous
// object) and its members, in the order in which the traits name them.
class AmfObject {
public:
    struct Member {
        QString name;
        AmfValue value;
    };

    AmfObject() = default;
    explicit AmfObject(QString className)
        : _className(std::move(className)) {}
    // Members whose names are known to be distinct (the decoder checks them).
    AmfObject(QString className, std::vector<Member> members)
        : _className(std::move(className))
        , _members(std::move(members)) {}

    const QString& className() const { return _className; }
    bool isAnonymous() const { return _className.isEmpty(); }

    const std::vector<Member>& members() const { return _members; }
    QStringList memberNames() const;

    // Sets a member: replaces the value of a member of that name, or appends one.
    void set(const QString& name, AmfValue value);
    // The member of that name, or nullptr.
    const AmfValue* member(QStringView name) const;

    friend bool operator==(const AmfObject& a, const AmfObject& b);

private:
    QString _className;
    std::vector<Member> _members;
};

} // namespace platform

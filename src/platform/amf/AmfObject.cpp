/*
 * Keeps members in a list searched by exact name, whose order decides how the object is encoded
 * and compared.
 */
#include "platform/amf/AmfObject.h"

#include <algorithm>

namespace platform {

QStringList AmfObject::memberNames() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(_members.size()));
    for (const Member& member : _members)
        names.append(member.name);
    return names;
}

// Replacing a value keeps the member's position, and so the object's traits; the search also keeps
// names distinct.
void AmfObject::set(const QString& name, AmfValue value) {
    const auto existing = std::find_if(_members.begin(), _members.end(),
                                       [&](const Member& member) { return member.name == name; });
    if (existing != _members.end()) {
        existing->value = std::move(value);
    } else {
        _members.push_back({name, std::move(value)});
    }
}

// The pointer leads into the member list, so a later set() that appends may invalidate it.
const AmfValue* AmfObject::member(QStringView name) const {
    for (const Member& member : _members)
        if (member.name == name) return &member.value;
    return nullptr;
}

// Order counts: members x, y differ from y, x. Lists of different lengths compare unequal.
bool operator==(const AmfObject& a, const AmfObject& b) {
    return a._className == b._className &&
           std::equal(a._members.begin(), a._members.end(), b._members.begin(), b._members.end(),
                      [](const AmfObject::Member& x, const AmfObject::Member& y) {
                          return x.name == y.name && x.value == y.value;
                      });
}

} // namespace platform

#pragma once

#include <QSet>
#include <QString>

namespace platform {

// The class aliases that typed objects may carry. The encoder refuses to write,
// and the decoder to read, a typed object whose class name is not registered
// here, so a file can only ever produce the record classes the caller expects.
// Anonymous objects need no alias.
class AmfClassRegistry {
public:
    void registerClassAlias(const QString& alias);
    bool isRegistered(const QString& alias) const { return _aliases.contains(alias); }

private:
    QSet<QString> _aliases;
};

} // namespace platform

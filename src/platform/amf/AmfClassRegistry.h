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

    // Lets the decoder keep a typed object of an unregistered class inside
    // another value as an object of that class name, instead of refusing the
    // whole value (the top-level value must still be registered). For
    // readers that check each record's class themselves (so that no reader
    // takes it for one of its own) and can do without the part that holds it.
    // The encoder refuses unregistered classes either way.
    void setKeepsUnknownClassesOnRead(bool keep) { _keepsUnknownOnRead = keep; }
    bool keepsUnknownClassesOnRead() const { return _keepsUnknownOnRead; }

private:
    QSet<QString> _aliases;
    bool _keepsUnknownOnRead = false;
};

} // namespace platform

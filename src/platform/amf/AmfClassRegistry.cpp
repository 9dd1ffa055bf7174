#include "platform/amf/AmfClassRegistry.h"

#include <cassert>

namespace platform {

void AmfClassRegistry::registerClassAlias(const QString& alias) {
    // The empty name is what marks an anonymous object, so it cannot be an alias.
    assert(!alias.isEmpty());
    if (!alias.isEmpty()) _aliases.insert(alias);
}

} // namespace platform

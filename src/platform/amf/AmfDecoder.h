#pragma once

#include "platform/amf/AmfClassRegistry.h"
#include "platform/amf/AmfLimits.h"
#include "platform/amf/AmfValue.h"
#include "platform/core/Result.h"

#include <QByteArrayView>

namespace platform {

// Decodes one AMF 3 value from bytes that may be broken or hostile.
//
// Reads undefined, null, booleans, integers, doubles, strings, dense arrays,
// objects with sealed traits (anonymous, or typed with a registered class
// alias) and byte arrays, with the string, object and traits reference tables.
// Refuses what this runtime does not use: XML, dates, vectors, dictionaries,
// externalizable and dynamic objects, and arrays with associative members.
// Also refused: a reference to an array or object that is still being read
// (a cycle), invalid UTF-8, duplicate member names, nesting or value counts
// beyond the limits, and bytes left over after the value.
//
// A failure says at which byte and why: "AMF 3 decode error at byte 7: ...".
class AmfDecoder {
public:
    [[nodiscard]] static Result<AmfValue> decode(QByteArrayView bytes, const AmfClassRegistry& classes,
                                                 AmfLimits limits = {});
};

} // namespace platform

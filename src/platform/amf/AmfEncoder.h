#pragma once

#include "platform/amf/AmfClassRegistry.h"
#include "platform/amf/AmfLimits.h"
#include "platform/amf/AmfValue.h"
#include "platform/core/Result.h"

#include <QByteArray>

namespace platform {

// Encodes one AMF 3 value, with fresh string, object and traits tables.
//
// A string, array, object or byte array met a second time is written as a
// reference (strings by their text, the others by their shared node), and the
// traits of an object whose class name and member names were already written
// are referred to as well. Integers outside the 29 bits that AMF 3 integers
// hold are written as doubles.
//
// Fails for a typed object whose class alias is not registered, for a length
// or count beyond what AMF 3 can express, and beyond the limits (which the
// decoder applies as well).
class AmfEncoder {
public:
    [[nodiscard]] static Result<QByteArray> encode(const AmfValue& value, const AmfClassRegistry& classes,
                                                   AmfLimits limits = {});
};

} // namespace platform

#pragma once

#include <cstdint>

namespace platform {

// The byte in front of every AMF 3 value.
enum class AmfMarker : std::uint8_t {
    Undefined = 0x00,
    Null = 0x01,
    False = 0x02,
    True = 0x03,
    Integer = 0x04,
    Double = 0x05,
    String = 0x06,
    XmlDocument = 0x07,
    Date = 0x08,
    Array = 0x09,
    Object = 0x0A,
    Xml = 0x0B,
    ByteArray = 0x0C,
    VectorInt = 0x0D,
    VectorUint = 0x0E,
    VectorDouble = 0x0F,
    VectorObject = 0x10,
    Dictionary = 0x11,
};

// The range of a U29, and of an AMF 3 integer read from one.
inline constexpr std::uint32_t kAmfU29Max = 0x1FFFFFFF;
inline constexpr std::int32_t kAmfIntegerMin = -(1 << 28);
inline constexpr std::int32_t kAmfIntegerMax = (1 << 28) - 1;
// A length or table index travels shifted left by one bit beside a flag bit.
inline constexpr std::uint32_t kAmfLengthMax = kAmfU29Max >> 1;

} // namespace platform

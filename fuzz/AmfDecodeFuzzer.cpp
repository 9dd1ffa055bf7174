// The AMF 3 decoder on arbitrary bytes. Whatever it accepts, the encoder must
// write, the decoder must read back, and a second encoding must give the same
// bytes: decode and encode agree on every construct the decoder lets through.
#include "platform/amf/AmfClassRegistry.h"
#include "platform/amf/AmfDecoder.h"
#include "platform/amf/AmfEncoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

const AmfClassRegistry& classes() {
    static const AmfClassRegistry registry = [] {
        AmfClassRegistry made;
        for (const char* alias :
             {"saveData", "sessionData", "qendra.lib.data.RawBitmapData", "platform.File", "brush"})
            made.registerClassAlias(QString::fromLatin1(alias));
        return made;
    }();
    return registry;
}

[[noreturn]] void fault(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = AmfDecoder::decode(QByteArrayView(data, static_cast<qsizetype>(size)), classes());
    if (!decoded) {
        if (!decoded.error().startsWith(QLatin1StringView("AMF 3 decode error at byte ")))
            fault("failure without a position", decoded.error());
        return 0;
    }
    const auto encoded = AmfEncoder::encode(*decoded, classes());
    if (!encoded) fault("a decoded value does not encode", encoded.error());
    const auto again = AmfDecoder::decode(*encoded, classes());
    if (!again) fault("an encoded value does not decode", again.error());
    const auto reencoded = AmfEncoder::encode(*again, classes());
    if (!reencoded || *reencoded != *encoded) fault("encoding is not stable across a decode", QString());
    return 0;
}

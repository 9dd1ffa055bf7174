// A whole settings file from arbitrary bytes: inflate, AMF 3 decode, records.
//
// Random bytes are rarely a zlib stream, so the custom mutator mostly works on
// the inflated content and compresses the result again; now and then it
// mutates the compressed bytes themselves, for the stream's own failures.
#include "app/data/SaveData.h"
#include "platform/amf/AmfClassRegistry.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using app::SaveData;

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

const platform::AmfClassRegistry& classes() {
    static const platform::AmfClassRegistry registry = [] {
        platform::AmfClassRegistry made;
        SaveData::registerClassAliases(made);
        return made;
    }();
    return registry;
}

[[noreturn]] void fault(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

// The fuzzer's inputs are small; content beyond this is not worth mutating.
constexpr std::size_t kMaxMutatedContent = 1 << 20;

bool inflateSmall(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& content) {
    content.resize(kMaxMutatedContent);
    uLongf length = static_cast<uLongf>(content.size());
    if (uncompress(content.data(), &length, data, static_cast<uLong>(size)) != Z_OK) return false;
    content.resize(length);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read =
        SaveData::fromFileContents(QByteArrayView(data, static_cast<qsizetype>(size)), classes());
    if (!read) {
        if (read.error().isEmpty()) fault("a failure without a reason", QString());
        return 0;
    }
    for (const app::SessionData& session : read->sessionList) {
        if (!session.rawMask) continue;
        const auto bitmap = session.rawMask->bitmapData();
        // A record that was read has bytes for its size, so only an empty one may fail.
        if (!bitmap && session.rawMask->width > 0 && session.rawMask->height > 0)
            fault("mask", bitmap.error());
        if (bitmap && app::RawBitmapData(**bitmap).bytes != session.rawMask->bytes)
            fault("mask pixels", QString());
    }
    // Written again, it reads back as the same file. (A file that shared one
    // mask between many sessions may be too large to write out unshared.)
    const auto written = read->toFileContents(classes());
    if (!written) return 0;
    const auto back = SaveData::fromFileContents(*written, classes());
    if (!back) fault("a written file does not read back", back.error());
    if (back->welcomeCount != read->welcomeCount || back->reviewPrompt != read->reviewPrompt ||
        back->sessionList.size() != read->sessionList.size())
        fault("the record changed on the way", QString());
    const auto rewritten = back->toFileContents(classes());
    if (!rewritten || *rewritten != *written) fault("writing is not stable across a read", QString());
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::minstd_rand random(seed);
    std::vector<std::uint8_t> content;
    if (random() % 8 == 0 || !inflateSmall(data, size, content)) return LLVMFuzzerMutate(data, size, maxSize);

    const std::size_t contentSize = content.size();
    content.resize(std::max<std::size_t>(contentSize * 2, 64));
    content.resize(LLVMFuzzerMutate(content.data(), contentSize, content.size()));

    std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(content.size())));
    uLongf length = static_cast<uLongf>(stream.size());
    if (compress2(stream.data(), &length, content.data(), static_cast<uLong>(content.size()), Z_BEST_SPEED) !=
            Z_OK ||
        length > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::copy_n(stream.data(), length, data);
    return length;
}

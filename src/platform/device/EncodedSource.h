#pragma once

#include "platform/core/RegularFile.h"
#include "platform/core/Result.h"

#include <QByteArray>

#include <cstdint>

namespace platform {

// The encoded picture a reader takes: bytes already in memory, or a regular
// file read in pieces as the reader goes, so that a large file is never in
// memory whole. Either must outlive the source.
class EncodedSource {
public:
    explicit EncodedSource(const QByteArray& bytes)
        : _bytes(&bytes) {}
    explicit EncodedSource(const RegularFile::OpenFile& file)
        : _file(&file) {}

    std::int64_t size() const { return _bytes ? _bytes->size() : _file->size(); }
    // Exactly `length` bytes from `at` into `into`; false when the data ends
    // before them or the file can no longer be read.
    [[nodiscard]] bool read(std::int64_t at, std::int64_t length, void* into) const;
    // The bytes when they are in memory; null for a file.
    const QByteArray* bytes() const { return _bytes; }
    // All of it in memory, for a reader that needs the whole: the bytes
    // themselves (shared, not copied), or the whole file read.
    Result<QByteArray> whole() const;

private:
    const QByteArray* _bytes = nullptr;
    const RegularFile::OpenFile* _file = nullptr;
};

} // namespace platform

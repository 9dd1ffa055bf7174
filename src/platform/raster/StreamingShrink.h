#pragma once

#include "platform/raster/Resample.h"
#include "platform/raster/detail/BoxReduce.h"

#include <QSize>

#include <cstdint>
#include <vector>

namespace platform {

// A picture shrunk as its rows arrive, top to bottom, so that the source is
// never held whole: each row is written into a slot of the shrink's own, and
// the target's rows are made as soon as the rows they take are in. The bytes
// are those resample() makes of the whole source (the same box reduction and
// bilinear step), for a target no larger than the source and no smaller than
// 1/256 of it along either side (a shrink resample() makes in one step).
// At most one box of source rows is kept, plus two reduced rows.
class StreamingShrink {
public:
    // `target` is written row by row as the source rows come; its rows must
    // outlive the shrink.
    StreamingShrink(QSize source, PixelRows target);

    // Where the next source row goes: `source.width()` pixels.
    std::uint32_t* nextRow() { return _box.data() + std::ptrdiff_t{_rowsInBox} * _width; }
    // The row at nextRow() is written; it may complete target rows.
    void rowWritten();
    // Whether every target row has been made, so every source row is in.
    bool finished() const { return _nextTarget == _target.height; }

private:
    void reduceBox();

    int _width;
    int _height;
    PixelRows _target;
    detail::Axis _across;
    detail::Axis _down;
    std::vector<std::uint32_t> _box; // the source rows of one reduced row
    std::vector<std::uint16_t> _sums;
    std::vector<std::uint16_t> _reduced[2]; // reduced rows by their index's parity
    std::vector<std::uint8_t> _mixed;
    std::vector<std::uint16_t> _lanes;
    bool _wholeAcross;
    int _rowsInBox = 0;
    int _nextReduced = 0;
    int _nextTarget = 0;
};

} // namespace platform

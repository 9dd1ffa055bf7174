#include "platform/raster/StreamingShrink.h"

#include <algorithm>

namespace platform {

StreamingShrink::StreamingShrink(QSize source, PixelRows target)
    : _width(source.width())
    , _height(source.height())
    , _target(target)
    , _across(detail::Axis::between(source.width(), target.width))
    , _down(detail::Axis::between(source.height(), target.height))
    , _box(static_cast<std::size_t>(_down.factor) * static_cast<std::size_t>(source.width()))
    , _sums(static_cast<std::size_t>(source.width()) * 4)
    , _reduced{std::vector<std::uint16_t>(static_cast<std::size_t>(_across.reduced) * 4),
               std::vector<std::uint16_t>(static_cast<std::size_t>(_across.reduced) * 4)}
    , _mixed(static_cast<std::size_t>(_across.reduced) * 4)
    , _lanes(static_cast<std::size_t>(target.width + 1) * 4)
    , _wholeAcross(_across.isWhole()) {}

void StreamingShrink::rowWritten() {
    ++_rowsInBox;
    // The last box is cut short by the source's height.
    const int boxRows = std::min(_down.factor, _height - _nextReduced * _down.factor);
    if (_rowsInBox == boxRows) reduceBox();
}

void StreamingShrink::reduceBox() {
    const int index = _nextReduced++;
    detail::reduceRows(_box.data(), _width, _rowsInBox, _width, _across, _sums.data(),
                       _reduced[index % 2].data());
    _rowsInBox = 0;
    // Every target row that lies between this reduced row and the one before
    // it can be made now; the ones after need the next.
    for (; _nextTarget < _target.height && _down.second[_nextTarget] <= index; ++_nextTarget) {
        const std::uint16_t* top = _reduced[_down.first[_nextTarget] % 2].data();
        std::uint32_t* out = _target.pixels + std::ptrdiff_t{_nextTarget} * _target.stride;
        // A whole shrink takes each reduced pixel as it is: no mix to make.
        if (_wholeAcross && _down.weight[_nextTarget] == 0)
            detail::narrowRow(top, _target.width * 4, reinterpret_cast<std::uint8_t*>(out));
        else
            detail::sampleRow(top, _reduced[_down.second[_nextTarget] % 2].data(), _down.weight[_nextTarget],
                              _across, _target.width, _mixed.data(), _lanes.data(), out);
    }
}

} // namespace platform

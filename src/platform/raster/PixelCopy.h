#pragma once

#include "platform/raster/Bitmap.h"

#include <QPoint>
#include <QRect>

#include <cstdint>

namespace platform {

// Plain pixel moves: no blending, no resampling. Every function clips as
// CopyRegion::clip says (nothing outside either bitmap is touched; an empty or
// fully clipped region does nothing), and a target without transparency keeps
// alpha 255 whatever is written into it.

// Copies `sourceRect` of `source` to `target` at `targetPoint`, alpha included
// (the target's pixels are replaced, not blended; for source-over use draw()).
// `source` and `target` may be the same bitmap with overlapping regions.
void copyPixels(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint);

// True when every pixel has alpha 255: always for a bitmap without
// transparency, else found by reading every alpha.
bool isOpaque(const Bitmap& bitmap);

// Sets every pixel of `rect` (clipped to the bitmap) to `argb`, unpremultiplied.
void fillRect(Bitmap& target, QRect rect, std::uint32_t argb);

// The four channels, with the bit values the runtime has always used for them.
enum class Channel : std::uint32_t { Red = 1, Green = 2, Blue = 4, Alpha = 8 };

// Copies one channel of `sourceRect` into one channel of `target` at
// `targetPoint`, leaving the target's other channels as they are. Values are
// the stored, unpremultiplied ones: copying Alpha → Alpha gives the target the
// source's coverage while keeping its colours (this is how a mask is applied to
// a picture), and Red → Alpha turns a grey picture into a mask. A source without
// transparency reads alpha 255; a target without transparency ignores writes to
// its alpha. A value that is not one of the four channels does nothing.
void copyChannel(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                 Channel sourceChannel, Channel targetChannel);

} // namespace platform

#pragma once

namespace platform {

// The axes along which a drag scrolls.
enum class ScrollDirection { Horizontal, Vertical, Both };

} // namespace platform

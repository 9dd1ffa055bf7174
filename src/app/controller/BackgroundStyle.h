#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QString>

namespace app {

// The grey layer of a picture rendered again from the photo (the save, the
// export), styled in place as the canvas styles its working copy: the named
// filter, then the blur (`blur` pixels of this picture's resolution), then
// the contrast (0 to 1). Fails only when the blur cannot have its memory.
[[nodiscard]] platform::Status styleBackground(platform::Bitmap& grey, const QString& filter, double blur,
                                               double contrast);

} // namespace app

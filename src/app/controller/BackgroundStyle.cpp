/*
 * Three in-place steps share one bitmap; a failed blur returns early and leaves it filtered but
 * without its contrast step.
 */
#include "app/controller/BackgroundStyle.h"

#include "app/data/FilterTypes.h"
#include "app/lib/utils/ImageProcessing.h"
#include "platform/raster/BoxBlur.h"

namespace app {

platform::Status styleBackground(platform::Bitmap& grey, const QString& filter, double blur,
                                 double contrast) {
    FilterTypes::applyFilter(filter, grey);
    if (blur != 0) {
        const auto amount = static_cast<float>(blur);
        if (const platform::Status blurred = platform::applyBoxBlur(grey, amount, amount); !blurred)
            return platform::Status::failure(QStringLiteral("the background could not be blurred: ") +
                                             blurred.error());
    }
    // Maps the 0 to 1 contrast onto -1 to 1: 0.5 becomes 0, 0.75 becomes 0.5.
    ImageProcessing::adjustContrast(grey, grey, -1 + 2 * contrast);
    return {};
}

} // namespace app

// The JPEG reader from arbitrary bytes, with no end check before it: the
// header, the embedded profile's pieces, the warning policy, the scan bound
// and libjpeg-turbo's decode at every DCT scale (the input's length picks it),
// CMYK included.
#include "ReaderFuzzing.h"

#include "platform/device/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzzing;
    const QByteArray bytes = bytesOf(data, size);
    platform::JpegReader jpeg(bytes);
    if (!jpeg.hasHeader()) {
        if (jpeg.error().isEmpty()) fault("a header refused without a cause");
        return 0;
    }
    if (std::int64_t{jpeg.size().width()} * jpeg.size().height() > kMaxPixels) return 0;
    const int denominator = 1 << (size % 4);
    const platform::PictureRead read = jpeg.read(denominator, readOptions());
    checkRead(read);
    if (read.picture && read.picture->image.size() != jpeg.scaledSize(denominator))
        fault("a picture of another size than the scaled header's");
    return 0;
}

#include "platform/device/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

struct Source {
    const QByteArray& bytes;
    qsizetype position = 0;
};

int readBytes(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    const auto count = static_cast<int>(std::min<qsizetype>(wanted, source->bytes.size() - source->position));
    std::memcpy(into, source->bytes.constData() + source->position, static_cast<std::size_t>(count));
    source->position += count;
    return count;
}

struct GifClose {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using Gif = std::unique_ptr<GifFileType, GifClose>;

PictureRead corrupt(const char* what, int error) {
    return PictureRead::failed(
        ReadError::Corrupt,
        QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(GifErrorString(error))));
}

// The rows of a frame in the order the file holds them: top to bottom, or
// the four passes of an interlaced frame.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
        for (int y = start; y < height; y += step)
            rows.push_back(y);
    return rows;
}

// Walks over an extension's blocks, keeping a graphic control block's
// transparent colour.
int skipExtension(GifFileType* gif, int& transparentIndex) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return GIF_ERROR;
    while (block) {
        GraphicsControlBlock control{};
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4 &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparentIndex = control.TransparentColor;
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return GIF_ERROR;
    }
    return GIF_OK;
}

int skipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return GIF_ERROR;
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return GIF_ERROR;
    return GIF_OK;
}

} // namespace

bool GifReader::looksLikeGif(const QByteArray& bytes) {
    return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
}

PictureRead GifReader::read(const QByteArray& bytes, const ReadOptions& options) {
    Source source{bytes};
    int error = 0;
    const Gif gif(DGifOpen(&source, readBytes, &error));
    if (!gif) return corrupt("the GIF header", error);
    const QSize screen(gif->SWidth, gif->SHeight);
    if (screen.isEmpty())
        return PictureRead::failed(ReadError::Corrupt, QStringLiteral("the GIF screen has no pixels"));
    if (std::int64_t{screen.width()} * screen.height() > options.maxPixels)
        return PictureRead::tooManyPixels(screen, options);

    QImage image;
    bool alpha = false;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return corrupt("the GIF data", gif->Error);
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            if (skipExtension(gif.get(), transparentIndex) == GIF_ERROR)
                return corrupt("a GIF extension", gif->Error);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return corrupt("the GIF data", D_GIF_ERR_WRONG_RECORD);
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return corrupt("a GIF frame", gif->Error);
        if (!image.isNull()) {
            // Only the first frame is shown; the others need only be whole.
            if (skipImageData(gif.get()) == GIF_ERROR) return corrupt("a later GIF frame", gif->Error);
            continue;
        }
        const GifImageDesc& frame = gif->Image;
        if (std::int64_t{frame.Width} * frame.Height > options.maxPixels)
            return PictureRead::tooManyPixels(QSize(frame.Width, frame.Height), options);
        const QRect area(frame.Left, frame.Top, frame.Width, frame.Height);
        const QRect shown = area & QRect(QPoint(), screen);
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        alpha = shown != QRect(QPoint(), screen) || transparentIndex != NO_TRANSPARENT_COLOR;

        // Each index's colour: black beyond the table, or for want of one.
        std::uint32_t palette[256];
        for (int i = 0; i < 256; ++i) {
            const GifColorType* c = colours && i < colours->ColorCount ? &colours->Colors[i] : nullptr;
            palette[i] =
                c ? 0xFF000000u | std::uint32_t{c->Red} << 16 | std::uint32_t{c->Green} << 8 | c->Blue
                  : 0xFF000000u;
        }
        if (transparentIndex >= 0 && transparentIndex < 256) palette[transparentIndex] = 0;

        Result<QImage> buffer = newPictureBuffer(screen, alpha, options);
        if (!buffer) return PictureRead::noMemory(screen);
        image = std::move(buffer).value();
        if (shown != QRect(QPoint(), screen)) image.fill(0u);
        std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(frame.Width, 1)));
        for (const int y : rowOrder(frame.Height, frame.Interlace)) {
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return corrupt("the GIF frame", gif->Error);
            const int screenY = frame.Top + y;
            if (screenY < shown.top() || screenY > shown.bottom()) continue;
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(screenY));
            for (int x = shown.left(); x <= shown.right(); ++x)
                row[x] = palette[line[static_cast<std::size_t>(x - frame.Left)]];
        }
    }
    if (image.isNull())
        return PictureRead::failed(ReadError::Corrupt, QStringLiteral("the GIF holds no frame"));
    return PictureRead::succeeded({std::move(image), alpha, 1});
}

} // namespace platform

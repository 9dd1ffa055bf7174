#include "platform/device/GifReader.h"

#include "platform/device/PictureBuilder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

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

// The first frame's lines of indices from its top down. giflib hands them
// out in the file's order; an interlaced frame's four passes are therefore
// read whole first, one byte a pixel, so that its lines can be had in order.
class FrameLines {
public:
    FrameLines(GifFileType* gif, const GifImageDesc& frame)
        : _gif(gif)
        , _width(frame.Width)
        , _height(frame.Height)
        , _interlaced(frame.Interlace) {}

    // Why the lines cannot be had: an interlaced frame's indices too many to
    // hold, or its data damaged; nothing when they can.
    std::optional<PictureRead> start() {
        const std::size_t lines = _interlaced ? static_cast<std::size_t>(_height) : 1;
        _indices.reset(new (std::nothrow) GifPixelType[lines * stride()]);
        if (!_indices) return PictureRead::noMemory(QSize(_width, _height));
        if (!_interlaced) return std::nullopt;
        for (const auto& [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
            for (int y = first; y < _height; y += step)
                if (DGifGetLine(_gif, lineAt(y), _width) == GIF_ERROR)
                    return corrupt("the GIF frame", _gif->Error);
        return std::nullopt;
    }

    // The next line, or null when the data is damaged.
    const GifPixelType* next() {
        if (_interlaced) return lineAt(_read++);
        ++_read;
        return DGifGetLine(_gif, _indices.get(), _width) == GIF_ERROR ? nullptr : _indices.get();
    }

    // Reads the lines that fall below the screen, which must still be whole.
    bool skipRest() {
        while (_read < _height)
            if (!next()) return false;
        return true;
    }

private:
    std::size_t stride() const { return static_cast<std::size_t>(std::max(_width, 1)); }
    GifPixelType* lineAt(int y) { return _indices.get() + static_cast<std::size_t>(y) * stride(); }

    GifFileType* _gif;
    int _width, _height;
    bool _interlaced;
    int _read = 0;
    std::unique_ptr<GifPixelType[]> _indices;
};

// Each index's colour: black beyond the table, or for want of one; the
// transparent index clear.
std::array<std::uint32_t, 256> paletteOf(const ColorMapObject* colours, int transparentIndex) {
    std::array<std::uint32_t, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        const GifColorType* c = colours && i < colours->ColorCount ? &colours->Colors[i] : nullptr;
        palette[static_cast<std::size_t>(i)] =
            c ? 0xFF000000u | std::uint32_t{c->Red} << 16 | std::uint32_t{c->Green} << 8 | c->Blue
              : 0xFF000000u;
    }
    if (transparentIndex >= 0 && transparentIndex < 256)
        palette[static_cast<std::size_t>(transparentIndex)] = 0;
    return palette;
}

// Hands the screen's rows to `picture` from the top down: the frame's lines
// where it lies, transparent around it. Nothing when the frame is whole, else
// why not.
std::optional<PictureRead> drawScreen(GifFileType* gif, QSize screen,
                                      const std::array<std::uint32_t, 256>& palette,
                                      PictureBuilder& picture) {
    const GifImageDesc& frame = gif->Image;
    const QRect shown = QRect(frame.Left, frame.Top, frame.Width, frame.Height) & QRect(QPoint(), screen);
    FrameLines lines(gif, frame);
    if (std::optional<PictureRead> failed = lines.start()) return failed;
    for (int y = 0; y < screen.height(); ++y) {
        std::uint32_t* row = picture.row();
        if (y < frame.Top || y >= frame.Top + frame.Height) {
            std::fill_n(row, screen.width(), 0u);
            picture.rowWritten();
            continue;
        }
        const GifPixelType* line = lines.next();
        if (!line) return corrupt("the GIF frame", gif->Error);
        // An empty `shown` (the frame beside the screen) spans 0 to -1.
        std::fill_n(row, shown.left(), 0u);
        for (int x = shown.left(); x <= shown.right(); ++x)
            row[x] = palette[line[x - frame.Left]];
        std::fill(row + shown.right() + 1, row + screen.width(), 0u);
        picture.rowWritten();
    }
    if (!lines.skipRest()) return corrupt("the GIF frame", gif->Error);
    return std::nullopt;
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

    std::optional<PictureBuilder> picture;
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
        if (picture) {
            // Only the first frame is shown; the others need only be whole.
            if (skipImageData(gif.get()) == GIF_ERROR) return corrupt("a later GIF frame", gif->Error);
            continue;
        }
        const GifImageDesc& frame = gif->Image;
        if (std::int64_t{frame.Width} * frame.Height > options.maxPixels)
            return PictureRead::tooManyPixels(QSize(frame.Width, frame.Height), options);
        const QRect shown = QRect(frame.Left, frame.Top, frame.Width, frame.Height) & QRect(QPoint(), screen);
        const bool alpha = shown != QRect(QPoint(), screen) || transparentIndex != NO_TRANSPARENT_COLOR;
        Result<PictureBuilder> started = PictureBuilder::start(screen, alpha, options);
        if (!started) return PictureRead::noMemory(screen);
        picture.emplace(std::move(started).value());
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (std::optional<PictureRead> failed =
                drawScreen(gif.get(), screen, paletteOf(colours, transparentIndex), *picture))
            return std::move(*failed);
    }
    if (!picture) return PictureRead::failed(ReadError::Corrupt, QStringLiteral("the GIF holds no frame"));
    return PictureRead::succeeded(std::move(*picture).finished(1));
}

} // namespace platform

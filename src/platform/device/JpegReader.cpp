#include "platform/device/JpegReader.h"

#include "platform/device/SrgbConverter.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
// After jpeglib.h: the message numbers depend on the library version it sets.
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// libjpeg-turbo's own bound for progressive files (TJFLAG_LIMITSCANS): past
// it a crafted file costs minutes for nothing.
constexpr int kMaxScans = 500;

// Warnings that lose no picture data.
bool isHarmless(int messageCode) {
    return messageCode == JWRN_EXTRANEOUS_DATA || messageCode == JWRN_JFIF_MAJOR ||
           messageCode == JWRN_BOGUS_ICC;
}

} // namespace

// The library's state and the error handling around it. The library reports
// errors by calling back; the callbacks jump back to the call that started
// the work, so they hold nothing that needs destroying.
struct JpegReader::Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool started = false;

    static Decoder& of(j_common_ptr info) { return *reinterpret_cast<Decoder*>(info->client_data); }

    [[noreturn]] static void stop(j_common_ptr info) {
        Decoder& decoder = of(info);
        (*info->err->format_message)(info, decoder.message);
        std::longjmp(decoder.jump, 1);
    }
    static void emitMessage(j_common_ptr info, int level) {
        if (level < 0 && !isHarmless(info->err->msg_code)) stop(info);
    }
    static void watchScans(j_common_ptr info) {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        if (decompress->input_scan_number > kMaxScans) {
            Decoder& decoder = of(info);
            std::snprintf(decoder.message, sizeof decoder.message, "more than %d scans", kMaxScans);
            std::longjmp(decoder.jump, 1);
        }
    }

    Decoder() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = stop;
        errors.emit_message = emitMessage;
        info.client_data = this;
        jpeg_create_decompress(&info);
        progress.progress_monitor = watchScans;
        info.progress = &progress;
    }
    ~Decoder() { jpeg_destroy_decompress(&info); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    QString error() const { return QString::fromLocal8Bit(message); }

    // Runs `work` (calls into the library), false when the library stopped
    // it. The jump lands in this frame, so it crosses no frame of the caller's
    // that holds anything, whichever thread runs it.
    template <typename Work>
    bool guarded(Work&& work) {
        if (setjmp(jump)) return false;
        work();
        return true;
    }
};

namespace {

const unsigned char* data(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

} // namespace

JpegReader::JpegReader(const QByteArray& bytes)
    : _decoder(std::make_unique<Decoder>()) {
    Decoder& decoder = *_decoder;
    if (setjmp(decoder.jump)) {
        _error = decoder.error();
        return;
    }
    jpeg_mem_src(&decoder.info, data(bytes), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 2, 0xFFFF); // the ICC profile's pieces
    jpeg_read_header(&decoder.info, TRUE);
    const auto width = static_cast<int>(decoder.info.image_width);
    const auto height = static_cast<int>(decoder.info.image_height);
    if (width < 1 || height < 1) {
        _error = QStringLiteral("the JPEG header declares %1 x %2 pixels").arg(width).arg(height);
        return;
    }
    JOCTET* profile = nullptr;
    unsigned profileSize = 0;
    if (jpeg_read_icc_profile(&decoder.info, &profile, &profileSize)) {
        _iccProfile = QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(profileSize));
        std::free(profile);
    }
    _size = QSize(width, height);
    _fourChannel = decoder.info.jpeg_color_space == JCS_CMYK || decoder.info.jpeg_color_space == JCS_YCCK;
}

JpegReader::~JpegReader() = default;

bool JpegReader::looksLikeJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

int JpegReader::denominatorFor(int minShorterSide) const {
    if (minShorterSide <= 0 || !hasHeader()) return 1;
    // Strongest reduction first, so the first match is the cheapest. For 1000 x 750 and a minimum
    // of 180, 1/8 gives 125 x 94, too small, and 1/4 gives 250 x 188, so the answer is 4.
    for (const int denominator : {8, 4, 2}) {
        const QSize scaled = scaledSize(denominator);
        if (std::min(scaled.width(), scaled.height()) >= minShorterSide) return denominator;
    }
    return 1;
}

QSize JpegReader::scaledSize(int denominator) const {
    const auto scaled = [denominator](int side) { return (side + denominator - 1) / denominator; };
    return {scaled(_size.width()), scaled(_size.height())};
}

PictureRead JpegReader::read(int denominator, const ReadOptions& options) {
    if (!hasHeader() || _decoder->started)
        return PictureRead::failed(ReadError::Corrupt,
                                   _error.isEmpty() ? QStringLiteral("read twice") : _error);
    Decoder& decoder = *_decoder;
    decoder.started = true;
    jpeg_decompress_struct& info = decoder.info;
    const QSize size = scaledSize(denominator);
    Result<QImage> buffer = newPictureBuffer(size, false, options);
    if (!buffer) return PictureRead::noMemory(size);
    QImage image = std::move(buffer).value();
    ColourDescription colour;
    colour.iccProfile = _iccProfile;
    // Inks through their profile, if the file has one, or the plain formula.
    const SrgbConverter converter(
        colour, _fourChannel ? SrgbConverter::Layout::InvertedCmyk8 : SrgbConverter::Layout::Bgra8, options);
    std::vector<unsigned char> cmykRow(_fourChannel ? std::size_t(size.width()) * 4 : 0);
    std::vector<JSAMPROW> rows(_fourChannel ? 0 : std::size_t(size.height()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = image.scanLine(static_cast<int>(y));

    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are taken as ARGB32 words");
    const auto failed = [&decoder] { return PictureRead::failed(ReadError::Corrupt, decoder.error()); };
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(denominator);
    info.out_color_space = _fourChannel ? JCS_CMYK : JCS_EXT_BGRA;
    if (!decoder.guarded([&] { jpeg_start_decompress(&info); })) return failed();
    if (static_cast<int>(info.output_width) != size.width() ||
        static_cast<int>(info.output_height) != size.height())
        return PictureRead::failed(ReadError::Corrupt,
                                   QStringLiteral("the scaled size is not the one expected"));
    if (_fourChannel) {
        const bool decoded = decoder.guarded([&] {
            while (info.output_scanline < info.output_height) {
                const auto y = static_cast<int>(info.output_scanline);
                JSAMPROW into = cmykRow.data();
                jpeg_read_scanlines(&info, &into, 1);
                converter.convert(cmykRow.data(), reinterpret_cast<std::uint32_t*>(image.scanLine(y)),
                                  size.width());
            }
        });
        if (!decoded) return failed();
    } else {
        // The library writes straight into the picture's rows, as many as it
        // has ready at each call; the converter takes them from there.
        const bool decoded = converter.convertWhileDecoding(image, [&] {
            const JDIMENSION before = info.output_scanline;
            const bool read = decoder.guarded(
                [&] { jpeg_read_scanlines(&info, rows.data() + before, info.output_height - before); });
            return read && info.output_scanline > before ? static_cast<int>(info.output_scanline) : -1;
        });
        if (!decoded) return failed();
    }
    // Reads on to the end marker: damage after the last row counts too.
    if (!decoder.guarded([&] { jpeg_finish_decompress(&info); })) return failed();
    return PictureRead::succeeded({std::move(image), false, 1});
}

} // namespace platform

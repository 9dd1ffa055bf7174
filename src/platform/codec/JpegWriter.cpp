/*
 * Encodes rows of 32-bit pixels into a JPEG held in memory, through libjpeg. begin() checks the
 * size, starts the compressor and writes the metadata; writeRows() then feeds rows from top to
 * bottom, over as many calls as the caller likes; finish() returns the bytes once the last row is
 * in. These steps share one heap-allocated state, whose row counter is libjpeg's own. A libjpeg
 * error becomes a failed result of the step it struck, and the writer then refuses further work.
 */
#include "platform/codec/JpegWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace platform {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the setjmp of the call in progress. Between those two
// points only plain C data lives, so that no destructor is skipped.
struct JpegWriter::State {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    int width = 0;
    int height = 0;
    bool failed = false;

    State() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = [](j_common_ptr common) {
            auto* state = static_cast<State*>(common->client_data);
            (*common->err->format_message)(common, state->message);
            std::longjmp(state->jump, 1);
        };
        // Warnings (of which writing has few) are not the user's business.
        errors.output_message = [](j_common_ptr) {};
        // Set before jpeg_create_compress, which clears the struct but keeps err and client_data.
        // Both point into this object, so it must stay at one address: moving a writer moves only
        // the pointer to it.
        info.client_data = this;
    }
    ~State() {
        jpeg_destroy_compress(&info);
        std::free(output);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    Status failure(const char* doing) {
        failed = true;
        return Status::failure(QStringLiteral("JPEG %1 failed: %2")
                                   .arg(QLatin1StringView(doing), QString::fromLocal8Bit(message)));
    }
};

JpegWriter::JpegWriter(std::unique_ptr<State> state)
    : _state(std::move(state)) {}
// A moved-from writer has no state left, and writeRows() and finish() use it unchecked.
JpegWriter::JpegWriter(JpegWriter&&) noexcept = default;
JpegWriter& JpegWriter::operator=(JpegWriter&&) noexcept = default;
JpegWriter::~JpegWriter() = default;

namespace {

// Written byte by byte, so that nothing is allocated that an error's jump
// would leave behind.
void writeMarkers(jpeg_compress_struct& info, const JpegWriter::Options& options) {
    if (!options.exif.isEmpty() && options.exif.size() <= JpegWriter::kMaxExifBytes) {
        static constexpr char kHeader[] = "Exif\0";
        jpeg_write_m_header(&info, JPEG_APP0 + 1, static_cast<unsigned int>(6 + options.exif.size()));
        // The sixth byte is the literal's own terminator: the header is "Exif" and two zeros. With
        // 100 bytes of EXIF the marker declares 106.
        for (const char byte : QByteArrayView(kHeader, 6))
            jpeg_write_m_byte(&info, static_cast<unsigned char>(byte));
        for (const char byte : options.exif)
            jpeg_write_m_byte(&info, static_cast<unsigned char>(byte));
    }
    if (!options.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(options.iccProfile.constData()),
                               static_cast<unsigned int>(options.iccProfile.size()));
}

} // namespace

Result<JpegWriter> JpegWriter::begin(QSize size, const Options& options) {
    using Made = Result<JpegWriter>;
    if (size.isEmpty() || size.width() > JPEG_MAX_DIMENSION || size.height() > JPEG_MAX_DIMENSION)
        return Made::failure(
            QStringLiteral("a JPEG cannot be %1 x %2 pixels").arg(size.width()).arg(size.height()));
    auto state = std::make_unique<State>();
    State& s = *state;
    s.width = size.width();
    s.height = size.height();
    if (setjmp(s.jump)) return Made::failure(s.failure("setup").error());
    jpeg_create_compress(&s.info);
    jpeg_mem_dest(&s.info, &s.output, &s.outputSize);
    s.info.image_width = static_cast<JDIMENSION>(s.width);
    s.info.image_height = static_cast<JDIMENSION>(s.height);
    s.info.input_components = 4;
    s.info.in_color_space = JCS_EXT_BGRX; // ARGB32's bytes in memory, alpha skipped
    // Reads the input colour space, so that comes first; it also resets quality and sampling, so
    // those come after.
    jpeg_set_defaults(&s.info);
    jpeg_set_quality(&s.info, std::clamp(options.quality, 1, 100), TRUE);
    // Chroma keeps factors of 1, so 2 here halves its resolution both ways: quality 89 does, 90
    // keeps it full.
    const int sampling = options.quality >= 90 ? 1 : 2;
    s.info.comp_info[0].h_samp_factor = sampling;
    s.info.comp_info[0].v_samp_factor = sampling;
    // EXIF readers expect APP1 right after the start of the file.
    s.info.write_JFIF_header = options.exif.isEmpty() ? TRUE : FALSE;
    jpeg_start_compress(&s.info, TRUE);
    // Markers are accepted only between jpeg_start_compress and the first row.
    writeMarkers(s.info, options);
    return JpegWriter(std::move(state));
}

Status JpegWriter::writeRows(ConstPixelRows rows) {
    State& s = *_state;
    if (s.failed) return Status::failure(QStringLiteral("the JPEG failed before"));
    // With 60 of 100 rows written, at most 40 more fit. libjpeg would drop surplus rows with a
    // mere warning, which is silenced here.
    if (rows.width != s.width || rows.height < 0 ||
        rows.height > s.height - static_cast<int>(s.info.next_scanline))
        return Status::failure(
            QStringLiteral("rows of %1 x %2 do not fit the JPEG").arg(rows.width).arg(rows.height));
    // Set anew in each call: the jump point of begin() died when it returned.
    if (setjmp(s.jump)) return s.failure("write");
    for (int y = 0; y < rows.height; ++y) {
        // libjpeg takes rows as mutable pointers but only reads them.
        auto* row = const_cast<JSAMPLE*>(
            reinterpret_cast<const JSAMPLE*>(rows.pixels + std::ptrdiff_t{y} * rows.stride));
        jpeg_write_scanlines(&s.info, &row, 1);
    }
    return {};
}

Result<QByteArray> JpegWriter::finish() {
    using Made = Result<QByteArray>;
    State& s = *_state;
    if (s.failed) return Made::failure(QStringLiteral("the JPEG failed before"));
    // Checked before libjpeg is asked to finish, so the writer stays usable and the remaining rows
    // can still follow.
    if (static_cast<int>(s.info.next_scanline) != s.height)
        return Made::failure(
            QStringLiteral("the JPEG has %1 of its %2 rows").arg(s.info.next_scanline).arg(s.height));
    if (setjmp(s.jump)) return Made::failure(s.failure("finish").error());
    jpeg_finish_compress(&s.info);
    // The output pointer and size are final only after jpeg_finish_compress. The bytes are copied,
    // as the state keeps its buffer.
    QByteArray file(reinterpret_cast<const char*>(s.output), static_cast<qsizetype>(s.outputSize));
    return file;
}

} // namespace platform

// Opening a phone-camera photo: coffee_3264x2448.jpg decoded and scaled to the
// load's 1600 × 1200, the way the photo-loading command does it (libjpeg-turbo
// decodes at half size in the DCT domain, the resampler averages the rest).
// Beside it: libjpeg-turbo's own full-size decode alone (the goal: ours costs
// no more), the way Qt would do it (full decode, then its smooth scale), and
// the two steps of ours alone.
//
// The same JPEG carrying a wide-gamut ICC profile, which the load turns into
// sRGB. A 12-megapixel PNG and HEIC, made here, decoded by ours against the
// library alone (libspng, libheif); the PNG also as the load takes it, shrunk
// as its rows are decoded.
//
// Then the peak memory of opening a 100-megapixel JPEG with an orientation tag,
// and a PNG and a BMP of the same size, made here in a temporary folder: each way runs in a child process of
// its own (this program, started again with --peak), which reports the most memory it held (VmHWM of
// /proc/self/status: the peak resident set of its own address space; getrusage's ru_maxrss would carry the
// parent's over the fork).
#include "app/controller/LoadImageCommand.h"
#include "platform/device/ImageDecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include "PeerTable.h"
#include "support/MadePictures.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <libheif/heif.h>
#include <spng.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

using app::LoadImageCommand;
using platform::ImageDecoder;

namespace {

// Times the opening of pictures in this process, then measures its peak memory in child processes.
// The timed functions get their bytes before their loops, from the fixture or from pictures made
// once and kept, so reading and making stay out of the figures. After the benchmarks, main has six
// large files written and starts this program again for each file and way. The child goes straight
// to measurePeak, which prints one line that reportPeak parses, so the two formats must change
// together. A fresh process is needed because a memory high-water mark does not fall again.
const QString kPhoto = QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg");

// A file that cannot be opened gives an empty array and no message, so callers see the failure in
// what their decoder makes of no bytes.
QByteArray photoBytes() {
    QFile file(kPhoto);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The shorter-side limit lets the decoder shrink as it reads: 3264 × 2448 halves to 1632 × 1224,
// still above 1600 × 1200, and scaledCopy does the rest. It is given decoded.size as well as the
// bitmap, whose own width may already be reduced. A failure of either step comes back as null.
platform::BitmapPtr loadTheWayTheCommandDoes(const QByteArray& bytes) {
    const platform::DecodeResult decoded = ImageDecoder::decodeBytes(
        bytes, kPhoto, platform::DeviceServices::kMaxDecodePixels, LoadImageCommand::kMaxShorterSide);
    if (!decoded.ok()) return nullptr;
    auto scaled = LoadImageCommand::scaledCopy(*decoded.bitmap, decoded.size);
    return scaled.ok() ? *scaled : nullptr;
}

// The target is taken exactly as given, so the caller must keep the proportions: 3264 × 2448 and
// 1600 × 1200 are both 4:3.
QImage loadTheQtWay(const QByteArray& bytes, QSize size) {
    QImage full = QImage::fromData(bytes, "JPEG");
    return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ours(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    for (auto _ : state) {
        const platform::BitmapPtr loaded = loadTheWayTheCommandDoes(bytes);
        // The null test comes first, so a failed load is reported here too and its size is not
        // read.
        if (!loaded || loaded->width() != 1600 || loaded->height() != 1200)
            state.SkipWithError("unexpected size");
        benchmark::DoNotOptimize(loaded);
    }
}

// Passes the same shorter-side limit as the load, so this is the cost of the reduced decode and
// not of a full one.
void oursDecodeOnly(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageDecoder::decodeBytes(
            bytes, kPhoto, platform::DeviceServices::kMaxDecodePixels, LoadImageCommand::kMaxShorterSide));
}

void oursScaleOnly(benchmark::State& state) {
    // Decoded once before the loop: the timing covers the step from the already reduced bitmap to
    // the final size and no JPEG work.
    const platform::DecodeResult decoded = ImageDecoder::decodeBytes(
        photoBytes(), kPhoto, platform::DeviceServices::kMaxDecodePixels, LoadImageCommand::kMaxShorterSide);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImageCommand::scaledCopy(*decoded.bitmap, decoded.size));
}

// The full picture into a buffer of its own each time, as a decoder that
// hands the picture on must (and as ours does).
void turboFullDecode(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        unsigned char* pixels = tjAlloc(3264 * 2448 * 4);
        // Asking for the picture's own 3264 × 2448 means no scaling in the decoder. The pitch of 0
        // means rows packed at 3264 × 4 bytes, which is what the buffer is sized for.
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<unsigned long>(bytes.size()), pixels, 3264, 0, 2448, TJPF_BGRA, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        benchmark::DoNotOptimize(pixels);
        tjFree(pixels);
    }
    tjDestroy(handle);
}

// The same into one buffer reused by every run: the decode's bare cost, with
// no page of the picture's memory touched for the first time.
void turboFullDecodeReused(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    tjhandle handle = tjInitDecompress();
    // The vector fills its 31,961,088 bytes with zeros here, which touches the pages before the
    // clock starts.
    std::vector<unsigned char> pixels(std::size_t(3264) * 2448 * 4);
    for (auto _ : state) {
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<unsigned long>(bytes.size()), pixels.data(), 3264, 0, 2448, TJPF_BGRA,
                          0) != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        // The buffer is overwritten by the next run without being read, so the compiler is told
        // that its contents matter.
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
}

void qtWay(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadTheQtWay(bytes, {1600, 1200}));
}

// ---- Colour profiles and the other formats ----------------------------------------

void oursWithProfile(benchmark::State& state) {
    // The profile is put into the JPEG before the loop. The timing therefore holds the reading of
    // the profile and the colour conversion, but not the making of the file.
    const QByteArray bytes = made::jpegWithProfile(photoBytes(), made::wideGamutProfile());
    for (auto _ : state) {
        const platform::BitmapPtr loaded = loadTheWayTheCommandDoes(bytes);
        if (!loaded || loaded->width() != 1600) state.SkipWithError("unexpected size");
        benchmark::DoNotOptimize(loaded);
    }
}

// A smooth picture with grain, as a camera would give it: RGB, 3 bytes a pixel.
std::vector<unsigned char> cameraLikePixels(int width, int height) {
    std::vector<unsigned char> pixels(std::size_t(width) * height * 3);
    // The fixed seed makes the picture depend on its size alone, so two calls with the same size
    // give the same pixels. The large JPEG and the other large files rely on this to show one
    // picture.
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus. The grain is
            // taken from the top bits because the low bits of such a generator repeat after short
            // periods. The first state is 1015568748, whose top three bits give 1 and top two give
            // 0, so the first pixel is (1, 0, 90).
            state = state * 1664525u + 1013904223u;
            unsigned char* p = &pixels[(std::size_t(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / width + (state >> 29));
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = static_cast<unsigned char>(90 + (state >> 30));
        }
    return pixels;
}

// An 8-bit RGB PNG, deflated fast, rows unfiltered.
QByteArray pngOf(const std::vector<unsigned char>& rgb, int width, int height) {
    QByteArray header;
    // PNG stores numbers with the high byte first: 4000 is 0x0FA0 and goes in as 00 00 0F A0.
    for (const std::uint32_t v : {std::uint32_t(width), std::uint32_t(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(static_cast<char>((v >> shift) & 0xFF));
    // The length is given because the zero bytes would otherwise end the literal early.
    header += QByteArray("\x08\x02\x00\x00\x00", 5);
    z_stream z{};
    deflateInit(&z, 1);
    QByteArray idat;
    std::vector<unsigned char> out(1 << 20);
    const unsigned char none = 0;
    // Hands one piece of input to the running stream and appends what comes out. A completely
    // filled output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room; the same loop drains the tail on Z_FINISH.
    const auto feed = [&](const unsigned char* data, std::size_t size, int flush) {
        z.next_in = const_cast<unsigned char*>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (int y = 0; y < height; ++y) {
        // PNG wants a filter byte before the samples of each row; 0 says that they are stored as
        // they are. A 4000-pixel row thus feeds 12,001 bytes.
        feed(&none, 1, Z_NO_FLUSH);
        feed(&rgb[std::size_t(y) * width * 3], std::size_t(width) * 3, Z_NO_FLUSH);
    }
    // Ends the stream with no further input. Without it the data still held inside deflate and the
    // closing checksum would be missing.
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += made::pngChunk("IHDR", header);
    // Splits the stream into IDAT chunks of at most 16,777,216 bytes, which a reader joins again.
    // A stream of 40,000,000 bytes would give two full chunks and one of 6,445,568, as mid stops
    // at the end.
    for (qsizetype at = 0; at < idat.size(); at += 1 << 24)
        png += made::pngChunk("IDAT", idat.mid(at, 1 << 24));
    png += made::pngChunk("IEND", {});
    return png;
}

constexpr int kTwelveWidth = 4000, kTwelveHeight = 3000;

// The first call makes the pixels and both files, whichever kind is asked for, and later calls
// return the kept ones. Callers must therefore take the reference before their timed loop. Any
// kind other than "png" gives the HEIC.
const QByteArray& twelveMegapixel(const char* kind) {
    static const std::vector<unsigned char> rgb = cameraLikePixels(kTwelveWidth, kTwelveHeight);
    static const QByteArray png = pngOf(rgb, kTwelveWidth, kTwelveHeight);
    static const QByteArray heic = made::heicOf(rgb.data(), kTwelveWidth, kTwelveHeight, 85);
    return std::strcmp(kind, "png") == 0 ? png : heic;
}

// The kind is a template argument so that each format becomes a plain function with the signature
// that add in main takes. No shorter-side limit is passed, which makes this the full decode to set
// against the library's own.
template <const char* kind>
void oursDecode(benchmark::State& state) {
    const QByteArray& bytes = twelveMegapixel(kind);
    for (auto _ : state) {
        const platform::DecodeResult decoded = ImageDecoder::decodeBytes(bytes, QString::fromLatin1(kind));
        if (!decoded.ok()) state.SkipWithError(decoded.error.description.toStdString().c_str());
        benchmark::DoNotOptimize(decoded);
    }
}

// The 12-megapixel PNG as the load asks for it: shrunk to the load's shorter
// side (by 2 here) on the way.
void oursPngLoad(benchmark::State& state) {
    const QByteArray& bytes = twelveMegapixel("png");
    for (auto _ : state) {
        const platform::DecodeResult decoded = ImageDecoder::decodeBytes(
            bytes, QStringLiteral("png"), platform::DeviceServices::kMaxDecodePixels,
            LoadImageCommand::kMaxShorterSide);
        // Success is tested before the bitmap is touched. A width of 2000 proves that the
        // shrinking took place: by 2 the shorter side is 1500, still above the load's 1200, while
        // by 3 it would be 1000.
        if (!decoded.ok() || decoded.bitmap->width() != kTwelveWidth / 2)
            state.SkipWithError("unexpected picture");
        benchmark::DoNotOptimize(decoded);
    }
}

void spngAlone(benchmark::State& state) {
    const QByteArray& bytes = twelveMegapixel("png");
    for (auto _ : state) {
        spng_ctx* context = spng_ctx_new(0);
        spng_set_png_buffer(context, bytes.constData(), std::size_t(bytes.size()));
        std::size_t size = 0;
        // The library works out the room for the chosen format, here 4000 × 3000 × 4 = 48,000,000
        // bytes. Allocating and clearing that buffer is part of the measured time.
        spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size);
        std::vector<unsigned char> pixels(size);
        if (spng_decode_image(context, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            state.SkipWithError("libspng refused the picture");
        benchmark::DoNotOptimize(pixels.data());
        spng_ctx_free(context);
    }
}

void libheifAlone(benchmark::State& state) {
    const QByteArray& bytes = twelveMegapixel("heic");
    for (auto _ : state) {
        heif_context* context = heif_context_alloc();
        // The context reads straight from the array, so the bytes must outlive it; they do, being
        // kept until the program ends.
        heif_context_read_from_memory_without_copy(context, bytes.constData(), std::size_t(bytes.size()),
                                                   nullptr);
        heif_image_handle* handle = nullptr;
        heif_context_get_primary_image_handle(context, &handle);
        heif_image* image = nullptr;
        if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                .code != heif_error_Ok)
            state.SkipWithError("libheif refused the picture");
        benchmark::DoNotOptimize(image);
        // The picture and its handle are released before the context they came from, and inside
        // the loop, so that no run holds the memory of an earlier one.
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
}

// Named arrays, because a template argument cannot point to a string literal. Their text also
// picks the picture in twelveMegapixel and is the name handed to the decoder.
constexpr char kPng[] = "png";
constexpr char kHeic[] = "heic";

// ---- Peak memory --------------------------------------------------------------------

constexpr int kBigWidth = 12000, kBigHeight = 8333; // 99,996,000 pixels

// SOI, then an EXIF segment whose only tag is orientation 6 (a quarter turn clockwise).
QByteArray withOrientationSix(const QByteArray& jpeg) {
    const QByteArray tiff(
        "MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 22);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff + QByteArray(4, '\0');
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment's length counts its own two bytes but not the marker. The body is 6 + 22 + 4
    // = 32 bytes, so 34 is written, high byte first.
    segment.append(static_cast<char>((body.size() + 2) >> 8));
    segment.append(static_cast<char>((body.size() + 2) & 0xFF));
    // The first two bytes are the start marker, which must stay in front; the new segment goes
    // directly behind it and the rest of the file follows unchanged.
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// A 100-megapixel JPEG of the camera-like picture.
bool writeBigJpeg(const QString& path) {
    const std::vector<unsigned char> pixels = cameraLikePixels(kBigWidth, kBigHeight);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer and size 0, the library allocates the output itself. It must go
    // back through tjFree, after the bytes have been copied out.
    const bool made = tjCompress2(handle, pixels.data(), kBigWidth, 0, kBigHeight, TJPF_RGB, &jpeg, &size,
                                  TJSAMP_420, 90, 0) == 0;
    tjDestroy(handle);
    if (!made) return false;
    const QByteArray bytes =
        withOrientationSix(QByteArray(reinterpret_cast<const char*>(jpeg), qsizetype(size)));
    tjFree(jpeg);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// In the child: open `path` one way, print the result's size and the peak.
// Ours is handed the file's name, as the app hands it a picked photo.
int measurePeak(const char* way, const char* path) {
    // Kept outside the block so that the size outlives the pictures. They are freed before the
    // status file is read, which does not lower the peak already recorded.
    QSize size;
    {
        if (std::strcmp(way, "ours") == 0) {
            platform::DecodeResult decoded = ImageDecoder::decode(
                platform::MediaPromise::fromFile(QString::fromLocal8Bit(path)),
                platform::DeviceServices::kMaxDecodePixels, LoadImageCommand::kMaxShorterSide);
            // The return value becomes the child's exit code, which reportPeak prints: 2 for a
            // picture that could not be read, 3 for a failed scaling, 4 for no status file.
            if (!decoded.ok()) return 2;
            auto scaled = LoadImageCommand::scaledCopy(*decoded.bitmap, decoded.size);
            if (!scaled.ok()) return 3;
            size = QSize((*scaled)->width(), (*scaled)->height());
        } else {
            // The limit is in megabytes. At 4 bytes a pixel this picture takes about 381 MB, more
            // than Qt 6 allows by default, and the reader would refuse it.
            QImageReader::setAllocationLimit(2048);
            QImageReader reader(QString::fromLocal8Bit(path));
            // Qt leaves the orientation tag alone unless asked. With it applied, the tagged JPEG
            // comes out as 8333 × 12000, and the target size is worked out from the turned
            // picture.
            reader.setAutoTransform(true);
            const QImage full = reader.read();
            if (full.isNull()) return 2;
            const QSize target = LoadImageCommand::scaledSize(full.width(), full.height());
            size = full.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).size();
        }
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 4;
    long peakKb = 0;
    // The line looks like "VmHWM:  123456 kB": the six characters of the label are cut off, the
    // blanks trimmed, and the part before the next space is the number. If no such line is found
    // the peak stays 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) peakKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("%d %d %ld\n", size.width(), size.height(), peakKb);
    return 0;
}

// An uncompressed 24-bit bitmap, bottom row first.
bool writeBigBmp(const QString& path, const std::vector<unsigned char>& rgb) {
    // A BMP row is padded to a multiple of 4 bytes. Here 12000 × 3 = 36000 already is one, so
    // nothing is added. The pixels start after the 14-byte file header and the 40-byte picture
    // header.
    const std::uint32_t stride = (kBigWidth * 3 + 3) / 4 * 4, offset = 54;
    QByteArray header("BM", 2);
    // Writes the low byte first, as BMP wants: 54 in four bytes is 36 00 00 00 in hexadecimal.
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The file size is 54 + 36000 × 8333 = 299,988,054, which fits the 32-bit field.
    put(offset + stride * kBigHeight, 4), put(0, 4), put(offset, 4);
    put(40, 4), put(kBigWidth, 4), put(kBigHeight, 4), put(1, 2), put(24, 2), put(0, 4), put(0, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size()) return false;
    QByteArray row(stride, '\0');
    for (int y = kBigHeight - 1; y >= 0; --y) {
        const unsigned char* in = &rgb[std::size_t(y) * kBigWidth * 3];
        for (int x = 0; x < kBigWidth; ++x) {
            // The source holds red, green, blue and the file wants blue, green, red, so the outer
            // two change places.
            row[x * 3] = static_cast<char>(in[x * 3 + 2]);
            row[x * 3 + 1] = static_cast<char>(in[x * 3 + 1]);
            row[x * 3 + 2] = static_cast<char>(in[x * 3]);
        }
        if (file.write(row) != row.size()) return false;
    }
    return true;
}

// Empty bytes count as failure, which is how a failed webpOf reaches reportPeaks; the test comes
// first, so no empty file is created.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A lossy WebP at the fastest method: its decode, not its encode, is measured.
QByteArray webpOf(const std::vector<unsigned char>& rgb) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
    config.method = 0;
    // WebP allows at most 16383 pixels a side, so kBigWidth and kBigHeight must stay below that.
    picture.width = kBigWidth;
    picture.height = kBigHeight;
    QByteArray bytes;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // If the import or the encoding fails, bytes stays empty and the clean-up below still runs.
    // The bytes are copied out before the writer's memory is cleared.
    if (WebPPictureImportRGB(&picture, rgb.data(), kBigWidth * 3) && WebPEncode(&config, &picture))
        bytes = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

// A GIF of the picture in a 6 × 6 × 6 colour cube.
bool writeBigGif(const QString& path, const std::vector<unsigned char>& rgb) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(qPrintable(path), false, &error);
    if (!gif) return false;
    // The table has 256 entries because a GIF colour map's length must be a power of two; the 40
    // past the cube stay black and are not used by the rows below.
    GifColorType colours[256] = {};
    for (int i = 0; i < 216; ++i)
        colours[i] = {static_cast<GifByteType>(i / 36 * 51), static_cast<GifByteType>(i / 6 % 6 * 51),
                      static_cast<GifByteType>(i % 6 * 51)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool made = map && EGifPutScreenDesc(gif, kBigWidth, kBigHeight, 8, 0, map) == GIF_OK &&
                EGifPutImageDesc(gif, 0, 0, kBigWidth, kBigHeight, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(kBigWidth);
    for (int y = 0; made && y < kBigHeight; ++y) {
        const unsigned char* in = &rgb[std::size_t(y) * kBigWidth * 3];
        // Each sample falls into one of six steps, and the three steps are the digits of the index
        // in base 6. (200, 100, 50) gives steps 4, 2 and 1, so 4 × 36 + 2 × 6 + 1 = 157, and entry
        // 157 of the map is (204, 102, 51).
        for (int x = 0; x < kBigWidth; ++x)
            row[x] = static_cast<GifPixelType>(in[x * 3] * 6 / 256 * 36 + in[x * 3 + 1] * 6 / 256 * 6 +
                                               in[x * 3 + 2] * 6 / 256);
        made = EGifPutLine(gif, row.data(), kBigWidth) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close stands before made in the test, so the file is closed even when a row failed.
    return EGifCloseFile(gif, &error) == GIF_OK && made;
}

void reportPeak(const QByteArray& self, const QString& big) {
    std::printf("\nPeak memory opening %s, %d x %d (%lld bytes), child processes:\n",
                qPrintable(QFileInfo(big).fileName()), kBigWidth, kBigHeight,
                static_cast<long long>(QFile(big).size()));
    for (const char* way : {"ours", "qt"}) {
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {QStringLiteral("--peak"), QString::fromLatin1(way), big});
        // Waits up to two minutes for the child. The ways run one after the other, so they do not
        // compete for memory.
        child.waitForFinished(120000);
        int width = 0, height = 0;
        long peakKb = 0;
        const QByteArray out = child.readAllStandardOutput();
        // A child that failed, or whose line does not hold three numbers, gets a line of its own
        // and the next way is still tried.
        if (child.exitCode() != 0 ||
            std::sscanf(out.constData(), "%d %d %ld", &width, &height, &peakKb) != 3) {
            std::printf("  %-34s failed (exit %d)\n", way, child.exitCode());
            continue;
        }
        std::printf("  %-34s %6.1f MB peak resident, result %d x %d\n",
                    std::strcmp(way, "ours") == 0 ? "ours (our decoder, turn, average)"
                                                  : "Qt (its reader, turn, scale)",
                    peakKb / 1024.0, width, height);
    }
}

void reportPeaks(const QByteArray& self) {
    // The folder and its files are deleted when this goes out of scope, so it must live until the
    // last child has ended.
    QTemporaryDir folder;
    const QString jpeg = folder.filePath(QStringLiteral("oriented_100mp.jpg"));
    const QString png = folder.filePath(QStringLiteral("100mp.png"));
    const QString bmp = folder.filePath(QStringLiteral("100mp.bmp"));
    const QString webp = folder.filePath(QStringLiteral("100mp.webp"));
    const QString gif = folder.filePath(QStringLiteral("100mp.gif"));
    const QString heic = folder.filePath(QStringLiteral("100mp.heic"));
    bool made = folder.isValid() && writeBigJpeg(jpeg);
    if (made) {
        // Made after writeBigJpeg has freed its own copy, and freed at the end of this block. Two
        // pixel arrays of 299,988,000 bytes are thus not held at once, and neither is held while
        // the children run.
        const std::vector<unsigned char> rgb = cameraLikePixels(kBigWidth, kBigHeight);
        made = writeBytes(png, pngOf(rgb, kBigWidth, kBigHeight)) && writeBigBmp(bmp, rgb) &&
               writeBytes(webp, webpOf(rgb)) && writeBigGif(gif, rgb) &&
               writeBytes(heic, made::heicOf(rgb.data(), kBigWidth, kBigHeight, 50));
    }
    if (!made) {
        std::printf("\nPeak memory: could not make the 100-megapixel pictures\n");
        return;
    }
    for (const QString& big : {jpeg, png, bmp, webp, gif, heic})
        reportPeak(self, big);
}

} // namespace

int main(int argc, char** argv) {
    // Comes before the application object and the benchmark set-up, so that the child's peak holds
    // the opening of the picture and little else.
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return measurePeak(argv[2], argv[3]);
    QCoreApplication application(argc, argv); // for the child processes
    benchmark::Initialize(&argc, argv);
    // Real time is used because processor time of the calling thread would leave out work done on
    // other threads.
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("ours/load/3264x2448", ours);
    // A peer carries the same name as ours after the first slash. That is why turboFullDecode and
    // spngAlone are registered twice: each stands beside two of our measurements.
    add("peer/load/3264x2448", turboFullDecode);
    add("qt/load/3264x2448", qtWay);
    add("turboReusedBuffer/load/3264x2448", turboFullDecodeReused);
    add("ours/decodeOnly/3264x2448", oursDecodeOnly);
    add("ours/scaleOnly/3264x2448", oursScaleOnly);
    add("ours/loadWithProfile/3264x2448", oursWithProfile);
    add("peer/loadWithProfile/3264x2448", turboFullDecode);
    add("ours/pngDecode/4000x3000", oursDecode<kPng>);
    add("peer/pngDecode/4000x3000", spngAlone);
    add("ours/pngLoad/4000x3000", oursPngLoad);
    add("peer/pngLoad/4000x3000", spngAlone);
    add("ours/heicDecode/4000x3000", oursDecode<kHeic>);
    add("peer/heicDecode/4000x3000", libheifAlone);
    PeerTable reporter(
        "peer/", "turbo",
        "ours/load: decode at 1/2 + average to 1600 x 1200; turbo: libjpeg-turbo's full-size decode "
        "alone; loadWithProfile: the same JPEG with an Adobe RGB profile, turned into sRGB; pngDecode and "
        "heicDecode: our full decode against libspng's and libheif's alone (the 'turbo' column); pngLoad: "
        "ours shrunk by 2 for the load against libspng's full decode alone; qt/load "
        "above: "
        "Qt's full decode + smooth scale.");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reportPeaks(QCoreApplication::applicationFilePath().toLocal8Bit());
    return 0;
}

// The raster hot paths beside their peers, in one run: the colour matrix and the
// box blur against OpenCV (cv::transform with a 4 × 5 matrix, cv::blur with the
// same taps and replicated borders), a plain memcpy of the same bytes, and a
// scaled smooth draw, an overlaid grain and the vintage vignette against
// QPainter. OpenCV runs single-threaded; QPainter may use Qt's own worker
// threads; ours spreads pictures above 2 megapixels over the cores the process
// may use, so `taskset -c 0` gives single-thread figures and `taskset -c 0,1`
// two-core ones. After the runs a table gives each operation's best time and
// its multiple of the peers'.

#include "platform/raster/BitmapDraw.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/ColorMatrix.h"
#include "platform/raster/GradientFill.h"
#include "platform/raster/detail/PlaneBlur.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include "PeerTable.h"

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Size {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

const std::vector<Size> kSizes = {{597, 448}, {1600, 1200}, {2880, 2160}};
const std::vector<int> kBlurAmounts = {2, 8, 24, 60};

// A photo-like opaque picture: smooth gradients with some grain.
Bitmap picture(Size size) {
    Bitmap b = std::move(Bitmap::create(size.width, size.height, true, 0xFF000000u)).value();
    std::uint32_t state = 1;
    for (int y = 0; y < size.height; ++y) {
        std::uint32_t* row = b.scanLine(y);
        for (int x = 0; x < size.width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t grain = (state >> 28) & 0x0F;
            const std::uint32_t r = (x * 255 / size.width + grain) & 0xFF,
                                g = (y * 255 / size.height + grain) & 0xFF;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | ((r + g) / 2);
        }
    }
    return b;
}

// Saturation 1.6 followed by a hue turn of 30°: the kind of matrix the colour
// layer runs, alpha row the identity.
ColorMatrixValues colourLayerMatrix() {
    const double wr = 0.212671, wg = 0.71516, wb = 0.072169, s = 1.6, i = 1 - s;
    const double sat[3][3] = {
        {i * wr + s, i * wg, i * wb}, {i * wr, i * wg + s, i * wb}, {i * wr, i * wg, i * wb + s}};
    const double t = 30 * M_PI / 180, c = std::cos(t), n = std::sin(t);
    const double hue[3][3] = {
        {wr + c * (1 - wr) - n * wr, wg - c * wg - n * wg, wb - c * wb + n * (1 - wb)},
        {wr - c * wr + 0.143 * n, wg + c * (1 - wg) + 0.14 * n, wb - c * wb - 0.283 * n},
        {wr - c * wr - n * (1 - wr), wg - c * wg + n * wg, wb + c * (1 - wb) + n * wb}};
    ColorMatrixValues m = kIdentityColorMatrix;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += hue[row][k] * sat[k][column];
            m[row * 5 + column] = static_cast<float>(v);
        }
    return m;
}

// A matrix that also mixes alpha, for the general kernel.
ColorMatrixValues generalMatrix() {
    ColorMatrixValues m = colourLayerMatrix();
    m[3] = 0.1f;
    m[15] = 0.2f;
    m[18] = 0.8f;
    m[19] = 10;
    return m;
}

void setPixels(benchmark::State& state, Size size) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size.width * size.height * 4);
    state.counters["Mpx/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * size.width * size.height / 1e6,
                           benchmark::Counter::kIsRate);
}

void colourMatrix(benchmark::State& state, Size size, ColorMatrixValues m) {
    const Bitmap source = picture(size);
    Bitmap target = std::move(Bitmap::create(size.width, size.height)).value();
    for (auto _ : state) {
        applyColorMatrix(source, source.rect(), target, QPoint(0, 0), m);
        benchmark::DoNotOptimize(target.bits());
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

// The same picture with alpha falling off to the right, as a mask or a cut-out has.
Bitmap translucentPicture(Size size) {
    Bitmap b = picture(size);
    for (int y = 0; y < size.height; ++y) {
        std::uint32_t* row = b.scanLine(y);
        for (int x = 0; x < size.width; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(255 - x * 255 / size.width) << 24);
    }
    return b;
}

// One 8-bit channel, as the canvas's mask and the glow's coverage are blurred:
// the plane of a 1024 × 768 window's mask (597 × 448), into another plane.
constexpr Size kPlane{597, 448};

std::vector<std::uint8_t> planeOf(Size size) {
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(size.width) * size.height);
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<std::uint8_t>(i % 1103 < 600 ? 255 : (i * 7) & 0xFF);
    return plane;
}

void planeBlur(benchmark::State& state, int amount) {
    const std::vector<std::uint8_t> source = planeOf(kPlane);
    std::vector<std::uint8_t> target(source.size());
    const auto window = [&](int extent) { return detail::BlurWindow::forAmount(float(amount), extent); };
    for (auto _ : state) {
        detail::PlaneBlur<std::uint8_t, 1> blur(kPlane.width, kPlane.height, window(kPlane.width),
                                                window(kPlane.height));
        blur.runBytes(
            0, kPlane.height, 0, kPlane.width,
            [&](int y) { return source.data() + static_cast<std::ptrdiff_t>(y) * kPlane.width; },
            [&](int y) { return target.data() + static_cast<std::ptrdiff_t>(y) * kPlane.width; });
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setPixels(state, kPlane);
}

void planeMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> from = planeOf(kPlane);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setPixels(state, kPlane);
}

// The pictures the blur is timed on: opaque in a bitmap that may hold
// transparency (every row is checked as it is read), translucent, or opaque
// in a bitmap without transparency (the save's grey layer).
enum class BlurPicture { opaque, translucent, withoutAlpha };

void boxBlur(benchmark::State& state, Size size, int amount, BlurPicture kind = BlurPicture::opaque) {
    const Bitmap source = kind == BlurPicture::translucent ? translucentPicture(size)
                          : kind == BlurPicture::withoutAlpha
                              ? std::move(Bitmap::fromImage(picture(size).image(), false)).value()
                              : picture(size);
    Bitmap target = std::move(Bitmap::create(size.width, size.height)).value();
    for (auto _ : state) {
        if (!applyBoxBlur(source, source.rect(), target, QPoint(0, 0), float(amount), float(amount)).ok())
            state.SkipWithError("blur failed");
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

void memcpyPeer(benchmark::State& state, Size size) {
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

// The save path's final step: a picture scaled up 1.8× with smoothing.
void drawScaled(benchmark::State& state) {
    const Bitmap source = picture({1600, 1200});
    Bitmap target = std::move(Bitmap::create(2880, 2160, true, 0)).value();
    DrawOptions o;
    o.transform = QTransform::fromScale(1.8, 1.8);
    o.smoothing = true;
    for (auto _ : state) {
        if (!draw(source, target, o).ok()) {
            state.SkipWithError("no memory for the draw");
            break;
        }
        benchmark::ClobberMemory();
    }
    setPixels(state, {2880, 2160});
}

void drawScaledQPainter(benchmark::State& state) {
    const QImage source = picture({1600, 1200}).image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage target(2880, 2160, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(QTransform::fromScale(1.8, 1.8));
        p.drawImage(0, 0, source);
        p.end();
        benchmark::ClobberMemory();
    }
    setPixels(state, {2880, 2160});
}

// The vintage grain: a 512 × 512 noise picture scaled to cover 1600 × 1200
// without smoothing, overlaid at 45 % over an opaque picture.
Bitmap grainPicture() {
    Bitmap b = std::move(Bitmap::create(512, 512)).value();
    std::uint32_t state = 7;
    for (int y = 0; y < 512; ++y) {
        std::uint32_t* row = b.scanLine(y);
        for (int x = 0; x < 512; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t v = state >> 24;
            row[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
        }
    }
    return b;
}

void drawOverlay(benchmark::State& state, Size size) {
    const Bitmap grain = grainPicture();
    Bitmap target = picture(size);
    const double k = std::max(size.width / 512.0, size.height / 512.0);
    DrawOptions o;
    o.transform = QTransform::fromScale(k, k);
    o.mode = CompositeMode::Overlay;
    o.colorTransform = ChannelTransform::opacity(0.45);
    for (auto _ : state) {
        if (!draw(grain, target, o).ok()) {
            state.SkipWithError("no memory for the draw");
            break;
        }
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

void drawOverlayQPainter(benchmark::State& state, Size size) {
    const QImage grain = grainPicture().image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage target = picture(size).image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double k = std::max(size.width / 512.0, size.height / 512.0);
    for (auto _ : state) {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.setOpacity(0.45);
        p.setTransform(QTransform::fromScale(k, k));
        p.drawImage(0, 0, grain);
        p.end();
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

// The vintage vignette: black from 0 to 25 % opacity between ratios 92 and
// 135 of a circle of 819.2 pixels, drawn over an opaque picture.
void vignette(benchmark::State& state, Size size) {
    Bitmap target = picture(size);
    const RadialGradient gradient = RadialGradient::circle({size.width / 2.0, size.height / 2.0}, 819.2,
                                                           {{0x000000, 0, 92}, {0x000000, 0.25, 135}});
    for (auto _ : state) {
        drawRadialGradient(target, target.rect(), gradient);
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

void vignetteQPainter(benchmark::State& state, Size size) {
    QImage target = picture(size).image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRadialGradient gradient(QPointF(size.width / 2.0, size.height / 2.0), 819.2);
    gradient.setColorAt(92 / 255.0, QColor(0, 0, 0, 0));
    gradient.setColorAt(135 / 255.0, QColor(0, 0, 0, 64));
    for (auto _ : state) {
        QPainter p(&target);
        p.fillRect(target.rect(), gradient);
        p.end();
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

#ifdef HUVELA_HAVE_OPENCV
cv::Mat matOf(const Bitmap& b) {
    return cv::Mat(b.height(), b.width(), CV_8UC4, const_cast<std::uint32_t*>(b.bits()),
                   b.pixelsPerLine() * 4);
}

void colourMatrixOpenCv(benchmark::State& state, Size size, ColorMatrixValues m) {
    const Bitmap sourceBitmap = picture(size);
    const cv::Mat source = matOf(sourceBitmap).clone();
    cv::Mat target(size.height, size.width, CV_8UC4);
    // Memory order is B, G, R, A: reorder rows and columns to match.
    const int order[4] = {2, 1, 0, 3};
    cv::Mat matrix(4, 5, CV_32F);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            matrix.at<float>(row, column) = m[order[row] * 5 + order[column]];
        matrix.at<float>(row, 4) = m[order[row] * 5 + 4];
    }
    for (auto _ : state) {
        cv::transform(source, target, matrix);
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}

void planeBlurOpenCv(benchmark::State& state, int amount) {
    std::vector<std::uint8_t> bytes = planeOf(kPlane);
    const cv::Mat source(kPlane.height, kPlane.width, CV_8UC1, bytes.data());
    cv::Mat target(kPlane.height, kPlane.width, CV_8UC1);
    const int taps = amount % 2 == 0 ? amount + 1 : amount;
    for (auto _ : state) {
        cv::blur(source, target, cv::Size(taps, taps), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
    setPixels(state, kPlane);
}

// A translucent picture is blurred premultiplied, as ours blurs it inside.
void boxBlurOpenCv(benchmark::State& state, Size size, int amount, bool translucent = false) {
    const QImage image = (translucent ? translucentPicture(size) : picture(size))
                             .image()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const cv::Mat source =
        cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                static_cast<std::size_t>(image.bytesPerLine()))
            .clone();
    cv::Mat target(size.height, size.width, CV_8UC4);
    // An amount a reaches a/2 on each side: a + 1 taps for even a (half-weight
    // ends), a taps for odd a.
    const int taps = amount % 2 == 0 ? amount + 1 : amount;
    for (auto _ : state) {
        cv::blur(source, target, cv::Size(taps, taps), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
    setPixels(state, size);
}
#endif

void registerAll() {
#ifdef HUVELA_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    auto add = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const Size& size : kSizes) {
        const std::string s = size.name();
        add("memcpy/" + s, [size](benchmark::State& st) { memcpyPeer(st, size); });
        add("ours/colorMatrix/" + s,
            [size](benchmark::State& st) { colourMatrix(st, size, colourLayerMatrix()); });
        add("ours/colorMatrixGeneral/" + s,
            [size](benchmark::State& st) { colourMatrix(st, size, generalMatrix()); });
#ifdef HUVELA_HAVE_OPENCV
        add("peer/colorMatrix/" + s,
            [size](benchmark::State& st) { colourMatrixOpenCv(st, size, colourLayerMatrix()); });
        add("peer/colorMatrixGeneral/" + s,
            [size](benchmark::State& st) { colourMatrixOpenCv(st, size, generalMatrix()); });
#endif
        for (int amount : kBlurAmounts) {
            const std::string n = "boxBlur" + std::to_string(amount) + "/" + s;
            add("ours/" + n, [size, amount](benchmark::State& st) { boxBlur(st, size, amount); });
#ifdef HUVELA_HAVE_OPENCV
            add("peer/" + n, [size, amount](benchmark::State& st) { boxBlurOpenCv(st, size, amount); });
#endif
        }
    }
    // Translucent pictures take the premultiplied 16-bit path; OpenCV blurs the
    // premultiplied 8-bit picture (and leaves dividing alpha out to the caller).
    add("ours/boxBlurTranslucent8/1600x1200", [](benchmark::State& st) {
        boxBlur(st, {1600, 1200}, 8, BlurPicture::translucent);
    });
    for (const Size& size : {Size{1600, 1200}, Size{2880, 2160}})
        add("ours/boxBlurWithoutAlpha8/" + size.name(),
            [size](benchmark::State& st) { boxBlur(st, size, 8, BlurPicture::withoutAlpha); });
#ifdef HUVELA_HAVE_OPENCV
    add("peer/boxBlurTranslucent8/1600x1200", [](benchmark::State& st) {
        boxBlurOpenCv(st, {1600, 1200}, 8, true);
    });
#endif
    add("memcpy/plane597x448", planeMemcpy);
    for (int amount : {2, 8, 24}) {
        const std::string n = "planeBlur" + std::to_string(amount) + "/plane597x448";
        add("ours/" + n, [amount](benchmark::State& st) { planeBlur(st, amount); });
#ifdef HUVELA_HAVE_OPENCV
        add("peer/" + n, [amount](benchmark::State& st) { planeBlurOpenCv(st, amount); });
#endif
    }
    add("ours/drawSmooth1.8x/2880x2160", drawScaled);
    add("peer/drawSmooth1.8x/2880x2160", drawScaledQPainter);
    add("memcpy/2880x2160", [](benchmark::State& st) { memcpyPeer(st, {2880, 2160}); });
    for (const Size& size : {Size{1600, 1200}, Size{2880, 2160}}) {
        const std::string s = size.name();
        add("ours/drawOverlayGrain/" + s, [size](benchmark::State& st) { drawOverlay(st, size); });
        add("peer/drawOverlayGrain/" + s, [size](benchmark::State& st) { drawOverlayQPainter(st, size); });
        add("ours/vignette/" + s, [size](benchmark::State& st) { vignette(st, size); });
        add("peer/vignette/" + s, [size](benchmark::State& st) { vignetteQPainter(st, size); });
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
#ifdef HUVELA_HAVE_OPENCV
    PeerTable reporter("peer/", "peer");
#else
    PeerTable reporter(
        "peer/", "peer",
        "OpenCV peer missing: built without OpenCV, so only memcpy and QPainter are compared.");
#endif
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#include "app/controller/SaveImageCommand.h"

#include "app/controller/BackgroundStyle.h"
#include "app/dialogs/ReviewDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/SettingsEvent.h"
#include "app/events/ToasterEvent.h"
#include "app/lib/components/Image.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/ChannelMatrix.h"
#include "app/lib/utils/Devices.h"
#include "app/lib/utils/ImageWriter.h"
#include "app/model/MainModel.h"
#include "platform/device/DeviceServices.h"
#include "platform/device/ProcessMemory.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/display/render/Renderer.h"
#include "platform/events/ErrorEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/framework/Injector.h"
#include "platform/raster/ParallelPixels.h"

#include <QDebug>
#include <QDir>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace app {
namespace {

using platform::Bitmap;
using platform::BitmapPtr;
using Rendered = platform::Result<BitmapPtr>;

platform::Scheduler& scheduler() {
    return platform::Runtime::current()->scheduler();
}

std::int64_t totalMemory() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    return device ? device->memory().totalBytes : 0;
}

// The colour layer is drawn through the mask in bands of output rows: the
// masked layer needs a picture of its own, and the mask one of its coverage,
// each as large as what is drawn. A band keeps each about this small, while
// it is still large enough for the renderer to share it out over the cores.
constexpr std::int64_t kMaskedBandBytes = std::int64_t{4} << 20;
// Band heights are whole multiples of this.
constexpr int kBandRowStep = 64;

int maskedBandRows(int width) {
    const std::int64_t rows = kMaskedBandBytes / (std::int64_t{width} * 4);
    return static_cast<int>(std::max<std::int64_t>(kBandRowStep, rows / kBandRowStep * kBandRowStep));
}

// Draws `layer` through `transform` into `output`, `bandRows` rows at a time
// (all at once when that covers the output). Each band is the same drawing
// clipped to its rows.
void drawInBands(platform::DisplayObject& layer, const QTransform& transform, QImage& output, int bandRows) {
    platform::Renderer renderer;
    platform::RenderOptions options;
    options.smoothing = true;
    options.useCaches = false;
    // The picture's edges are the output's: each of its pixels is covered whole.
    options.antialiasing = false;
    options.matrix = transform;
    QPainter painter(&output);
    for (int top = 0; top < output.height(); top += bandRows) {
        painter.setClipRect(QRect(0, top, output.width(), std::min(bandRows, output.height() - top)));
        renderer.render(layer, painter, options);
    }
}

// Leaves only some of a container's children as they were, hiding the
// rest, and puts back what each showed when it goes.
class ShownChildren {
public:
    explicit ShownChildren(platform::DisplayObjectContainer& container)
        : _children(container.children()) {
        _visible.reserve(_children.size());
        for (const auto& child : _children)
            _visible.push_back(child->visible());
    }
    ShownChildren(const ShownChildren&) = delete;
    ShownChildren& operator=(const ShownChildren&) = delete;
    ~ShownChildren() { showOnly(0, static_cast<int>(_children.size())); }

    // The children from `first` up to (not including) `last` as they were; the others hidden.
    void showOnly(int first, int last) {
        for (int i = 0; i < static_cast<int>(_children.size()); ++i)
            _children[std::size_t(i)]->setVisible(i >= first && i < last && _visible[std::size_t(i)]);
    }

private:
    const std::vector<platform::DisplayObjectPtr> _children;
    std::vector<bool> _visible;
};

// The canvas's colour and grey pictures are swapped for full-resolution
// copies while the output is drawn; this puts the canvas's own back, whatever
// way the render ends.
class SwappedPictures {
public:
    SwappedPictures(Image& colour, Image& grey)
        : _colour(colour)
        , _grey(grey)
        , _keptColour(colour.bitmapData())
        , _keptGrey(grey.bitmapData()) {}
    SwappedPictures(const SwappedPictures&) = delete;
    SwappedPictures& operator=(const SwappedPictures&) = delete;
    ~SwappedPictures() { restore(); }

    void restoreGrey() { _grey.setBitmapData(_keptGrey); }
    void restore() {
        if (_restored) return;
        _restored = true;
        _colour.setBitmapData(_keptColour);
        _grey.setBitmapData(_keptGrey);
    }

private:
    Image& _colour;
    Image& _grey;
    BitmapPtr _keptColour;
    BitmapPtr _keptGrey;
    bool _restored = false;
};

// "[ErrorEvent type="error" text="…"]", the event as its text.
QString describe(const platform::ErrorEvent& error) {
    return QStringLiteral("[ErrorEvent type=\"%1\" text=\"%2\"]").arg(error.type(), error.text());
}

} // namespace

void SaveImageCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    _tracker = injector.getInstance<AnalyticsTracker>();
}

Rendered SaveImageCommand::render(MainModel& model, int width, int height) {
    const CanvasLayers& canvas = model.canvas;
    const BitmapPtr source = model.sourceData();
    if (!source || source->isEmpty() || !model.workingData || model.workingData->isEmpty() ||
        !canvas.mainImage || !canvas.greyImage || !canvas.drawTarget || !canvas.mainImage->bitmap())
        return Rendered::failure(QStringLiteral("no photo or canvas to render"));
    if (width < 1 || height < 1 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide)
        return Rendered::failure(QStringLiteral("no picture of %1 x %2 pixels").arg(width).arg(height));

    // 1. The output, fully transparent. It is kept premultiplied while it is
    // drawn (the renderer's own form, and all zeros either way) and turned
    // into the output bitmap in place afterwards, so that the draw needs no
    // second picture of the output's size.
    QImage output = platform::transparentPictureInBands(QSize(width, height));
    if (output.isNull())
        return Rendered::failure(QStringLiteral("no memory for a %1 x %2 picture").arg(width).arg(height));

    // The layers are composited in their order, so the grey layer and what
    // lies under it are drawn first and the layers over it then: the two
    // full-resolution layers are never held at once. One copy of the photo
    // serves both, the grey layer's first and then the colour layer's. The
    // copy of an opaque photo is made opaque: it then needs no premultiplied
    // second copy to be drawn.
    platform::DisplayObjectContainer& drawTarget = *canvas.drawTarget;
    const int greyIndex = drawTarget.getChildIndex(canvas.greyImage.get());
    if (greyIndex < 0 || !drawTarget.filters().empty())
        return Rendered::failure(QStringLiteral("the canvas's layers cannot be drawn in turn"));
    SwappedPictures swap(*canvas.mainImage, *canvas.greyImage);
    auto copied = platform::copyInBands(*source, platform::isOpaqueInBands(*source));
    if (!copied) return Rendered::failure(QStringLiteral("no memory for the layers: ") + copied.error());
    BitmapPtr layer = std::move(copied).value();

    // 2.–4. (the kept bitmaps are the swap's) The colour image holds the copy
    // from the start, for its full-resolution placement, though it shows only
    // once the copy holds its colours; the grey image holds the copy now.
    canvas.mainImage->setBitmapData(layer);
    canvas.greyImage->setBitmapData(layer);

    // 5.–8. Styled as the canvas styles its working copy, with the blur grown
    // by the ratio of the two resolutions.
    const double blur = model.calculatedBlur * (double(source->width()) / model.workingData->width());
    if (const platform::Status styled =
            styleBackground(*layer, model.currentFilter(), blur, model.currentContrast());
        !styled)
        return Rendered::failure(styled.error());

    // 9.–10. The picture's rectangle in the drawing layer, which the image
    // view keeps for the larger copy, mapped onto the whole output.
    const QRectF shown = canvas.mainImage->bitmap()->getBounds(&drawTarget);
    if (!(shown.width() > 0 && shown.height() > 0))
        return Rendered::failure(QStringLiteral("the picture is not shown on the canvas"));
    const QTransform transform = QTransform::fromTranslate(-shown.x(), -shown.y()) *
                                 QTransform::fromScale(width / shown.width(), height / shown.height());

    // 11. The normal composite: colour through the mask over grey.
    model.setRedMode(false);

    // 12. The drawing layer in its own coordinates, so pan and zoom do not
    // enter. The mask is smoothed with the layers: enlarged, its edges become
    // soft ramps instead of blocks of its pixels. The grey layer needs no
    // picture of its own, so it is drawn whole at once.
    {
        ShownChildren layers(drawTarget);
        layers.showOnly(0, greyIndex + 1);
        drawInBands(drawTarget, transform, output, height);
        // The colour layer (S(2·color), then H(360·tint)) in the same pixels.
        swap.restoreGrey();
        ChannelMatrix::colorLayer(model.currentColor(), model.currentTint()).apply(*source, *layer);
        layers.showOnly(greyIndex + 1, drawTarget.numChildren());
        drawInBands(drawTarget, transform, output, maskedBandRows(width));
    }

    // 13. The canvas's own bitmaps back.
    swap.restore();

    // 14. The full-resolution copy goes at once.
    const std::int64_t before = totalMemory();
    layer.reset();
    qDebug().noquote() << "Cleanup 1: " + QString::number(before - totalMemory());

    if (!platform::unpremultiplyInBands(output))
        return Rendered::failure(QStringLiteral("no memory to finish the picture"));
    auto made = Bitmap::fromImage(output, true);
    output = QImage();
    if (!made) return Rendered::failure(made.error());
    return std::make_shared<Bitmap>(std::move(made).value());
}

void SaveImageCommand::execute() {
    detain();
    if (platform::Stage* stage = contextView().stage())
        _displayRoot = std::static_pointer_cast<platform::Stage>(stage->shared_from_this());
    // The save empties the history before it knows it will succeed.
    _paintingWasUnsaved = _model->hasUnsavedPainting();
    _model->clearHistory();

    auto rendered = render(*_model, event().width, event().height);
    if (!rendered) {
        qWarning().noquote() << "[SaveImageCommand] Unable to render the picture:" << rendered.error();
        fail(rendered.error());
        return;
    }
    _sizedColorData = std::move(rendered).value();

    // 15. Memory reclaimed half a second on, the picture written a second on.
    platform::Scheduler& timers = scheduler();
    _collectTimer =
        platform::ScopedTimer(timers, timers.setTimeout(
                                          [] {
                                              if (auto* device = platform::DeviceServices::current())
                                                  device->requestGarbageCollection();
                                          },
                                          kCollectDelayMs));
    _writeTimer = platform::ScopedTimer(timers, timers.setTimeout([this] { write(); }, kWriteDelayMs));
}

void SaveImageCommand::write() {
    // An answer given inside write() may end the command; it lives on until
    // write() has returned.
    const auto self = shared_from_this();
    _imageWriter = std::make_shared<ImageWriter>(Devices::deviceName());
    _writerListeners.push_back(
        _imageWriter->connect(ImageWriter::COMPLETE, [this](platform::Event&) { onComplete(); }));
    _writerListeners.push_back(_imageWriter->connect<platform::ErrorEvent>(
        ImageWriter::ERROR, [this](platform::ErrorEvent& error) { onError(error); }));
    // Handed over: the writer's encoder then filters the rows in the
    // picture's own memory instead of a copy.
    _imageWriter->write(std::move(_sizedColorData));
}

void SaveImageCommand::onComplete() {
    if (_answered) return;
    _answered = true;
    letGoOfPicture();
    _tracker->pageView(PAGE_VIEW);

    auto dialog = std::make_shared<SimpleDialog>();
    dialog->setButtonWidth(kDialogButtonWidth);
    dialog->setButtons({QStringLiteral("Ok")});
    dialog->setSize(kSavedDialogWidth, kSavedDialogHeight);
    DialogManager::showDialog(DialogType(dialog), SAVED_MESSAGE, {}, true);
    // The desktop's file lands in a folder of the app's choosing: say where.
    if (const QString& file = _imageWriter->writtenFile(); !file.isEmpty()) {
        ToasterEvent toast(ToasterEvent::SHOW_TOAST, SAVED_TOAST.arg(QDir::toNativeSeparators(file)));
        dispatch(toast);
    }

    platform::Scheduler& timers = scheduler();
    _tapTimer =
        platform::ScopedTimer(timers, timers.setTimeout([this] { listenForTap(); }, kTapListenDelayMs));

    SettingsEvent save(SettingsEvent::SAVE);
    dispatch(save);
}

void SaveImageCommand::onError(const platform::ErrorEvent& error) {
    if (_answered) {
        // The picture is stored already (a gallery that could not be told
        // about the new file): worth a report, not a failure notice.
        qWarning().noquote() << "[SaveImageCommand] After the save:" << error.text();
        _tracker->error(ERROR_REPORT, describe(error));
        return;
    }
    _answered = true;
    fail(describe(error));
}

void SaveImageCommand::listenForTap() {
    const auto stage = _displayRoot.lock();
    if (!stage) {
        retireWriter();
        release();
        return;
    }
    _tapListener = stage->connect(platform::MouseEvent::CLICK, [this](platform::Event&) { onTap(); });
}

void SaveImageCommand::onTap() {
    _tapListener.disconnect();
    if (_model->reviewPrompt >= kFirstPromptCount && _model->reviewPrompt <= kLastPromptCount)
        DialogManager::showDialog(DialogType::ofClass<ReviewDialog>(), {}, {}, true);
    retireWriter();
    release();
}

void SaveImageCommand::fail(const QString& report) {
    letGoOfPicture();
    if (_paintingWasUnsaved) _model->keepPaintingUnsaved();
    _tracker->error(ERROR_REPORT, report);
    DialogManager::removeDialogs();

    auto dialog = std::make_shared<SimpleDialog>();
    dialog->setButtonWidth(kDialogButtonWidth);
    dialog->setButtons({QStringLiteral("Ok")});
    dialog->setSize(static_cast<int>(dialog->background()->width()), kErrorDialogHeight);
    DialogManager::showDialog(DialogType(dialog), ERROR_MESSAGE);

    retireWriter();
    release();
}

void SaveImageCommand::letGoOfPicture() {
    _sizedColorData.reset();
    // The save's large buffers (the output, its layer, the encoded file) are
    // all freed by now, but the C library keeps free memory at the top of
    // its heap up to a threshold it raises with the largest blocks it has
    // seen (to 64 MiB), and free memory below the top for good: handed back
    // here, or the app stays that much larger after its first save.
    platform::ProcessMemory::releaseFreeHeap();
}

void SaveImageCommand::retireWriter() {
    _writerListeners.clear();
    if (!_imageWriter) return;
    scheduler().setTimeout([writer = std::move(_imageWriter)] {}, 0);
}

} // namespace app

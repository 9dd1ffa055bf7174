#include "app/model/MainModel.h"

#include "app/assets/SelectorBrushes.h"
#include "app/data/FilterTypes.h"
#include "app/events/ModelEvent.h"
#include "platform/display/BitmapView.h"
#include "platform/events/EventDispatcher.h"
#include "platform/raster/Resample.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {
namespace {

// The whole part of `value` (fraction cut off), kept inside the int32 range;
// a value that is not a number gives 0 rather than undefined behaviour.
std::int32_t wholePart(double value) {
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, low, high)));
}

} // namespace

MainModel::MainModel(platform::EventDispatcher& bus)
    : _bus(bus) {}

MainModel::~MainModel() = default;

void MainModel::announce(const QString& type) {
    ModelEvent event(type);
    _bus.dispatchEvent(event);
}

// ---- Announced properties ------------------------------------------------------------

void MainModel::setSourceData(platform::BitmapPtr bitmap) {
    announce(ModelEvent::BITMAP_CHANGING);
    _sourceData = std::move(bitmap);
    deriveWorkingData();
    applyDefaults();
    _openedEntry.reset();
    _unsavedBeyondHistory = false;
    // The first entry a listener records for the new photo (the canvas's
    // unpainted mask) is the photo as it opened, also for the listeners
    // that ask hasUnsavedPainting() while the announcement goes on.
    _openingPhoto = true;
    announce(ModelEvent::BITMAP_CHANGED);
    _openingPhoto = false;
    if (_openedEntry.expired() && _historyIndex >= 0)
        _openedEntry = _historyList[static_cast<std::size_t>(_historyIndex)];
}

void MainModel::deriveWorkingData() {
    workingData.reset();
    if (!_sourceData) return;
    const platform::Bitmap& source = *_sourceData;
    if (source.isEmpty()) {
        qWarning() << "[MainModel] The photo is empty; there is no working copy";
        return;
    }
    // The shorter side becomes M, unless it is M or less already: the copy is
    // never enlarged. The sizes are worked out in integers, so that the side
    // that sets the scale comes out at exactly M.
    const std::int64_t target = (static_cast<std::int64_t>(stageHeight) + stageWidth) / 4;
    const std::int64_t shorter = std::min(source.width(), source.height());
    int width = source.width();
    int height = source.height();
    if (shorter > target && target > 0) {
        width = static_cast<int>(source.width() * target / shorter);
        height = static_cast<int>(source.height() * target / shorter);
    }
    // Averaged, not sampled: a bilinear shrink by a factor like 0.37 turns fine
    // detail into moiré in the picture the user paints on.
    auto copy = platform::resample(source, QSize(std::max(width, 1), std::max(height, 1)));
    if (!copy) {
        qWarning().noquote() << "[MainModel] No working copy:" << copy.error();
        return;
    }
    workingData = std::move(*copy);
    qDebug().noquote() << "Working Resolution:" << workingData->width() << "x" << workingData->height();
}

void MainModel::applyDefaults() {
    setCurrentFilter(FilterTypes::NORMAL);
    setCurrentHardness(DEFAULT_HARDNESS);
    setCurrentColor(DEFAULT_COLOR);
    setCurrentTint(DEFAULT_TINT);
    setCurrentBlur(DEFAULT_BLUR);
    setCurrentContrast(DEFAULT_CONTRAST);
    setCurrentBrushSize(DEFAULT_BRUSH_SIZE);
    setCurrentBrush(SelectorBrushes::round);
}

void MainModel::setCurrentFilter(const QString& filter) {
    _currentFilter = filter;
    announce(ModelEvent::FILTER_CHANGED);
}

void MainModel::setCurrentContrast(double value) {
    _currentContrast = value;
    announce(ModelEvent::CONTRAST_CHANGED);
}

void MainModel::setCurrentColor(double value) {
    _currentColor = value;
    announce(ModelEvent::COLOR_CHANGED);
}

void MainModel::setCurrentTint(double value) {
    _currentTint = value;
    announce(ModelEvent::TINT_CHANGED);
}

void MainModel::setCurrentBlur(double value) {
    _currentBlur = value;
    // Without a photo there is no width to measure against: the radius stays.
    if (_sourceData) calculatedBlur = wholePart(value * _sourceData->width() / 100);
    announce(ModelEvent::BLUR_CHANGED);
}

void MainModel::setCurrentHardness(double value) {
    _currentHardness = value;
    calculatedHardness = wholePart(value * std::max(stageWidth, stageHeight) * 0.02);
    announce(ModelEvent::HARDNESS_CHANGED);
}

void MainModel::setCurrentBrushSize(double value) {
    _currentBrushSize = value;
    announce(ModelEvent::BRUSH_SIZE_CHANGED);
}

void MainModel::setCurrentTolerance(double value) {
    _currentTolerance = value;
    announce(ModelEvent::TOLERANCE_CHANGED);
}

void MainModel::setSelectColourNext(bool on) {
    _selectColourNext = on;
    announce(ModelEvent::SELECT_COLOUR_CHANGED);
}

void MainModel::setCurrentBrush(std::shared_ptr<Brush> brush) {
    _currentBrush = std::move(brush);
    announce(ModelEvent::BRUSH_CHANGED);
}

void MainModel::setCurrentTool(const QString& tool) {
    _currentTool = tool;
    announce(ModelEvent::TOOL_CHANGED);
}

void MainModel::setRedMode(bool on) {
    _redMode = on;
    announce(ModelEvent::MODE_CHANGED);
}

// ---- History ----------------------------------------------------------------------------

void MainModel::addHistory(platform::BitmapPtr entry) {
    // 1. None: forget everything, quietly.
    if (!entry) {
        dropHistory();
        currentMaskData.reset();
        return;
    }
    // 2. The entry is the current mask as it stands (no copy).
    currentMaskData = entry;
    if (_openingPhoto && _openedEntry.expired()) _openedEntry = entry;
    // 3. A new step after an undo drops the redo tail.
    _historyList.resize(static_cast<std::size_t>(_historyIndex + 1));
    // 4. Append.
    _historyList.push_back(std::move(entry));
    ++_historyIndex;
    // 5. Beyond the bound the oldest entry falls off.
    if (_historyIndex > maxHistory) {
        _historyList.erase(_historyList.begin());
        --_historyIndex;
    }
    // Tell every view the history moved.
    announce(ModelEvent::HISTORY_CHANGED);
}

void MainModel::clearHistory() {
    dropHistory();
    // The action bar dims undo and redo as soon as there is nothing to act on.
    announce(ModelEvent::HISTORY_CHANGED);
}

void MainModel::dropHistory() {
    _historyList.clear();
    _historyIndex = -1;
    _unsavedBeyondHistory = false;
}

void MainModel::nextHistory() {
    if (!redoEnabled()) return;
    ++_historyIndex;
    applyHistoryEntry("[NEXT]");
}

void MainModel::previousHistory() {
    if (!undoEnabled()) return;
    --_historyIndex;
    applyHistoryEntry("[PREV]");
}

void MainModel::restoreHistory(platform::BitmapPtr mask) {
    if (!mask) return;
    _historyList.assign(1, std::move(mask));
    _historyIndex = 0;
    applyHistoryEntry("[RESTORE]");
}

void MainModel::applyHistoryEntry(const char* tag) {
    qDebug().noquote() << QStringLiteral("%1 historyIndex: %2, length: %3")
                              .arg(QLatin1String(tag))
                              .arg(_historyIndex)
                              .arg(_historyList.size());
    // The canvas draws into what it is given: it gets a copy, the entry stays whole.
    currentMaskData = _historyList[static_cast<std::size_t>(_historyIndex)]->cloneShared();
    announce(ModelEvent::MASK_CHANGED);
    announce(ModelEvent::HISTORY_CHANGED);
}

void MainModel::keepPaintingUnsaved() {
    _unsavedBeyondHistory = true;
    announce(ModelEvent::HISTORY_CHANGED);
}

void MainModel::markPaintingKept() {
    _unsavedBeyondHistory = false;
    _openedEntry.reset();
    if (_historyIndex >= 0) _openedEntry = _historyList[static_cast<std::size_t>(_historyIndex)];
    announce(ModelEvent::HISTORY_CHANGED);
}

bool MainModel::hasUnsavedPainting() const {
    if (!_sourceData) return false;
    if (_unsavedBeyondHistory) return true;
    if (_historyIndex < 0) return false;
    return _historyList[static_cast<std::size_t>(_historyIndex)] != _openedEntry.lock();
}

// ---- Session ------------------------------------------------------------------------------

SessionData MainModel::currentSession() const {
    SessionData session;
    if (!currentImage.isEmpty() && QFileInfo::exists(currentImage)) session.imageFile = currentImage;
    if (canvas.maskBitmap && canvas.maskBitmap->bitmapData() && !canvas.maskBitmap->bitmapData()->isEmpty())
        session.rawMask = RawBitmapData(*canvas.maskBitmap->bitmapData());
    session.blur = _currentBlur;
    session.color = _currentColor;
    session.contrast = _currentContrast;
    session.filter = _currentFilter;
    session.hardness = _currentHardness;
    session.tint = _currentTint;
    return session;
}

} // namespace app

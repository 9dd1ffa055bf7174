#pragma once

#include "app/data/SessionData.h"
#include "app/data/ToolTypes.h"
#include "platform/device/DeviceServices.h"
#include "platform/raster/Bitmap.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class BitmapView;
class DisplayObjectContainer;
class EventDispatcher;
} // namespace platform

namespace app {

class Brush;
class Image;

// The canvas's layers as the editor's mediator hands them over: the canvas
// the save renders through. The save draws `drawTarget` at the photo's full
// resolution, with the full-size colour and grey pictures put into
// `mainImage` and `greyImage` for the length of the draw; the session record
// reads the softened mask that `maskBitmap` shows. None before the canvas is
// registered.
struct CanvasLayers {
    // The drawing container (colour over grey, masked).
    std::shared_ptr<platform::DisplayObjectContainer> drawTarget;
    // The colour and grey picture views.
    std::shared_ptr<Image> mainImage;
    std::shared_ptr<Image> greyImage;
    // The grey layer's bitmap.
    platform::BitmapPtr greyData;
    // The mask layer, which shows the softened mask.
    std::shared_ptr<platform::BitmapView> maskBitmap;
};

// The one shared model: the photo and its working copy, the current options,
// tool and red mode, references to the canvas's layers, the two persisted
// counters, the window size and the edit history of mask snapshots.
//
// Every set of an announced property stores the value and then announces its
// ModelEvent type on the bus, also when the value did not change. Delivery is
// synchronous: when a setter returns, every listener has followed it.
class MainModel {
public:
    // Defaults applied with every new photo; the options are fractions 0..1.
    static constexpr double DEFAULT_CONTRAST = 0.5;
    static constexpr double DEFAULT_BLUR = 0;
    static constexpr double DEFAULT_HARDNESS = 0.5;
    static constexpr double DEFAULT_COLOR = 0.5;
    static constexpr double DEFAULT_TINT = 0;
    static constexpr double DEFAULT_BRUSH_SIZE = 0.35;

    // The highest history index kept: the current state and 20 steps back.
    static constexpr int maxHistory = 20;

    // The bus outlives the model.
    explicit MainModel(platform::EventDispatcher& bus);
    ~MainModel();
    MainModel(const MainModel&) = delete;
    MainModel& operator=(const MainModel&) = delete;

    // ---- Announced properties ---------------------------------------------------
    // The photo. Setting it derives the working copy and resets every option
    // to its default, between "bitmapChanging" and "bitmapChanged".
    const platform::BitmapPtr& sourceData() const { return _sourceData; }
    void setSourceData(platform::BitmapPtr bitmap);

    // A filter name; null for none.
    const QString& currentFilter() const { return _currentFilter; }
    void setCurrentFilter(const QString& filter);
    double currentContrast() const { return _currentContrast; }
    void setCurrentContrast(double value);
    // The colour enhancement (saturation).
    double currentColor() const { return _currentColor; }
    void setCurrentColor(double value);
    // The colour shift (hue).
    double currentTint() const { return _currentTint; }
    void setCurrentTint(double value);
    // The background blur; also derives calculatedBlur while there is a photo.
    double currentBlur() const { return _currentBlur; }
    void setCurrentBlur(double value);
    // The edge softening of strokes; also derives calculatedHardness.
    double currentHardness() const { return _currentHardness; }
    void setCurrentHardness(double value);
    double currentBrushSize() const { return _currentBrushSize; }
    void setCurrentBrushSize(double value);
    const std::shared_ptr<Brush>& currentBrush() const { return _currentBrush; }
    void setCurrentBrush(std::shared_ptr<Brush> brush);
    // The smart brush's colour tolerance, 0 (off) to 1. Kept across photos
    // and never written to the settings file.
    double currentTolerance() const { return _currentTolerance; }
    void setCurrentTolerance(double value);
    // The options panel's one-tap switch: the next press of a painting tool
    // selects a colour. Never written to the settings file.
    bool selectColourNext() const { return _selectColourNext; }
    void setSelectColourNext(bool on);
    // A tool name (ToolTypes); null for none.
    const QString& currentTool() const { return _currentTool; }
    void setCurrentTool(const QString& tool);
    // The canvas shows the mask itself instead of the colour.
    // Red mode: the canvas shows the mask itself. The canvas calls the same
    // switch editMode and the tool bar raises "editModeChanged" for it; the
    // names are fixed, so one idea has two names on purpose.
    bool redMode() const { return _redMode; }
    void setRedMode(bool on);

    // ---- Plain fields, changed without announcement ---------------------------
    // The working copy of sourceData at screen resolution.
    platform::BitmapPtr workingData;
    // The background blur radius, and the blur radius of the mask's edges.
    std::int32_t calculatedBlur = 0;
    std::int32_t calculatedHardness = 0;
    // The window's size in pixels.
    std::int32_t stageWidth = 0;
    std::int32_t stageHeight = 0;
    // The current photo's file (absolute path); empty for none.
    QString currentImage;
    // Where the photo shown came from (the camera or the library), so that an
    // export can decode it again at full resolution: none for a photo with
    // nothing behind it to decode (a sample, a bitmap handed over).
    std::optional<platform::MediaPromise> currentPromise;
    // The photo's own size, upright; for one with nothing behind it, that of
    // sourceData.
    QSize sourceFullSize;
    // The index of the last sample file the load command used.
    std::int32_t imageCycle = -1;
    // The canvas the save renders through; set by the editor's mediator.
    CanvasLayers canvas;
    // The mask last recorded in, or restored from, the history.
    platform::BitmapPtr currentMaskData;
    // Program starts; persisted.
    std::int32_t welcomeCount = 0;
    // Review prompt state, 0..19 shown after a save; -1 or 20 and above never again. Persisted.
    std::int32_t reviewPrompt = 0;
    // The edit that the settings file held at start-up, kept until it is
    // continued or found unfit; nothing of it is applied unasked.
    std::optional<SessionData> storedSession;
    // Whether the user was told this run that the settings cannot be saved;
    // they are told once, later failures are only logged.
    bool settingsSaveFailureTold = false;

    // ---- History ----------------------------------------------------------------
    const std::vector<platform::BitmapPtr>& historyList() const { return _historyList; }
    // The entry the canvas shows; -1 when the history is empty.
    int historyIndex() const { return _historyIndex; }
    bool undoEnabled() const { return _historyIndex > 0; }
    bool redoEnabled() const { return _historyIndex < static_cast<int>(_historyList.size()) - 1; }

    // Records a mask snapshot (kept as given, never drawn into), dropping the
    // redo tail and, beyond maxHistory, the oldest entry; announces
    // "historyChanged". None empties the history without announcing.
    void addHistory(platform::BitmapPtr entry);
    // Empties the history and announces "historyChanged".
    void clearHistory();
    // Redo and undo: move one entry and hand the canvas a copy of it
    // ("maskChanged", then "historyChanged"); nothing at either end.
    void nextHistory();
    void previousHistory();
    // Starts the history afresh from a mask put back from a stored session: it
    // becomes the one entry, and the canvas gets a copy of it ("maskChanged",
    // then "historyChanged"), so undo cannot go back past it. None does nothing.
    void restoreHistory(platform::BitmapPtr mask);

    // Whether the canvas holds strokes that neither a saved picture nor the
    // photo as it was opened has: the entry the canvas shows is not the one
    // it showed right after the photo arrived. Undoing back to that entry
    // leaves nothing unsaved; a save empties the history, so only strokes
    // after it count (unless it failed: see keepPaintingUnsaved); a mask put
    // back by restoreHistory() counts, as it was never saved as a picture.
    // Options alone are not painting.
    bool hasUnsavedPainting() const;
    // A save that emptied the history and then failed: the painting it was
    // to keep stays unsaved until a save gets as far again or another photo
    // opens.
    // Announces "historyChanged", as what the history stands for changed.
    void keepPaintingUnsaved();
    // The painting as it stands was kept outside the history (an exported
    // picture): it counts as saved until the next stroke. Announces
    // "historyChanged" too.
    void markPaintingKept();

    // A new record of the current edit, for the settings file.
    SessionData currentSession() const;

private:
    void announce(const QString& type);
    void deriveWorkingData();
    void applyDefaults();
    // Empties the history without a word: for a photo on its way, whose
    // first entry announces the history anew.
    void dropHistory();
    // Makes the entry at historyIndex current, as a copy, and announces the move.
    void applyHistoryEntry(const char* tag);

    platform::EventDispatcher& _bus;

    platform::BitmapPtr _sourceData;
    QString _currentFilter;
    double _currentContrast = 0;
    double _currentColor = 0;
    double _currentTint = 0;
    double _currentBlur = 0;
    double _currentHardness = 0;
    double _currentBrushSize = 0.5;
    std::shared_ptr<Brush> _currentBrush;
    double _currentTolerance = 0;
    QString _currentTool = ToolTypes::COLOR;
    bool _redMode = false;
    bool _selectColourNext = false;

    std::vector<platform::BitmapPtr> _historyList;
    int _historyIndex = -1;
    // The entry the canvas showed when the photo arrived; held weakly, so
    // that it goes when it falls off the history.
    std::weak_ptr<platform::Bitmap> _openedEntry;
    bool _unsavedBeyondHistory = false;
    bool _openingPhoto = false; // while "bitmapChanged" is announced
};

} // namespace app

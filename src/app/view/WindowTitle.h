#pragma once

#include <QString>

namespace app {

class MainModel;

// The window's title says what is open and whether it holds painting not yet
// kept: "coffee.jpg — Huvela", "• coffee.jpg — Huvela" while unsaved,
// "Sample photo — Huvela" for the built-in sample, "Huvela" with no photo.
class WindowTitle {
public:
    static inline const QString APP_NAME = QStringLiteral("Huvela");
    static inline const QString SAMPLE_PHOTO = QStringLiteral("Sample photo");
    // A photo handed over as bytes, with no file to name it (a phone's camera).
    static inline const QString UNNAMED_PHOTO = QStringLiteral("Photo");

    WindowTitle() = delete;

    // The name of the photo the model holds now; empty without one. Asked
    // when a photo arrives: the model's file names move on at a cancelled
    // pick, while the photo on screen stays.
    static QString photoName(const MainModel& model);
    static QString compose(const QString& photoName, bool unsaved);
};

} // namespace app

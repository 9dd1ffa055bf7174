#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace app {

class SimpleDialog;

// Asks, through the dialog host, whether the painting on the photo may go
// for another photo. Only a click on "Discard" says yes; "Cancel", a click
// beside the dialog, the next dialog or a change of the window's size all
// keep the painting, so nothing but a plain yes can lose it.
class DiscardPaintingQuestion {
public:
    static inline const QString MESSAGE = QStringLiteral("Discard the painting on this photo?");
    static inline const QString DISCARD = QStringLiteral("Discard");
    static inline const QString CANCEL = QStringLiteral("Cancel");
    static constexpr int kButtonWidth = 150;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 170;

    // True: discard the painting.
    using Answer = std::function<void(bool discard)>;

    DiscardPaintingQuestion() = delete;

    // Shows the question and returns it (null when the host could not show
    // it, in which case the answer is no at once). `answer` runs once, on a
    // timer after the dialog has gone, so that it may show a dialog of its own.
    static std::shared_ptr<SimpleDialog> ask(Answer answer);
};

} // namespace app

#pragma once

#include <QFont>
#include <QString>

#include <cstdint>

namespace platform {

enum class TextAlign { Left, Center, Right };

// The look of a text field's text; one format covers the whole text.
struct TextFormat {
    // "Arial" is drawn with its metric-compatible stand-in, Liberation Sans.
    QString font = QStringLiteral("Arial");
    double size = 12;               // pixels
    std::uint32_t color = 0x000000; // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    TextAlign align = TextAlign::Left;

    // The Qt font. A family that is not installed is logged (once) and the
    // text is drawn in Qt's closest match.
    QFont qfont() const;

    bool operator==(const TextFormat&) const = default;
};

} // namespace platform

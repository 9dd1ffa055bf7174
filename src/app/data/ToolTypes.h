#pragma once

#include <QString>

namespace app {

// The tool names, which are also the model's values for the current tool.
class ToolTypes {
public:
    ToolTypes() = delete;

    static inline const QString COLOR = QStringLiteral("color"); // paint colour back in
    static inline const QString ERASE = QStringLiteral("erase"); // back to grey
    static inline const QString MOVE = QStringLiteral("move");   // pan and zoom
};

} // namespace app

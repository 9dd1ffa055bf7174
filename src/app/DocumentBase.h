#pragma once

#include "platform/core/UncaughtErrors.h"

#include <QString>

#include <memory>

namespace platform {
class Runtime;
class Stage;
} // namespace platform

namespace app {

class AnalyticsTracker;

// The base of the application class: it readies the window and catches what
// nothing else caught.
//
// The stage is shown one layout unit to one window pixel from the window's
// top-left corner (the runtime never scales it; the app scales its own views)
// over black. Errors that escape a listener, a timer or a frame go to an
// analytics tracker of its own as "Uncaught Error"; the program goes on with
// the next event and the user sees nothing.
class DocumentBase {
public:
    explicit DocumentBase(platform::Runtime& runtime);
    virtual ~DocumentBase();
    DocumentBase(const DocumentBase&) = delete;
    DocumentBase& operator=(const DocumentBase&) = delete;

    // The report's message for an error: its trace, ", id:", its class name,
    // ":", the trace again. C++ keeps no stack trace with an exception, so the
    // error's own text stands in for it.
    static QString uncaughtMessage(const platform::UncaughtError& error);
    static inline const QString UNCAUGHT_ERROR = QStringLiteral("Uncaught Error");

protected:
    platform::Runtime& runtime() const { return _runtime; }
    platform::Stage& stage() const;

private:
    platform::Runtime& _runtime;
    std::unique_ptr<AnalyticsTracker> _tracker;
};

} // namespace app

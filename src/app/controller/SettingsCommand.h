#pragma once

#include "app/events/SettingsEvent.h"
#include "platform/amf/AmfClassRegistry.h"
#include "platform/framework/Command.h"

#include <QString>

#include <memory>

namespace app {

class AnalyticsTracker;
class MainModel;

// Keeps the model's two counters and a snapshot of the current edit across
// runs, in the file "data.dat" of the app's private storage folder.
//
// "load" reads the file into the model's counters (and keeps its session, unapplied,
// as the model's storedSession); a load that finds no file
// (the first run after installing) sends the install report and writes the
// file. "save" writes the counters and the model's current session.
//
// The file is replaced whole and atomically: the new one is written beside it
// and renamed over it, so that a failed or interrupted save leaves the last
// good file in place. A file that cannot be read, inflated or decoded is one
// "[Settings]" log line and leaves the counters as they were; a save that
// cannot be written is reported to the uncaught-error hook. Both go on.
class SettingsCommand : public platform::EventCommand<SettingsEvent> {
public:
    static inline const QString FILE_NAME = QStringLiteral("data.dat");
    // Registered with the records, though no stored record holds a brush.
    static inline const QString BRUSH_CLASS_NAME = QStringLiteral("brush");
    static inline const QString INSTALL_CATEGORY = QStringLiteral("Install");

    void execute() override;

    // The settings file in the app's private storage folder; empty when the
    // device services name no such folder.
    static QString filePath();

protected:
    void inject(platform::Injector& injector) override;

private:
    void registerClassAliases();
    void reportInstall();
    void load(const QString& path);
    void save(const QString& path);
    void saveFailed(const QString& reason);

    std::shared_ptr<MainModel> _model;
    std::shared_ptr<AnalyticsTracker> _tracker;
    platform::AmfClassRegistry _classes;
};

} // namespace app

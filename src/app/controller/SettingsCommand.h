#pragma once

#include "app/events/SettingsEvent.h"
#include "app/lib/utils/WholeFileWriter.h"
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
// good file in place. Ours is always the regular file "data.dat" itself.
//
// A file that cannot be read, inflated or decoded (or is a link, a FIFO, a
// folder, too large) is one "[Settings]" log line and leaves the counters as
// they were; it is then set aside under a name of its own
// ("data.dat.unreadable-<date>-<time>"; a link is renamed itself, never what
// it points to), so that the next save starts a fresh file without costing
// its bytes. That run is no first run: the file existed, no install report.
//
// A save that cannot be written is logged and reported to the uncaught-error
// hook each time, and the first one of a run is told to the user in a toast.
class SettingsCommand : public platform::EventCommand<SettingsEvent> {
public:
    static inline const QString FILE_NAME = QStringLiteral("data.dat");
    // Registered with the records, though no stored record holds a brush.
    static inline const QString BRUSH_CLASS_NAME = QStringLiteral("brush");
    static inline const QString INSTALL_CATEGORY = QStringLiteral("Install");
    static inline const QString NO_ROOM_MESSAGE =
        QStringLiteral("Your edits cannot be kept: the storage folder is full.");
    static inline const QString NOT_WRITTEN_MESSAGE =
        QStringLiteral("Your edits cannot be kept: the settings file cannot be written.");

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
    static void setAside(const QString& path);
    void save(const QString& path);
    void saveFailed(const WriteStatus& failure);

    std::shared_ptr<MainModel> _model;
    std::shared_ptr<AnalyticsTracker> _tracker;
    platform::AmfClassRegistry _classes;
};

} // namespace app

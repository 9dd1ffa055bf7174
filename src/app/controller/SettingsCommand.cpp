#include "app/controller/SettingsCommand.h"

#include "app/data/SaveData.h"
#include "app/events/ToasterEvent.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/lib/utils/UnreadableFile.h"
#include "app/lib/utils/WholeFileWriter.h"
#include "app/model/MainModel.h"
#include "platform/core/RegularFile.h"
#include "platform/core/UncaughtErrors.h"
#include "platform/device/DeviceServices.h"
#include "platform/framework/Injector.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace app {

void SettingsCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    _tracker = injector.getInstance<AnalyticsTracker>();
}

QString SettingsCommand::filePath() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    const QString folder = device ? device->folder(platform::DeviceFolder::AppStorage) : QString();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(FILE_NAME);
}

void SettingsCommand::execute() {
    if (!_model) {
        qWarning().noquote() << "[Settings] No model to keep the settings of";
        return;
    }
    registerClassAliases();
    const QString path = filePath();
    // Never fall back to a relative name, which would land wherever the
    // program happened to start.
    if (path.isEmpty()) {
        qWarning().noquote()
            << "[Settings] No private storage folder: the settings are neither read nor written";
        return;
    }
    // Anything at the name counts, a link that leads nowhere too: it is set
    // aside by the load, not taken for a first run.
    const QFileInfo named(path);
    const bool exists = named.exists() || named.isSymLink();
    qDebug().noquote() << "[Settings] datFile Exists: " + QLatin1StringView(exists ? "true" : "false");

    if (event().type() == SettingsEvent::LOAD && exists) {
        load(path);
    } else if (event().type() == SettingsEvent::SAVE) {
        save(path);
    } else {
        // A load that finds no file: the first run after installing, or after
        // the app's data was wiped.
        reportInstall();
        save(path);
    }
}

void SettingsCommand::registerClassAliases() {
    SaveData::registerClassAliases(_classes);
    _classes.registerClassAlias(BRUSH_CLASS_NAME);
}

void SettingsCommand::reportInstall() {
    const QString device = Devices::deviceName();
    if (_tracker) _tracker->event(INSTALL_CATEGORY, QStringLiteral("Paid: ") + device, device);
}

void SettingsCommand::load(const QString& path) {
    const auto read = [&]() -> platform::Result<SaveData> {
        // Ours is the regular file itself: a link is never read, whatever it points to.
        if (const QString other = platform::RegularFile::whatElseIsAt(path); !other.isEmpty())
            return platform::Result<SaveData>::failure(QStringLiteral("%1 is %2").arg(path, other));
        // At most one byte more than any settings file can be, which tells a
        // larger one apart without reading all of it; a FIFO or a device in
        // its place must not hold up the start.
        const platform::RegularFile::Read file = platform::RegularFile::read(path, SaveData::maxFileSize());
        if (!file.ok()) return platform::Result<SaveData>::failure(file.reason);
        return SaveData::fromFileContents(file.bytes, _classes);
    }();
    if (read) {
        _model->reviewPrompt = read->reviewPrompt;
        _model->welcomeCount = read->welcomeCount;
        // Kept, not applied: only "Continue" on the welcome view puts it back.
        if (!read->sessionList.isEmpty()) _model->storedSession = read->sessionList.front();
    } else {
        qWarning().noquote() << "[Settings] Load failed: " + read.error();
        setAside(path);
    }
    qDebug().noquote() << "[Settings] Load Complete";
}

void SettingsCommand::setAside(const QString& path) {
    const auto aside = UnreadableFile::setAside(path, QDateTime::currentDateTime());
    if (aside)
        qWarning().noquote() << "[Settings] The unreadable settings file is kept as " + *aside;
    else
        qWarning().noquote() << "[Settings] The unreadable settings file cannot be kept aside: " +
                                    aside.error();
}

void SettingsCommand::save(const QString& path) {
    SaveData data;
    data.sessionList = {_model->currentSession()};
    data.reviewPrompt = _model->reviewPrompt;
    data.welcomeCount = _model->welcomeCount;
    const auto contents = data.toFileContents(_classes);
    if (!contents)
        return saveFailed(WriteStatus::failure(WriteStatus::Failure::NotWritten, contents.error()));
    qDebug().noquote() << "[SAVE] " + QString::number(data.welcomeCount);

    if (const WriteStatus written = WholeFileWriter::write(path, *contents); !written) saveFailed(written);
}

void SettingsCommand::saveFailed(const WriteStatus& failure) {
    qWarning().noquote() << "[Settings] Save failed: " + failure.error();
    // Reported rather than thrown: a save that runs inside the start-up must
    // not end the start-up.
    platform::UncaughtErrors::report(std::make_exception_ptr(
        std::runtime_error(("Settings save failed: " + failure.error()).toStdString())));
    // Every later stroke fails the same way: one toast says it, the log keeps the rest.
    if (_model->settingsSaveFailureTold) return;
    _model->settingsSaveFailureTold = true;
    ToasterEvent toast(ToasterEvent::SHOW_TOAST, failure.kind() == WriteStatus::Failure::NoRoom
                                                     ? NO_ROOM_MESSAGE
                                                     : NOT_WRITTEN_MESSAGE);
    dispatch(toast);
}

} // namespace app

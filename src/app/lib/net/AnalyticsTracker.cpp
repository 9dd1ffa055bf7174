/*
 * Writes each page view, event or error to the log and passes it to the Matomo client with the
 * stage size of that moment. The device name leads a page view's path: id "home" on Android is
 * reported as "Android/home". An error takes the same route as an event.
 */
#include "app/lib/net/AnalyticsTracker.h"

#include "app/lib/utils/Devices.h"
#include "platform/display/Stage.h"

#include <QDebug>

namespace app {

// The client copies endpoint and accountId here, so both must be set before a tracker is built.
AnalyticsTracker::AnalyticsTracker(const platform::Stage* stage, bool debug)
    : _stage(stage ? stage->weak_from_this() : std::weak_ptr<const platform::DisplayObject>())
    , _client(QUrl(endpoint), accountId, debug) {}

AnalyticsTracker::~AnalyticsTracker() = default;

// A null or destroyed stage gives an invalid QSize, for which requestUrl leaves out "res".
QSize AnalyticsTracker::stageSize() const {
    const auto root = _stage.lock();
    const auto* stage = dynamic_cast<const platform::Stage*>(root.get());
    return stage ? QSize(stage->stageWidth(), stage->stageHeight()) : QSize();
}

void AnalyticsTracker::pageView(const QString& id) {
    const QString path = Devices::deviceName() + u'/' + id;
    qDebug().noquote() << "[Analytics] PageView: " + path;
    _client.trackPageView(path, stageSize());
}

void AnalyticsTracker::event(const QString& category, const QString& action, const QString& label,
                             std::optional<double> value) {
    QString line = "[Analytics] Event: " + category + u' ' + action + u' ' + label;
    if (value) line += u' ' + QString::number(*value);
    qDebug().noquote() << line;
    _client.trackEvent(category, action, label, value, stageSize());
}

void AnalyticsTracker::error(const QString& type, const QString& message, std::optional<double> value) {
    qDebug().noquote() << "[Analytics] Error: " + type + u' ' + message;
    _client.trackEvent("Error Log: " + Devices::deviceName(), type, message, value, stageSize());
}

} // namespace app

#pragma once

#include "app/lib/net/MatomoClient.h"

#include <QString>

#include <memory>
#include <optional>

namespace platform {
class DisplayObject;
class Stage;
} // namespace platform

namespace app {

// The app's usage reports: page views under the device name, events, and
// error reports as events in a per-device error category. Every report is
// logged, then handed to the analytics client, which sends it in the
// background; no call waits for it or learns how it went.
class AnalyticsTracker {
public:
    // Where reports go: a Matomo tracking endpoint ("https://host/matomo.php")
    // and the site id there. Both empty: reports are logged only.
    static inline QString endpoint;
    static inline QString accountId;

    static inline const QString PERFORMANCE_CATEGORY = QStringLiteral("Performance");

    // `stage` is the display root, whose size goes with the reports.
    explicit AnalyticsTracker(const platform::Stage* stage, bool debug = false);
    ~AnalyticsTracker();
    AnalyticsTracker(const AnalyticsTracker&) = delete;
    AnalyticsTracker& operator=(const AnalyticsTracker&) = delete;

    void pageView(const QString& id);
    void event(const QString& category, const QString& action, const QString& label = {},
               std::optional<double> value = std::nullopt);
    void error(const QString& type, const QString& message = {}, std::optional<double> value = std::nullopt);

    const MatomoClient& client() const { return _client; }

private:
    QSize stageSize() const;

    std::weak_ptr<const platform::DisplayObject> _stage;
    MatomoClient _client;
};

} // namespace app

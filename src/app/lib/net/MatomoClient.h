#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

#include <deque>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace app {

// Sends page views and events to a Matomo server through its HTTP Tracking
// API, one GET request per report, in the background (Qt Network on the UI
// thread's event loop); nothing here waits or blocks.
//
// Reports wait in a bounded queue and go out one at a time. A report that the
// server answered (whatever its status) is done. One that did not reach a
// server (no network, refused, too slow, an answer that is not HTTP) stays at
// the head of the queue and is tried again when the next report comes in, at
// most kMaxAttempts times. When the queue is full the oldest report is
// dropped. Nothing about a report's fate is reported back.
//
// No personal data is sent: no visitor id, user id, address or language;
// only the site id, the action, the stage size and a cache-busting number.
class MatomoClient {
public:
    static constexpr int kMaxQueued = 64;
    static constexpr int kMaxAttempts = 3;
    static constexpr int kTransferTimeoutMs = 15000;
    // An answer longer than this is cut off: the server got the report.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    struct Report {
        // A page view's path (the action name), or empty for an event.
        QString path;
        QString category;
        QString action;
        QString name;
        std::optional<double> value;
        QSize screen;
        int attempts = 0;
    };

    // An empty endpoint, or one that is not http or https, sends nothing.
    MatomoClient(QUrl endpoint, QString siteId, bool debug);
    ~MatomoClient();
    MatomoClient(const MatomoClient&) = delete;
    MatomoClient& operator=(const MatomoClient&) = delete;

    bool enabled() const { return _enabled; }
    void trackPageView(const QString& path, QSize screen = {});
    void trackEvent(const QString& category, const QString& action, const QString& name,
                    std::optional<double> value, QSize screen = {});

    // Reports waiting, the one being sent included.
    int pending() const { return static_cast<int>(_queue.size()); }
    bool sending() const { return _inFlight != nullptr; }

    // The request URL for a report.
    QUrl requestUrl(const Report& report) const;

private:
    void enqueue(Report report);
    void sendNext();
    void finished(bool reachedServer, const QString& outcome);

    QUrl _endpoint;
    QString _siteId;
    bool _debug;
    bool _enabled;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::deque<Report> _queue;
    QNetworkReply* _inFlight = nullptr;
};

} // namespace app

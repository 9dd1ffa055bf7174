/*
 * Queues reports and sends them one by one as GET requests that carry everything in the query
 * string. trackPageView and trackEvent fill a Report, enqueue adds it and sendNext requests the
 * head. The reply's finished signal clears _inFlight and calls finished, which pops the head or
 * leaves it for another try. While _inFlight is set the head is the report being sent, so nothing
 * else may remove it.
 */
#include "app/lib/net/MatomoClient.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <utility>
#include <vector>

namespace app {
namespace {

// Where the app's actions live, for the "url" that Matomo keeps with each.
const QString kActionUrlBase = QStringLiteral("app://huvela/");

bool isWebUrl(const QUrl& url) {
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

} // namespace

// _enabled is worked out from the members, not the parameters, which have been moved from by then;
// this relies on _endpoint and _siteId being declared before it.
MatomoClient::MatomoClient(QUrl endpoint, QString siteId, bool debug)
    : _endpoint(std::move(endpoint))
    , _siteId(std::move(siteId))
    , _debug(debug)
    , _enabled(isWebUrl(_endpoint) && !_siteId.isEmpty()) {
    if (!_endpoint.isEmpty() && !_enabled)
        qWarning().noquote() << "[Analytics] Not sending: the endpoint must be an http or https address "
                                "and a site id must be set";
}

MatomoClient::~MatomoClient() {
    if (_inFlight) {
        // No answer may arrive into a client that is going away.
        QObject::disconnect(_inFlight, nullptr, nullptr, nullptr);
        // abort() emits finished at once, so the disconnect has to come first.
        _inFlight->abort();
        _inFlight->deleteLater();
    }
}

void MatomoClient::trackPageView(const QString& path, QSize screen) {
    Report report;
    report.path = path;
    report.screen = screen;
    enqueue(std::move(report));
}

void MatomoClient::trackEvent(const QString& category, const QString& action, const QString& name,
                              std::optional<double> value, QSize screen) {
    Report report;
    report.category = category;
    report.action = action;
    report.name = name;
    report.value = value;
    report.screen = screen;
    enqueue(std::move(report));
}

QUrl MatomoClient::requestUrl(const Report& report) const {
    std::vector<std::pair<QString, QString>> items{
        {QStringLiteral("idsite"), _siteId},
        {QStringLiteral("rec"), QStringLiteral("1")},
        {QStringLiteral("apiv"), QStringLiteral("1")},
    };
    if (!report.path.isEmpty()) {
        items.emplace_back(QStringLiteral("action_name"), report.path);
        items.emplace_back(QStringLiteral("url"), kActionUrlBase + report.path);
    } else {
        items.emplace_back(QStringLiteral("url"), kActionUrlBase);
        items.emplace_back(QStringLiteral("e_c"), report.category);
        items.emplace_back(QStringLiteral("e_a"), report.action);
        if (!report.name.isEmpty()) items.emplace_back(QStringLiteral("e_n"), report.name);
        if (report.value) items.emplace_back(QStringLiteral("e_v"), QString::number(*report.value));
    }
    // isEmpty() holds when either side is zero or less, so "res" is sent only for a real size,
    // such as "1280x800".
    if (!report.screen.isEmpty())
        items.emplace_back(QStringLiteral("res"),
                           QStringLiteral("%1x%2").arg(report.screen.width()).arg(report.screen.height()));
    items.emplace_back(QStringLiteral("send_image"), QStringLiteral("0"));
    // A retry builds its URL again and so gets a new number.
    items.emplace_back(QStringLiteral("rand"), QString::number(QRandomGenerator::global()->generate()));

    // Every character outside the unreserved set is encoded, so that no value
    // can add parameters or change the address ("&", "=", "+", "#", "/"...).
    QString query;
    // For example, the path "Android/home" goes out as "Android%2Fhome".
    for (const auto& [key, value] : items) {
        if (!query.isEmpty()) query += u'&';
        query += key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    QUrl url = _endpoint;
    // This replaces any query the endpoint already had.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

void MatomoClient::enqueue(Report report) {
    if (!_enabled) return;
    // With 64 reports queued and one in flight, the second is erased and the new one becomes the
    // 64th; with none in flight, the head itself goes.
    if (static_cast<int>(_queue.size()) >= kMaxQueued) {
        // The head may be on its way; drop the oldest that is not.
        _queue.erase(_queue.begin() + (_inFlight ? 1 : 0));
        if (_debug) qDebug() << "[Analytics] Queue full: dropped the oldest report";
    }
    _queue.push_back(std::move(report));
    sendNext();
}

void MatomoClient::sendNext() {
    if (_inFlight || _queue.empty()) return;
    // Made on the first send, so a disabled client never creates one.
    if (!_network) _network = std::make_unique<QNetworkAccessManager>();

    Report& head = _queue.front();
    ++head.attempts;
    QNetworkRequest request(requestUrl(head));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Huvela"));
    request.setTransferTimeout(kTransferTimeoutMs);
    // A redirect is not followed: its 3xx status counts as an answer and the report is done.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (_debug) qDebug().noquote() << "[Analytics] Sending:" << request.url().toString(QUrl::FullyEncoded);

    QNetworkReply* reply = _network->get(request);
    _inFlight = reply;
    // The answer's body is of no interest: read and forget it, and stop a
    // server that sends too much.
    auto received = std::make_shared<qint64>(0);
    // The count is raised before abort(), because the finished handler, run from inside it, reads
    // the count to tell a cut-off answer from a failed connection.
    QObject::connect(reply, &QNetworkReply::readyRead, _network.get(), [reply, received] {
        *received += reply->readAll().size();
        if (*received > kMaxAnswerBytes) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, _network.get(), [this, reply, received] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool answered = status.isValid() || *received > kMaxAnswerBytes;
        const QString outcome =
            status.isValid() ? QStringLiteral("HTTP %1").arg(status.toInt()) : reply->errorString();
        // Cleared before finished() runs, since the sendNext it may call returns at once while a
        // request is in flight.
        _inFlight = nullptr;
        reply->deleteLater();
        finished(answered, outcome);
    });
}

void MatomoClient::finished(bool reachedServer, const QString& outcome) {
    if (_queue.empty()) return;
    if (_debug) qDebug().noquote() << "[Analytics] Sent:" << outcome;
    // Offline, a report is tried on its own arrival and on the next two, then dropped after the
    // third failure. The report behind it is not sent then, but when another one comes in.
    if (reachedServer || _queue.front().attempts >= kMaxAttempts) {
        _queue.pop_front();
        // Reachable: what waits goes out now.
        if (reachedServer) sendNext();
    }
    // Otherwise the report waits at the head for the next one to come in.
}

} // namespace app

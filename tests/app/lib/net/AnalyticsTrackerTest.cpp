/*
 * Drives the analytics tracker against a small HTTP server on the loopback interface and checks
 * what arrives, what is logged and what stays queued. The fixture points the tracker's static
 * endpoint and account at that server before a tracker is made, and clears them afterwards. The
 * server handles its sockets through signals, so nothing is recorded until the test runs the event
 * loop. A typical test therefore picks an answer, reports something, spins eventLoopUntil() on a
 * condition and then looks at the recorded requests and the client's pending count.
 */
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/HeadlessStage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

using namespace app;

namespace {

// An HTTP server on 127.0.0.1 that records the requests it gets and answers
// each one as the test tells it.
class LoopbackServer {
public:
    enum class Answer {
        NoContent, // "204 No Content", as Matomo answers send_image=0
        Garbage,   // a line that is not HTTP, then the connection closes
        Huge,      // "200 OK" with a body far beyond what the client reads
        Silent,    // nothing at all, the connection stays open
    };

    LoopbackServer() {
        // Port 0 lets the system pick a free port, so runs side by side do not collide; endpoint()
        // reads back the real number.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection())
                serve(socket);
        });
    }

    QString endpoint() const {
        // A closed server reports port 0, so a test that needs the address after close() must copy
        // it first.
        return QStringLiteral("http://127.0.0.1:%1/matomo.php").arg(_server.serverPort());
    }
    bool listening() const { return _server.isListening(); }
    void close() { _server.close(); }

    // Read when a request is answered, not when the connection opens, so a test can change it
    // between two reports.
    Answer answer = Answer::NoContent;
    // The request targets received, decoded ("/matomo.php?idsite=...").
    std::vector<QUrl> requests;

private:
    void serve(QTcpSocket* socket) {
        // A request may arrive in several pieces. The buffer is shared with the handler, which
        // keeps it alive as long as the signal connection lasts.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // The blank line ends the request head; until it is there, the handler waits for more.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            // A first line such as "GET /matomo.php?idsite=7 HTTP/1.1" splits into three parts,
            // and the target is the second.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            if (requestLine.size() >= 2) requests.push_back(QUrl(QString::fromLatin1(requestLine[1])));
            // A connection kept alive can carry another request, which has to start with an empty
            // buffer.
            buffer->clear();
            respond(socket);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void respond(QTcpSocket* socket) {
        switch (answer) {
        case Answer::NoContent:
            socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
            break;
        case Answer::Garbage:
            socket->write("\x01\x02 certainly not http \xff\r\n\r\n");
            // disconnectFromHost() closes after the bytes already written have gone out, so the
            // client still gets the bad line.
            socket->disconnectFromHost();
            break;
        case Answer::Huge:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 4194304\r\n\r\n");
            socket->write(QByteArray(4 << 20, 'x'));
            break;
        case Answer::Silent:
            break;
        }
    }

    QTcpServer _server;
};

// Runs the event loop until `done` holds; false if it does not within a
// generous bound (a hang guard, not a timing).
bool eventLoopUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The query stays encoded while it is split. The value a&b=c travels as a%26b%3Dc; decoding it
// first would turn it into two items.
QUrlQuery parameters(const QUrl& request) {
    return QUrlQuery(request.query(QUrl::FullyEncoded));
}
// An absent parameter reads as an empty string, so comparing with "" does not tell absent from
// empty.
QString parameter(const QUrl& request, const char* name) {
    return parameters(request).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

class AnalyticsTrackerTest : public testing::Test {
protected:
    AnalyticsTrackerTest() {
        device.makeCurrent();
        AnalyticsTracker::endpoint = server.endpoint();
        AnalyticsTracker::accountId = QStringLiteral("7");
    }
    ~AnalyticsTrackerTest() override {
        // These are static and outlive the test; left set, they would point later tests at a port
        // that is no longer served.
        AnalyticsTracker::endpoint.clear();
        AnalyticsTracker::accountId.clear();
        Devices::forgetDetectedName();
    }
    // Devices remembers the name it detected, so the new system text counts only once that name is
    // forgotten.
    void runningOn(const QString& systemText) {
        device.answers.systemText = systemText;
        Devices::forgetDetectedName();
    }
    // The action names the server received from request `from` on.
    QStringList sentSince(std::size_t from) const {
        QStringList names;
        for (std::size_t i = from; i < server.requests.size(); ++i)
            names << parameter(server.requests[i], "action_name");
        return names;
    }
    std::unique_ptr<AnalyticsTracker> makeTracker() {
        return std::make_unique<AnalyticsTracker>(&stage.stage());
    }

    // The reports are expected to carry this size as res=1024x768.
    support::HeadlessStage stage{1024, 768};
    platform::FakeDeviceServices device;
    LoopbackServer server;
};

} // namespace

TEST_F(AnalyticsTrackerTest, ReportsReachTheServerUnderTheDeviceNameAndAreLogged) {
    ASSERT_TRUE(server.listening());
    struct Case {
        const char* system;
        std::function<void(AnalyticsTracker&)> report;
        QString logLine;
        std::vector<std::pair<const char*, QString>> expected; // parameter, decoded value
    };
    // The device name prefixes page names. "Linux 6.1.0" matches no known device and falls back to
    // PlayBook, so "home" becomes PlayBook/home. A leading slash is kept, which gives
    // iPad//Review-Denied. An event is expected to have an empty page name, and an error travels
    // as an event whose category is "Error Log: " plus the device.
    const Case cases[] = {
        {"Android 4.0",
         [](AnalyticsTracker& t) { t.pageView("save"); },
         "[Analytics] PageView: Android/save",
         {{"action_name", "Android/save"}, {"url", "app://huvela/Android/save"}}},
        {"iPhone OS 6 iPad3,4",
         [](AnalyticsTracker& t) { t.pageView("/Review-Denied"); },
         "[Analytics] PageView: iPad//Review-Denied",
         {{"action_name", "iPad//Review-Denied"}}},
        {"Linux 6.1.0",
         [](AnalyticsTracker& t) { t.pageView("home"); },
         "[Analytics] PageView: PlayBook/home",
         {{"action_name", "PlayBook/home"}}},
        {"Linux 6.1.0",
         [](AnalyticsTracker& t) { t.event("Install", "Paid: PlayBook", "PlayBook"); },
         "[Analytics] Event: Install Paid: PlayBook PlayBook",
         {{"e_c", "Install"}, {"e_a", "Paid: PlayBook"}, {"e_n", "PlayBook"}, {"action_name", ""}}},
        {"Linux 6.1.0",
         [](AnalyticsTracker& t) {
             t.event(AnalyticsTracker::PERFORMANCE_CATEGORY, "render", "a&b=c", 12.5);
         },
         "[Analytics] Event: Performance render a&b=c 12.5",
         {{"e_c", "Performance"}, {"e_n", "a&b=c"}, {"e_v", "12.5"}}},
        {"iPhone OS 6 iPhone4,1",
         [](AnalyticsTracker& t) { t.error("Save Error", "disk full"); },
         "[Analytics] Error: Save Error disk full",
         {{"e_c", "Error Log: iPhone"}, {"e_a", "Save Error"}, {"e_n", "disk full"}, {"e_v", ""}}},
    };
    for (const Case& c : cases) {
        runningOn(c.system);
        auto tracker = makeTracker();
        server.requests.clear();
        support::LogCapture log;
        c.report(*tracker);
        // The event loop has not run since the report, so the line must be written during the call
        // itself.
        EXPECT_EQ(log.startingWith("[Analytics]"), QStringList{c.logLine});
        // The server records a request before it answers, so a request alone does not mean the
        // client is done; pending() reaching 0 shows that the client has finished with the report.
        ASSERT_TRUE(eventLoopUntil([&] {
            return !server.requests.empty() && tracker->client().pending() == 0;
        })) << c.logLine.toStdString();
        ASSERT_EQ(server.requests.size(), 1u);
        const QUrl& request = server.requests.front();
        EXPECT_EQ(request.path(), "/matomo.php");
        EXPECT_EQ(parameter(request, "idsite"), "7");
        EXPECT_EQ(parameter(request, "rec"), "1");
        EXPECT_EQ(parameter(request, "res"), "1024x768");
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(parameter(request, name), value) << c.logLine.toStdString() << ": " << name;
        // hasQueryItem() also catches a parameter sent with an empty value.
        for (const char* personal : {"_id", "uid", "cid", "cip", "lang", "ua"})
            EXPECT_FALSE(parameters(request).hasQueryItem(personal)) << personal;
    }
}

TEST_F(AnalyticsTrackerTest, WithoutAnEndpointReportsAreLoggedOnlyAndNothingIsQueued) {
    AnalyticsTracker::endpoint.clear();
    AnalyticsTracker::accountId.clear();
    auto tracker = makeTracker();
    support::LogCapture log;
    tracker->pageView("home");
    tracker->error("Load Image", "broken");
    EXPECT_EQ(log.startingWith("[Analytics]"),
              (QStringList{"[Analytics] PageView: PlayBook/home", "[Analytics] Error: Load Image broken"}));
    EXPECT_FALSE(tracker->client().enabled());
    EXPECT_EQ(tracker->client().pending(), 0);
}

TEST_F(AnalyticsTrackerTest, AnEndpointThatIsNotAWebAddressSendsNothing) {
    for (const char* endpoint :
         {"file:///etc/passwd", "ftp://127.0.0.1/matomo.php", "not a url", "http://"}) {
        // Two schemes that are not web, a text with no scheme and an http address with no host:
        // each must leave the client disabled and the report unqueued.
        AnalyticsTracker::endpoint = QString::fromLatin1(endpoint);
        auto tracker = makeTracker();
        tracker->pageView("home");
        EXPECT_FALSE(tracker->client().enabled()) << endpoint;
        EXPECT_EQ(tracker->client().pending(), 0) << endpoint;
    }
}

TEST_F(AnalyticsTrackerTest, AServerThatNeverAnswersKeepsTheQueueBoundedAndCallsReturnAtOnce) {
    server.answer = LoopbackServer::Answer::Silent;
    auto tracker = makeTracker();
    // No events are processed in this loop, so no answer can come in and the queue has to hold the
    // limit by itself.
    for (int i = 0; i < 500; ++i)
        tracker->pageView(QStringLiteral("page%1").arg(i));
    EXPECT_EQ(tracker->client().pending(), MatomoClient::kMaxQueued);
    ASSERT_TRUE(eventLoopUntil([&] { return !server.requests.empty(); }));
    EXPECT_EQ(parameter(server.requests.front(), "action_name"), "PlayBook/page0")
        << "the one on its way stays";
}

TEST_F(AnalyticsTrackerTest, ANetworkThatIsDownKeepsTheQueueBounded) {
    const QString unreachable = server.endpoint();
    server.close();
    AnalyticsTracker::endpoint = unreachable;
    auto tracker = makeTracker();
    for (int i = 0; i < 200; ++i) {
        tracker->pageView(QStringLiteral("page%1").arg(i));
        QCoreApplication::processEvents();
    }
    // The exact count depends on how many attempts have failed by now, hence a range.
    EXPECT_LE(tracker->client().pending(), MatomoClient::kMaxQueued);
    EXPECT_GT(tracker->client().pending(), 0) << "reports wait for the network";
}

// Qt's own HTTP layer may resend a request whose connection was closed on it
// before it gives up, so these tests look at what was sent after each phase,
// not at how many times the server saw one report.
TEST_F(AnalyticsTrackerTest, AGarbageAnswerIsTriedAgainWithTheNextReport) {
    server.answer = LoopbackServer::Answer::Garbage;
    auto tracker = makeTracker();
    tracker->pageView("first");
    ASSERT_TRUE(eventLoopUntil([&] { return !server.requests.empty() && !tracker->client().sending(); }));
    EXPECT_EQ(tracker->client().pending(), 1) << "not answered, so kept";

    server.answer = LoopbackServer::Answer::NoContent;
    // Requests before this index belong to the garbage phase and may hold "first" more than once.
    const std::size_t goodFrom = server.requests.size();
    tracker->pageView("second");
    ASSERT_TRUE(eventLoopUntil([&] { return tracker->client().pending() == 0; }));
    EXPECT_EQ(sentSince(goodFrom), (QStringList{"PlayBook/first", "PlayBook/second"}));
}

TEST_F(AnalyticsTrackerTest, AReportThatNeverGetsThroughIsGivenUpAfterItsAttempts) {
    server.answer = LoopbackServer::Answer::Garbage;
    auto tracker = makeTracker();
    // Each new report tries the waiting one again: "doomed" is tried three times.
    for (const char* page : {"doomed", "x1", "x2"}) {
        const std::size_t before = server.requests.size();
        tracker->pageView(page);
        // The count must grow as well, since sending() alone could be false before the attempt
        // starts.
        ASSERT_TRUE(eventLoopUntil([&] {
            return server.requests.size() > before && !tracker->client().sending();
        })) << page;
    }
    // Tries of doomed: one with its own report, one with x1, one with x2. The third failure drops
    // it and leaves two.
    EXPECT_EQ(tracker->client().pending(), 2) << "x1 and x2 wait; doomed was given up";

    server.answer = LoopbackServer::Answer::NoContent;
    const std::size_t goodFrom = server.requests.size();
    tracker->pageView("x3");
    ASSERT_TRUE(eventLoopUntil([&] { return tracker->client().pending() == 0; }));
    EXPECT_EQ(sentSince(goodFrom), (QStringList{"PlayBook/x1", "PlayBook/x2", "PlayBook/x3"}));
}

TEST_F(AnalyticsTrackerTest, AnEndlessAnswerIsCutOffAndTheReportCountsAsDelivered) {
    server.answer = LoopbackServer::Answer::Huge;
    auto tracker = makeTracker();
    tracker->pageView("big");
    ASSERT_TRUE(eventLoopUntil([&] { return !server.requests.empty() && !tracker->client().sending(); }));
    EXPECT_EQ(tracker->client().pending(), 0);

    server.answer = LoopbackServer::Answer::NoContent;
    tracker->pageView("after");
    // Exactly two requests show that big was not sent again.
    ASSERT_TRUE(
        eventLoopUntil([&] { return server.requests.size() == 2 && tracker->client().pending() == 0; }));
    EXPECT_EQ(parameter(server.requests[1], "action_name"), "PlayBook/after");
}

/*
 * Tests the ping module against a local recording server. Each test points the config's port at
 * the server, builds its own TRESTPing, calls SetBaseURL and then SendPing, and checks four
 * things: what reached the server, the InFlight and connect-error state, shown messages and log
 * lines. init installs a fresh config and clears the shown messages, so tests share only the
 * temporary directory and the setup started once. The tests show that SendPing returns before the
 * answer and that at most one ping is out at a time. The answers and failures tried here are not
 * applied, shown or treated as an outage, and Abort frees the slot for the next ping.
 */
#include "LogCapture.h"
#include "ModuleTestSupport.h"
#include "RecordingServer.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "server/RESTPingModule.h"
#include "server/RESTSynchroModule.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Makes FConnectError and FShowError reachable through using-declarations, so a test can preset
// them before a ping and check afterwards that the ping left them alone.
class TTestPing : public TRESTPing
{
public:
    using TRESTPing::FConnectError;
    using TRESTPing::FShowError;
};

// Server handler whose empty answer leaves the request unanswered, as in the silent rows
// elsewhere, so the ping stays in flight until Abort.
QByteArray NeverAnswer(const TRecordedRequest &)
{
    return QByteArray();
}

// The log lines written since ALog was made, without their time stamps.
QStringList LoggedTexts(const TLogCapture &ALog)
{
    QStringList texts;
    // Log entries end with CR LF; SkipEmptyParts drops the empty piece after the last one.
    const QStringList lines = ALog.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        texts.append(line.section(QStringLiteral("  "), 1));
    return texts;
}

} // namespace

class tst_RESTPingModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void setup();
    void wireForm_data();
    void wireForm();
    void onePingAtATime();
    void answerIgnored_data();
    void answerIgnored();
    void failureTouchesNoConnectErrorState_data();
    void failureTouchesNoConnectErrorState();
    void abortCancelsPingInFlight();

private:
    // Only the port changes; this helper does not call SetBaseURL, so each test calls it on its
    // own ping afterwards.
    void PointAt(quint16 APort) { FConfig->SetServerPort(QString::number(APort)); }

    // Holds the config installed for each test and must stay valid for the whole run.
    QTemporaryDir FDir;
    std::unique_ptr<TConfig> FConfig;
    // Passed to StartModuleTests; tests check it stays empty when a ping must show nothing.
    TShownMessages FShown;
};

void tst_RESTPingModule::initTestCase()
{
    QVERIFY(FDir.isValid());
    StartModuleTests(FDir, FShown);
}

void tst_RESTPingModule::init()
{
    // A new config per test undoes the port and terminal code changes made by the previous test.
    FConfig = InstallTerminalConfig(FDir); // its password must never be sent
    FShown.clear();
}

void tst_RESTPingModule::cleanupTestCase()
{
    EndModuleTests();
}

void tst_RESTPingModule::setup()
{
    // The global instance is null in this test run, so every test builds and frees its own local
    // TRESTPing.
    QVERIFY(!RESTPing); // start-up creates it
    TRESTPing ping;
    QCOMPARE(ping.Name(), QStringLiteral("RESTPing"));
    QVERIFY(ping.RESTRequest.Resource.isEmpty());
    QCOMPARE(ping.RESTRequest.ResourceSuffix, QStringLiteral("ping"));
    // Both the request timeout and the timer interval are 10000 ms right after construction, so
    // the timer matches the request deadline.
    QCOMPARE(ping.RESTRequest.Timeout, 10000);
    QCOMPARE(ping.RequestTimeoutTimer->interval(), 10000);
    // Parameters keep send order client, _ver, _time; wireForm relies on this order when it splits
    // the query.
    QCOMPARE(ping.Params().size(), 3);
    QCOMPARE(ping.Params().at(0).first, QStringLiteral("client"));
    QCOMPARE(ping.Params().at(1).first, QStringLiteral("_ver"));
    QCOMPARE(ping.Params().at(2).first, QStringLiteral("_time"));
    QVERIFY(!ping.InFlight());
}

void tst_RESTPingModule::wireForm_data()
{
    // Each row maps a terminal code to its percent-encoded form: space, the query separators & and
    // =, plus, the escape sign %, # and non-ASCII letters as UTF-8 bytes.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("onWire");
    QTest::newRow("plain") << "T01" << QByteArray("T01");
    QTest::newRow("blank") << "T 01" << QByteArray("T%2001");
    QTest::newRow("ampersand") << "T&01" << QByteArray("T%2601");
    QTest::newRow("plus") << "T+01" << QByteArray("T%2B01");
    QTest::newRow("percent") << "T%41" << QByteArray("T%2541");
    QTest::newRow("hash and equals") << "#T=1" << QByteArray("%23T%3D1");
    QTest::newRow("slovak") << "Šéf" << QByteArray("%C5%A0%C3%A9f");
}

void tst_RESTPingModule::wireForm()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, onWire);
    // Answers every request at once with an empty 200, so the ping completes.
    TRecordingServer server([](const TRecordedRequest &) {
        return TRecordingServer::Answer(200, "text/plain", QByteArray());
    });
    PointAt(server.Port());
    FConfig->SetTerminalCode(code);
    TRESTPing ping;
    // Called after PointAt so the URL carries the server's port.
    ping.SetBaseURL();
    // The capture starts just before the ping, so only lines from SendPing onwards are checked.
    const TLogCapture log;
    ping.SendPing();
    // QTRY_COMPARE spins the event loop until the request arrives, because SendPing returns
    // without waiting.
    QTRY_COMPARE(server.Requests().size(), 1);

    const TRecordedRequest request = server.Requests().at(0);
    QCOMPARE(request.Method, QByteArray("GET"));
    QCOMPARE(request.Path(), QByteArray("/velmora/ping"));
    // Splitting on & must give exactly three pairs; an unencoded & in the code would give four,
    // which the ampersand row guards against.
    const QList<QByteArray> pairs = request.Query().split('&');
    QCOMPARE(pairs.size(), 3);
    QCOMPARE(pairs.at(0), "client=" + onWire);
    QCOMPARE(pairs.at(1), QByteArray("_ver=1.05"));
    // Only the shape of _time is checked, hh_mm_ss.zzz, e.g. _time=09_05_07.123, since the clock
    // differs on every run.
    QVERIFY2(QRegularExpression(QStringLiteral("^_time=\\d\\d_\\d\\d_\\d\\d\\.\\d\\d\\d$"))
                 .match(QString::fromLatin1(pairs.at(2)))
                 .hasMatch(),
             pairs.at(2).constData());
    // Decoding the raw query must give back the exact code, so the encoding round-trips.
    const QUrlQuery query(QString::fromLatin1(request.Query()));
    QCOMPARE(query.queryItemValue(QStringLiteral("client"), QUrl::FullyDecoded), code);
    QCOMPARE(request.Headers.value("user-agent"), QByteArray("PLATE_WISE 1.05"));

    QCOMPARE(ping.Params().at(0).second, code);
    QCOMPARE(ping.Params().at(1).second, QStringLiteral("1.05"));
    // The _time that went out equals the value stored in Params, so Params holds what the last
    // ping sent.
    QCOMPARE("_time=" + ping.Params().at(2).second.toLatin1(), pairs.at(2));
    QVERIFY2(LoggedTexts(log).contains(QStringLiteral("RESTPing.SendPing")),
             qPrintable(log.Text()));
    // Unlike the synchro module, the ping writes no PrepareQuery line.
    QVERIFY2(!log.Contains(QStringLiteral("PrepareQuery")), qPrintable(log.Text()));
}

void tst_RESTPingModule::onePingAtATime()
{
    // The semaphore holds the server's answer back until the test releases it; the 20 s tryAcquire
    // limit lets the handler return even if the test never releases it.
    QSemaphore answer;
    TRecordingServer server([&answer](const TRecordedRequest &) {
        answer.tryAcquire(1, 20000);
        return TRecordingServer::Answer(200, "text/plain", QByteArray());
    });
    PointAt(server.Port());
    TRESTPing ping;
    ping.SetBaseURL();
    const TLogCapture log;
    ping.SendPing();
    QTRY_COMPARE(server.Requests().size(), 1);
    QVERIFY(ping.InFlight());

    ping.SendPing(); // the next tick while the server is still thinking
    // The wait gives a second request time to reach the server if one had been sent.
    QTest::qWait(300);
    QCOMPARE(server.Requests().size(), 1);
    QVERIFY(ping.InFlight());
    // The skipped tick gets its own log text, so there are two log entries for one request.
    QCOMPARE(LoggedTexts(log),
             QStringList({QStringLiteral("RESTPing.SendPing"),
                          QStringLiteral("RESTPing.SendPing (skipped, previous ping still out)")}));

    // Releasing more permits than needed lets any later handler call return at once.
    answer.release(100);
    // The slot is free only after the answer arrives; a ping sent afterwards goes out.
    QTRY_VERIFY(!ping.InFlight());
    ping.SendPing();
    QTRY_COMPARE(server.Requests().size(), 2);
    QTRY_VERIFY(!ping.InFlight());
}

void tst_RESTPingModule::answerIgnored_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("connectError"); // the state before the ping, kept after it
    // Rows mix statuses and content types, among them a 500 that the synchro module would show and
    // an XML 200 that would otherwise end an outage. Each row presets the connect error either
    // way.
    QTest::newRow("500 text") << TRecordingServer::Answer(500, "text/plain", "Chyba servera.")
                              << false;
    QTest::newRow("500 while unreachable")
        << TRecordingServer::Answer(500, "text/plain", "Chyba servera.") << true;
    QTest::newRow("200 xml while unreachable")
        << TRecordingServer::Answer(200, "application/xml", "<info><version>1</version></info>")
        << true;
    QTest::newRow("200 stream") << TRecordingServer::Answer(200, "application/octet-stream", "x")
                                << false;
    QTest::newRow("404") << TRecordingServer::Answer(404, "text/plain", "Neznáma požiadavka.")
                         << false;
}

void tst_RESTPingModule::answerIgnored()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, connectError);
    // The lambda captures the answer by value, so the handler owns its copy for the server's
    // lifetime.
    TRecordingServer server([answer](const TRecordedRequest &) { return answer; });
    PointAt(server.Port());
    TTestPing ping;
    ping.SetBaseURL();
    ping.FConnectError = connectError;
    ping.FShowError = true; // a routed status 500 would be shown
    int restored = 0;
    // Counts restore callbacks; a ping answer must not trigger one even when connect error was
    // preset.
    ping.FOnRestoreConnection = [&restored] {
        ++restored;
    };
    const TLogCapture log;
    ping.SendPing();
    QTRY_COMPARE(server.Requests().size(), 1);
    QTRY_VERIFY(!ping.InFlight());
    // A short wait lets any queued reaction to the answer run before the checks.
    QTest::qWait(50);

    QVERIFY(FShown.isEmpty());
    // The preset connect error is neither cleared by a good answer nor set by an error status.
    QCOMPARE(ping.ConnectError(), connectError);
    QCOMPARE(restored, 0);
    QCOMPARE(LoggedTexts(log), QStringList(QStringLiteral("RESTPing.SendPing")));
}

void tst_RESTPingModule::failureTouchesNoConnectErrorState_data()
{
    QTest::addColumn<QString>("server"); // refused, silent, close, reset
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("no answer until the deadline") << "silent";
    QTest::newRow("closed without an answer") << "close";
    QTest::newRow("connection reset") << "reset";
}

void tst_RESTPingModule::failureTouchesNoConnectErrorState()
{
    QFETCH(QString, server);
    std::unique_ptr<TRecordingServer> peer;
    // The refused case uses a port nothing listens on. The other cases start a server whose
    // handler returns an empty answer, the close marker or the reset marker.
    if (server == QLatin1String("refused")) {
        PointAt(ClosedPort());
    } else {
        QByteArray answer; // silent: never answers
        if (server == QLatin1String("close"))
            answer = TRecordingServer::CloseMarker;
        else if (server == QLatin1String("reset"))
            answer = TRecordingServer::ResetMarker;
        peer = std::make_unique<TRecordingServer>(
            [answer](const TRecordedRequest &) { return answer; });
        PointAt(peer->Port());
    }
    // A synchro module built alongside shows that the ping's failure does not set another module's
    // connect error either.
    TRESTSynchro synchro;
    synchro.SetBaseURL();
    TTestPing ping;
    ping.SetBaseURL();
    ping.RESTRequest.Timeout = 500; // stands for the 10 s deadline
    const TLogCapture log;
    ping.SendPing();
    // InFlight is true right after SendPing even for a refused connection, because the failure
    // arrives later through the event loop.
    QVERIFY(ping.InFlight());
    QTRY_VERIFY(!ping.InFlight());
    QTest::qWait(100);

    // For all four failure kinds there is no outage, nothing shown and no log line beyond the
    // send.
    QVERIFY(!ping.ConnectError());
    QVERIFY(!synchro.ConnectError());
    QVERIFY(FShown.isEmpty());
    QCOMPARE(LoggedTexts(log), QStringList(QStringLiteral("RESTPing.SendPing")));

    // The next tick sends again.
    ping.SendPing();
    // InFlight is set again, so the failed ping freed the slot; this ping is still out when the
    // test ends.
    QVERIFY(ping.InFlight());
}

void tst_RESTPingModule::abortCancelsPingInFlight()
{
    TRecordingServer server(NeverAnswer);
    PointAt(server.Port());
    TRESTPing ping;
    ping.SetBaseURL();
    ping.Abort(); // nothing out: nothing happens
    QVERIFY(!ping.InFlight());

    const TLogCapture log;
    ping.SendPing();
    QTRY_COMPARE(server.Requests().size(), 1);
    QVERIFY(ping.InFlight());
    // Abort clears InFlight at once, without an event loop turn, and does not count as a connect
    // error.
    ping.Abort();
    QVERIFY(!ping.InFlight());
    QVERIFY(!ping.ConnectError());

    // Not skipped: the aborted ping no longer counts.
    ping.SendPing();
    QTRY_COMPARE(server.Requests().size(), 2);
    QCOMPARE(LoggedTexts(log), QStringList({QStringLiteral("RESTPing.SendPing"),
                                            QStringLiteral("RESTPing.SendPing")}));
    // Freed with a ping out, as when the main screen closes without aborting first.
}

QTEST_GUILESS_MAIN(tst_RESTPingModule)
#include "tst_RESTPingModule.moc"

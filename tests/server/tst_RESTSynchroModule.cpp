/*
 * Tests TRESTSynchro end to end against a local recording server, and tests the answer documents
 * by feeding XML straight into ProcessXMLText. Each test gets a fresh config, domain objects and
 * module, and the module is also installed as the global RESTSynchro; cleanup clears the globals
 * before freeing what they point at. Request blocks until done and returns the HTTP status, or 0
 * when nothing was sent or no answer came. By then the answer is applied, the outage state is
 * updated and any message is shown. The tests cover the query on the wire, status handling,
 * connect errors and recovery, resends on kept-alive connections, and parsing of each XML root.
 */
#include "LogCapture.h"
#include "ModuleTestSupport.h"
#include "RecordingServer.h"
#include "TestDomain.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "server/RESTSynchroModule.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Wraps a body in a 200 answer typed application/xml with a UTF-8 charset, the form the module
// applies.
QByteArray Xml(const QByteArray &ABody)
{
    return TRecordingServer::Answer(200, "application/xml; charset=utf-8", ABody);
}

// A customer answer for tests that only need a successful customer request; they check its pid
// P100 afterwards.
const QByteArray CustomerXml = "<customer><pid>P100</pid><name>Jana Nováková</name>"
                               "<canteen>K2</canteen><accountType>D</accountType>"
                               "<orderingSelf>true</orderingSelf></customer>";

// Builds expected amounts through Currency::FromDouble, so checks compare Currency values.
Currency Money(double AValue)
{
    return Currency::FromDouble(AValue);
}

} // namespace

class tst_RESTSynchroModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // wire format
    void customerRequestOnTheWire();
    void specialCharactersReachTheServerIntact();
    void missingRequiredParameterSendsNothing();
    void unlistedRequestIsSentWithoutCredentials();
    void noEventIsHandledDuringARequest();

    // answers over HTTP
    void answerIsAppliedBeforeRequestReturns();
    void charsetOfTheAnswerIsHonoured();
    void redirectIsFollowed();
    void status500TextIsShownAndNothingApplied();
    void unsupportedMediaTypeIsNotApplied();
    void otherStatusIsReturnedSilently();
    void requestMadeWhileTheDialogIsOpenDoesNotChangeTheStatus();

    // connection errors
    void closedPortIsAConnectError();
    void silentServerTimesOut();
    void droppedAnswerIsNotAConnectError();
    void withoutSubscriberTheFailureIsShown();
    void firstAnswerAfterAnOutageRestoresInsteadOfApplying();
    void outageEndsOnlyWithACompletedRequest();
    void storingRequestGoesOutOnce_data();
    void storingRequestGoesOutOnce();
    void singleAttemptReadsEveryAnswerForm_data();
    void singleAttemptReadsEveryAnswerForm();
    void singleAttemptOutcomes();
    void keptAliveConnectionIsReused();

    // answer documents
    void infoAnswer_data();
    void infoAnswer();
    void customerAnswer();
    void unattachedCardLeavesCustomerEmpty();
    void canteensAnswer();
    void mealsAnswer();
    void menuAnswer();
    void menuPriceUpdate();
    void ordersAnswer();
    void accountAnswerSkipsSubtotals();
    void questionsAnswer();
    void confirmationsChangeNothing_data();
    void confirmationsChangeNothing();
    void unknownRootIsLogged();
    void malformedXmlAppliesNothing();
    void loadCanteensActivatesConfiguredCanteen();
    void failedCanteenReloadKeepsTheList_data();
    void failedCanteenReloadKeepsTheList();

private:
    void PointAt(quint16 APort);

    QTemporaryDir FDir;
    std::unique_ptr<TConfig> FConfig;
    // Recreated per test, so lists filled by one test start empty in the next; several tests rely
    // on Count 0 or an empty Pid.
    std::unique_ptr<TTestDomain> FDomain;
    std::unique_ptr<TRESTSynchro> FModule;
    TShownMessages FShown;
};

void tst_RESTSynchroModule::initTestCase()
{
    QVERIFY(FDir.isValid());
    StartModuleTests(FDir, FShown);
}

void tst_RESTSynchroModule::init()
{
    // A fresh config per test undoes address, port, password and canteen changes from the previous
    // test.
    FConfig = InstallTerminalConfig(FDir);
    FDomain = std::make_unique<TTestDomain>();
    FModule = std::make_unique<TRESTSynchro>();
    // Code that uses the global reaches this test's module.
    RESTSynchro = FModule.get();
    FShown.clear();
}

void tst_RESTSynchroModule::cleanup()
{
    // The globals are cleared before their objects are freed, and the module is freed before the
    // domain and the config.
    RESTSynchro = nullptr;
    FModule.reset();
    FDomain.reset();
    Config = nullptr;
    FConfig.reset();
}

void tst_RESTSynchroModule::cleanupTestCase()
{
    EndModuleTests();
}

void tst_RESTSynchroModule::PointAt(quint16 APort)
{
    // Sets address and port, then SetBaseURL puts them into the module's URL; tests change the
    // server only through this helper.
    FConfig->SetServerIP(QStringLiteral("127.0.0.1"));
    FConfig->SetServerPort(QString::number(APort));
    FModule->SetBaseURL();
}

void tst_RESTSynchroModule::customerRequestOnTheWire()
{
    TRecordingServer server([](const TRecordedRequest &) { return Xml(CustomerXml); });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("0004123456"));
    // Request returns the HTTP status; with the last argument true, a status-500 text is shown, as
    // status500TextIsShownAndNothingApplied checks.
    QCOMPARE(FModule->Request(QStringLiteral("customer"), params, true), 200);

    const QList<TRecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 1);
    const TRecordedRequest &r = requests.at(0);
    QCOMPARE(r.Method, QByteArray("GET"));
    QCOMPARE(r.Path(), QByteArray("/velmora/food/customer"));
    // The query order is fixed: client and pswd from the config, then the caller's params, then
    // _ver and _time.
    QVERIFY2(QRegularExpression(QStringLiteral("^client=T01&pswd=tajne&card=0004123456&_ver=1\\.05"
                                               "&_time=\\d\\d_\\d\\d_\\d\\d\\.\\d\\d\\d$"))
                 .match(QString::fromLatin1(r.Query()))
                 .hasMatch(),
             r.Query().constData());
    QCOMPARE(
        r.Headers.value("accept"),
        QByteArray("application/xml, image/png, text/html, application/json, text/plain, */*"));
    QCOMPARE(r.Headers.value("accept-charset"), QByteArray("UTF-8, *;q=0.8"));
    QCOMPARE(r.Headers.value("user-agent"), QByteArray("PLATE_WISE 1.05"));
}

void tst_RESTSynchroModule::specialCharactersReachTheServerIntact()
{
    TRecordingServer server([](const TRecordedRequest &) { return Xml("<success/>"); });
    PointAt(server.Port());
    // The password mixes &, space, #, + and %, so each must be percent-encoded, e.g. & as %26 and
    // space as %20; otherwise the server would split or misread the query.
    const QString password = QStringLiteral("p&ss #1+50% ok");
    FConfig->SetTerminalPsw(password);
    TRESTParams params;
    params.Add(QStringLiteral("id"), QStringLiteral("17"));
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, true), 200);
    QCOMPARE(server.Requests().size(), 1);
    const QByteArray query = server.Requests().at(0).Query();
    QVERIFY2(query.startsWith("client=T01&pswd=p%26ss%20%231%2B50%25%20ok&id=17&_ver="),
             query.constData());
    const QUrlQuery decoded(QString::fromLatin1(query));
    // Decoding the sent query gives the exact password back.
    QCOMPARE(decoded.queryItemValue(QStringLiteral("pswd"), QUrl::FullyDecoded), password);
    QCOMPARE(decoded.queryItemValue(QStringLiteral("id")), QStringLiteral("17"));
}

void tst_RESTSynchroModule::missingRequiredParameterSendsNothing()
{
    TRecordingServer server([](const TRecordedRequest &) { return Xml(CustomerXml); });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("card"), QString());
    const TLogCapture log;
    // Parameters are checked before Execute; an empty card value returns 0 and leaves
    // RESTResponse.StatusCode at 0.
    QCOMPARE(FModule->Request(QStringLiteral("customer"), params, true), 0);
    QCOMPARE(FModule->RESTResponse.StatusCode, 0);
    QVERIFY(log.Contains(
        QStringLiteral("!!Empty param card for request RESTSynchro.food/customer\r\n")));
    QVERIFY(!log.Contains(QStringLiteral("RESTSynchro.Execute")));
    // The wait gives a wrongly sent request time to reach the server.
    QTest::qWait(50);
    QCOMPARE(server.Requests().size(), 0);
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(FShown.isEmpty());
}

void tst_RESTSynchroModule::unlistedRequestIsSentWithoutCredentials()
{
    TRecordingServer server(
        [](const TRecordedRequest &) { return Xml("<info><version>3.1</version></info>"); });
    PointAt(server.Port());
    // With an empty terminal code and password, info still goes out, with client= and pswd= left
    // empty in the query.
    FConfig->SetTerminalCode(QString());
    FConfig->SetTerminalPsw(QString());
    TRESTParams params;
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QCOMPARE(server.Requests().size(), 1);
    QVERIFY(server.Requests().at(0).Query().startsWith("client=&pswd=&_ver="));
    QCOMPARE(Info->ApiVersion(), QStringLiteral("3.1"));
}

void tst_RESTSynchroModule::noEventIsHandledDuringARequest()
{
    TRecordingServer server([](const TRecordedRequest &) {
        // The delay gives due timers time to fire if Request processed events while waiting.
        QThread::msleep(300);
        return Xml(CustomerXml);
    });
    PointAt(server.Port());
    bool inRequest = false;
    bool firedInside = false;
    int fired = 0;
    // Stands for the session timers and card bytes of the kiosk.
    QTimer::singleShot(0, this, [&] {
        ++fired;
        firedInside = firedInside || inRequest;
    });
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++fired;
        firedInside = firedInside || inRequest;
    });
    // A 10 ms ticker would fire many times during the 300 ms answer if Request ran the event loop.
    ticker.start(10);
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("1"));
    inRequest = true;
    QCOMPARE(FModule->Request(QStringLiteral("customer"), params, true), 200);
    inRequest = false;
    QCOMPARE(Customer->Pid(), QStringLiteral("P100"));
    // Zero fires right after Request shows both the zero-delay shot and the ticker waited; QTRY
    // then shows they run once control returns.
    QCOMPARE(fired, 0);
    QTRY_VERIFY(fired >= 2);
    QVERIFY(!firedInside);
}

void tst_RESTSynchroModule::answerIsAppliedBeforeRequestReturns()
{
    TRecordingServer server([](const TRecordedRequest &) { return Xml(CustomerXml); });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("1"));
    const TLogCapture log;
    // No wait follows: the customer is already filled when Request returns.
    FModule->Request(QStringLiteral("customer"), params, true);
    QCOMPARE(Customer->Pid(), QStringLiteral("P100"));
    QCOMPARE(Customer->Name(), QStringLiteral("Jana Nováková"));
    // ContentType holds the media type without the charset parameter that Xml adds.
    QCOMPARE(FModule->RESTResponse.ContentType, QStringLiteral("application/xml"));
    const QString text = log.Text();
    const QStringList order = {
        QStringLiteral("RESTSynchro.PrepareQuery: food/customer?"),
        QStringLiteral("RESTSynchro.Execute"),
        QStringLiteral("RESTSynchro.RESTRequestAfterExecute"),
        QStringLiteral("RESTSynchro.GetResponse (RESTResponse): application/xml"),
        QStringLiteral("RESTSynchro.ProcessXMLResponseXML.Start"),
        QStringLiteral("RESTSynchro.ProcessXMLResponse.End")};
    // Each step is searched from the previous match, so the lines must appear in the listed order,
    // e.g. Execute found before PrepareQuery fails.
    qsizetype at = 0;
    for (const QString &line : order) {
        const qsizetype found = text.indexOf(line, at);
        QVERIFY2(found >= 0,
                 qPrintable(line + QStringLiteral(" missing or out of order in\n") + text));
        at = found;
    }
}

void tst_RESTSynchroModule::charsetOfTheAnswerIsHonoured()
{
    TRecordingServer server([](const TRecordedRequest &) {
        // A mixed-case media type and an ISO-8859-1 body: the single byte \xFC reads as ü only if
        // the declared charset is used.
        return TRecordingServer::Answer(200, "Application/XML; charset=ISO-8859-1",
                                        "<customer><pid>P1</pid><name>M\xFCller</name></customer>");
    });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("1"));
    QCOMPARE(FModule->Request(QStringLiteral("customer"), params, true), 200);
    QCOMPARE(Customer->Name(), QStringLiteral("Müller"));
}

void tst_RESTSynchroModule::redirectIsFollowed()
{
    TRecordingServer server([](const TRecordedRequest &ARequest) {
        // The first request gets a 302 to another path; the followed request gets the customer
        // document.
        if (ARequest.Path() == "/velmora/food/customer")
            return TRecordingServer::Answer(302, "text/plain", "moved",
                                            "Location: /moved/customer\r\n");
        return Xml(CustomerXml);
    });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("1"));
    QCOMPARE(FModule->Request(QStringLiteral("customer"), params, true), 200);
    // The server sees two requests, the original and the followed redirect.
    QCOMPARE(server.Requests().size(), 2);
    QCOMPARE(server.Requests().at(1).Path(), QByteArray("/moved/customer"));
    QCOMPARE(Customer->Pid(), QStringLiteral("P100"));
}

void tst_RESTSynchroModule::status500TextIsShownAndNothingApplied()
{
    TRecordingServer server([](const TRecordedRequest &) {
        return TRecordingServer::Answer(500, "text/plain; charset=utf-8",
                                        "Objednávku už nie je možné zrušiť.");
    });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("id"), QStringLiteral("17"));
    // The 500 body is shown once as a warning and does not count as an outage.
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, true), 500);
    QCOMPARE(FShown.size(), 1);
    QCOMPARE(FShown.at(0).first, QStringLiteral("Objednávku už nie je možné zrušiť."));
    QCOMPARE(FShown.at(0).second, TRESTMessageKind::Warning);
    QVERIFY(!FModule->ConnectError());

    FShown.clear();
    // With the last argument false, the same 500 is returned but nothing is shown.
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, false), 500);
    QVERIFY(FShown.isEmpty());
}

void tst_RESTSynchroModule::unsupportedMediaTypeIsNotApplied()
{
    TRecordingServer server([](const TRecordedRequest &) {
        // The body is valid customer XML but typed text/html, so the module logs the type, applies
        // nothing and still returns 200.
        return TRecordingServer::Answer(200, "text/html", CustomerXml);
    });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("1"));
    const TLogCapture log;
    QCOMPARE(FModule->Request(QStringLiteral("customer"), params, true), 200);
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(log.Contains(QStringLiteral("!!Unsupported content type (RESTSynchro): text/html")));
}

void tst_RESTSynchroModule::otherStatusIsReturnedSilently()
{
    TRecordingServer server([](const TRecordedRequest &) {
        // A 401 with an XML body: the status is returned, the body is not applied, nothing is
        // shown and there is no outage.
        return TRecordingServer::Answer(401, "application/xml", CustomerXml);
    });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("1"));
    QCOMPARE(FModule->Request(QStringLiteral("customer"), params, true), 401);
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(FShown.isEmpty());
    QVERIFY(!FModule->ConnectError());
}

void tst_RESTSynchroModule::requestMadeWhileTheDialogIsOpenDoesNotChangeTheStatus()
{
    TRecordingServer server([](const TRecordedRequest &ARequest) {
        if (ARequest.Path().endsWith("/info"))
            return Xml("<info><version>2</version></info>");
        return TRecordingServer::Answer(500, "text/plain", "Chyba servera");
    });
    PointAt(server.Port());
    // The message dialog runs an event loop in which a timer may send another request.
    TRESTBase::SetShowMessageProc([this](const QString &AText, TRESTMessageKind AKind) {
        FShown.append(qMakePair(AText, AKind));
        TRESTParams inner;
        FModule->Request(QStringLiteral("info"), inner, true);
    });
    TRESTParams params;
    params.Add(QStringLiteral("id"), QStringLiteral("5"));
    // The outer call still returns 500 after the nested info request, whose answer is applied.
    const int status = FModule->Request(QStringLiteral("order.storno"), params, true);
    // The plain hook is restored so later tests do not send requests from inside shown messages.
    TRESTBase::SetShowMessageProc([this](const QString &AText, TRESTMessageKind AKind) {
        FShown.append(qMakePair(AText, AKind));
    });
    QCOMPARE(status, 500);
    // RESTResponse keeps the outer 500, not the inner 200 of the nested info request.
    QCOMPARE(FModule->RESTResponse.StatusCode, 500);
    QCOMPARE(Info->ApiVersion(), QStringLiteral("2"));
    QCOMPARE(server.Requests().size(), 2);
}

void tst_RESTSynchroModule::closedPortIsAConnectError()
{
    PointAt(ClosedPort());
    QString failedRequest;
    bool reportedConnectError = false;
    int reports = 0;
    // FOnException receives the error, the request name and the connect-error flag; while it is
    // set nothing is shown, unlike in withoutSubscriberTheFailureIsShown.
    FModule->FOnException = [&](const ERESTError &E, const QString &AText, bool AConnectError) {
        ++reports;
        failedRequest = AText;
        reportedConnectError = AConnectError;
        QCOMPARE(E.Code(), QNetworkReply::ConnectionRefusedError);
    };
    TRESTParams params;
    const TLogCapture log;
    // A refused connection returns 0, is reported once with the connect-error flag set, and starts
    // the module's outage.
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 0);
    QCOMPARE(reports, 1);
    QCOMPARE(failedRequest, QStringLiteral("info"));
    QVERIFY(reportedConnectError);
    QVERIFY(FModule->ConnectError());
    QVERIFY(FShown.isEmpty());
    QVERIFY(log.Contains(QStringLiteral("!!RESTSynchro Execute error: ")));
    QVERIFY(log.Contains(QStringLiteral("RESTSynchro.CheckConnectError")));
    QVERIFY(log.Contains(QStringLiteral("  [info] ")));
}

void tst_RESTSynchroModule::silentServerTimesOut()
{
    // An empty handler answer means the server never answers.
    TRecordingServer server([](const TRecordedRequest &) { return QByteArray(); });
    PointAt(server.Port());
    FModule->RESTRequest.Timeout = 300;
    bool reportedConnectError = false;
    FModule->FOnException = [&](const ERESTError &, const QString &, bool AConnectError) {
        reportedConnectError = AConnectError;
    };
    TRESTParams params;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 0);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(reportedConnectError);
    QVERIFY(FModule->ConnectError());
    // At least 250 ms shows the request waited for the timeout; under 3000 ms shows the 300 ms
    // timeout was used.
    QVERIFY2(elapsed >= 250 && elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void tst_RESTSynchroModule::outageEndsOnlyWithACompletedRequest()
{
    // A probe during an outage whose connection is closed without an answer: the outage goes on
    // (and is reported as such, so the caller keeps probing) until a request completes.
    bool closeIt = true;
    TRecordingServer server([&closeIt](const TRecordedRequest &) {
        return closeIt ? QByteArray(TRecordingServer::CloseMarker)
                       : Xml("<info><version>9</version></info>");
    });
    // The outage starts with a refused connection; the empty subscriber keeps the failure from
    // being shown.
    PointAt(ClosedPort());
    TRESTParams params;
    FModule->FOnException = [](const ERESTError &, const QString &, bool) {
    };
    FModule->Request(QStringLiteral("info"), params, true);
    QVERIFY(FModule->ConnectError());
    PointAt(server.Port());
    QList<bool> reported;
    int restored = 0;
    FModule->FOnException = [&](const ERESTError &, const QString &, bool AConnectError) {
        reported.append(AConnectError);
    };
    FModule->FOnRestoreConnection = [&] {
        ++restored;
    };
    // During the outage, a connection closed without an answer returns 0 and is reported as a
    // connect error, so the outage goes on and restore is not called.
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 0);
    QCOMPARE(reported, QList<bool>{true});
    QVERIFY(FModule->ConnectError());
    QCOMPARE(restored, 0);

    closeIt = false;
    // A completed info request ends the outage and calls restore once.
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QVERIFY(!FModule->ConnectError());
    QCOMPARE(restored, 1);
}

void tst_RESTSynchroModule::storingRequestGoesOutOnce_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("failure");
    // arrivals is how many times the server receives the request; every row expects one.
    QTest::addColumn<int>("arrivals");
    // On a fresh connection nothing is sent twice; only a read on a kept-alive connection is,
    // see keptAliveConnectionIsReused.
    QTest::newRow("read, closed") << "info" << QByteArray(TRecordingServer::CloseMarker) << 1;
    QTest::newRow("read, reset") << "info" << QByteArray(TRecordingServer::ResetMarker) << 1;
    QTest::newRow("order, closed") << "order.new" << QByteArray(TRecordingServer::CloseMarker) << 1;
    QTest::newRow("order, reset") << "order.new" << QByteArray(TRecordingServer::ResetMarker) << 1;
    QTest::newRow("storno, closed")
        << "order.storno" << QByteArray(TRecordingServer::CloseMarker) << 1;
    QTest::newRow("survey reply, reset")
        << "survey.reply" << QByteArray(TRecordingServer::ResetMarker) << 1;
}

void tst_RESTSynchroModule::storingRequestGoesOutOnce()
{
    QFETCH(QString, request);
    QFETCH(QByteArray, failure);
    QFETCH(int, arrivals);
    TRecordingServer server([&failure](const TRecordedRequest &) { return failure; });
    PointAt(server.Port());
    bool reportedConnectError = true;
    FModule->FOnException = [&](const ERESTError &, const QString &, bool AConnectError) {
        reportedConnectError = AConnectError;
    };
    TRESTParams params;
    // Fills in every parameter any of the listed requests uses, so none is refused before sending.
    for (const char *name : {"date", "pid", "canteen", "meal", "price", "id", "code", "reply"})
        params.Add(QString::fromLatin1(name), QStringLiteral("1"));
    QCOMPARE(FModule->Request(request, params, true), 0);
    QTest::qWait(200); // a resend would arrive meanwhile
    QCOMPARE(server.Requests().size(), arrivals);
    // Unknown means the request was written but no answer came, so the server may have acted on
    // it.
    QCOMPARE(FModule->LastOutcome(), TRESTOutcome::Unknown);
    QVERIFY2(!reportedConnectError, "a dropped connection is not an outage");
    QVERIFY(!FModule->ConnectError());
}

void tst_RESTSynchroModule::singleAttemptReadsEveryAnswerForm_data()
{
    QTest::addColumn<QByteArray>("answer");
    const QByteArray body = "<success/>";
    // Four ways to deliver the same <success/> body: Content-Length, chunked, HTTP/1.0 read until
    // close, and an interim 100 Continue before the real answer.
    QTest::newRow("length") << Xml(body);
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\n"
                                           "Transfer-Encoding: chunked\r\n\r\n"
                                           "4\r\n<suc\r\n6\r\ncess/>\r\n0\r\n\r\n");
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\nConnection: close\r\n"
                                               "Content-Type: application/xml\r\n\r\n") +
                                        body;
    QTest::newRow("interim first") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + Xml(body);
}

void tst_RESTSynchroModule::singleAttemptReadsEveryAnswerForm()
{
    QFETCH(QByteArray, answer);
    TRecordingServer server([&answer](const TRecordedRequest &) { return answer; });
    PointAt(server.Port());
    TRESTParams params;
    params.Add(QStringLiteral("id"), QStringLiteral("77"));
    // Each form is read in one attempt: status 200, outcome Answered, a single request.
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, true), 200);
    QCOMPARE(FModule->LastOutcome(), TRESTOutcome::Answered);
    QCOMPARE(FModule->RESTResponse.Content(), QStringLiteral("<success/>"));
    QCOMPARE(FModule->RESTResponse.ContentType, QStringLiteral("application/xml"));
    const QList<TRecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().Path(), QByteArray("/velmora/food/order.storno"));
    QVERIFY(requests.first().Query().startsWith("client="));
    QVERIFY(requests.first().Headers.value("user-agent").startsWith("PLATE_WISE "));
    QCOMPARE(requests.first().Headers.value("accept"), TRESTClient::DefaultAccept.toLatin1());
}

void tst_RESTSynchroModule::singleAttemptOutcomes()
{
    TRESTParams params;
    params.Add(QStringLiteral("id"), QStringLiteral("5"));

    // Nothing listens: the request never left, an outage begins.
    PointAt(ClosedPort());
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, true), 0);
    QCOMPARE(FModule->LastOutcome(), TRESTOutcome::NotSent);
    QVERIFY(FModule->ConnectError());
    // Replaces the module so the next case starts without the outage left by the previous one; the
    // global is updated too.
    const auto freshModule = [this] {
        FModule = std::make_unique<TRESTSynchro>();
        RESTSynchro = FModule.get();
    };
    freshModule();

    // Written, then no answer in time: the server may have acted; an outage begins as well.
    TRecordingServer silent([](const TRecordedRequest &) { return QByteArray(); });
    PointAt(silent.Port());
    FModule->RESTRequest.Timeout = 300;
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, true), 0);
    QCOMPARE(FModule->LastOutcome(), TRESTOutcome::Unknown);
    QVERIFY(FModule->ConnectError());
    QCOMPARE(silent.Requests().size(), 1);
    freshModule();

    // A redirect is followed with a new request; a status answer is an answer.
    TRecordingServer target([](const TRecordedRequest &) {
        return TRecordingServer::Answer(500, "text/plain; charset=utf-8", "Nie");
    });
    TRecordingServer redirect([&target](const TRecordedRequest &ARequest) {
        // Answers 307 with a Location on the target server plus the original target, so the path
        // and query carry over.
        return TRecordingServer::Answer(
            307, QByteArray(), QByteArray(),
            "Location: http://127.0.0.1:" + QByteArray::number(target.Port()) + ARequest.Target +
                "\r\n");
    });
    PointAt(redirect.Port());
    FShown.clear();
    // The redirect is followed: one request to each server, outcome Answered, and the 500 text
    // shown once.
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, true), 500);
    QCOMPARE(FModule->LastOutcome(), TRESTOutcome::Answered);
    QCOMPARE(redirect.Requests().size(), 1);
    QCOMPARE(target.Requests().size(), 1);
    QCOMPARE(FShown.size(), 1);
    QCOMPARE(FShown.at(0).first, QStringLiteral("Nie"));

    // The parameter check refuses: nothing is sent.
    TRESTParams incomplete;
    // An empty parameter list is refused before sending, so the outcome is NotSent.
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), incomplete, true), 0);
    QCOMPARE(FModule->LastOutcome(), TRESTOutcome::NotSent);
}

void tst_RESTSynchroModule::keptAliveConnectionIsReused()
{
    const QByteArray body = "<info><version>7</version></info>";
    TRecordingServer server([&body](const TRecordedRequest &) {
        // An explicit Content-Length and no Connection header let HTTP/1.1 keep the connection
        // open for the next request.
        return "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    PointAt(server.Port());
    TRESTParams params;
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QCOMPARE(server.Requests().size(), 2);
    // Both info requests used one connection.
    QCOMPARE(server.Connections(), 1);

    // The server drops the idle connection: the next read notices and goes out once more on a
    // fresh one, without the caller seeing anything.
    // The close has arrived, but no event loop has run to tell the connection: it is found
    // out only when the request is sent on it.
    server.CloseConnections();
    QThread::msleep(50);
    // The resend on a fresh connection gives 3 requests over 2 connections, and the caller still
    // gets 200.
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QCOMPARE(server.Requests().size(), 3);
    QCOMPARE(server.Connections(), 2);

    // A storing request takes a connection of its own and leaves the kept one to the reads.
    params.Add(QStringLiteral("id"), QStringLiteral("3"));
    // The storing request opens a third connection and sends Connection: close.
    QCOMPARE(FModule->Request(QStringLiteral("order.storno"), params, true), 200);
    QCOMPARE(server.Connections(), 3);
    QCOMPARE(server.Requests().last().Headers.value("connection"), QByteArray("close"));
    // The following info reuses the kept connection: still 3 connections, now 5 requests.
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QCOMPARE(server.Connections(), 3);
    QCOMPARE(server.Requests().size(), 5);
}

void tst_RESTSynchroModule::droppedAnswerIsNotAConnectError()
{
    TRecordingServer server([](const TRecordedRequest &) {
        // Headers promise more than is sent, then the connection closes.
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\n"
                          "Content-Length: 500\r\nConnection: close\r\n\r\n<info>");
    });
    PointAt(server.Port());
    bool reportedConnectError = true;
    int reports = 0;
    FModule->FOnException = [&](const ERESTError &, const QString &, bool AConnectError) {
        ++reports;
        reportedConnectError = AConnectError;
    };
    TRESTParams params;
    // The truncated answer is reported once without the connect-error flag, and the partial <info>
    // is not applied.
    FModule->Request(QStringLiteral("info"), params, true);
    QCOMPARE(reports, 1);
    QVERIFY(!reportedConnectError);
    QVERIFY(!FModule->ConnectError());
    QVERIFY(Info->ApiVersion().isEmpty());
}

void tst_RESTSynchroModule::withoutSubscriberTheFailureIsShown()
{
    // With no FOnException subscriber, the refused connection is shown as an Information message.
    PointAt(ClosedPort());
    TRESTParams params;
    FModule->Request(QStringLiteral("info"), params, true);
    QCOMPARE(FShown.size(), 1);
    QCOMPARE(FShown.at(0).second, TRESTMessageKind::Information);
    QVERIFY(!FShown.at(0).first.isEmpty());
}

void tst_RESTSynchroModule::firstAnswerAfterAnOutageRestoresInsteadOfApplying()
{
    const quint16 closed = ClosedPort();
    PointAt(closed);
    int restored = 0;
    FModule->FOnRestoreConnection = [&] {
        ++restored;
    };
    FModule->FOnException = [](const ERESTError &, const QString &, bool) {
    };
    TRESTParams params;
    // A refused request sets the outage before the server starts.
    FModule->Request(QStringLiteral("info"), params, true);
    QVERIFY(FModule->ConnectError());

    TRecordingServer server([](const TRecordedRequest &) {
        return Xml("<info><version>4.2</version><exchangeEnabled>true</exchangeEnabled></info>");
    });
    PointAt(server.Port());
    // The first answer after the outage returns 200 and calls restore once, but its info is not
    // applied.
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QCOMPARE(restored, 1);
    QVERIFY(!FModule->ConnectError());
    QVERIFY(Info->ApiVersion().isEmpty()); // dropped

    // The next answer is applied normally: the version and exchange flag are set, with no second
    // restore.
    QCOMPARE(FModule->Request(QStringLiteral("info"), params, true), 200);
    QCOMPARE(restored, 1);
    QCOMPARE(Info->ApiVersion(), QStringLiteral("4.2"));
    QVERIFY(FConfig->ExchangeEnabled());
}

void tst_RESTSynchroModule::infoAnswer_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<bool>("enabled");
    // Only the word true, in the two letter cases shown, turns exchange on; 1 and yes do not, and
    // a missing element turns it off.
    QTest::newRow("True") << "True" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("missing") << QString() << false;
}

void tst_RESTSynchroModule::infoAnswer()
{
    QFETCH(QString, exchange);
    QFETCH(bool, enabled);
    // Preset to the opposite value so each row proves the answer wrote the flag.
    FConfig->SetExchangeEnabled(!enabled);
    const QString element =
        exchange.isNull() ? QString()
                          : QStringLiteral("<exchangeEnabled>%1</exchangeEnabled>").arg(exchange);
    FModule->ProcessXMLText(QStringLiteral("<info><version>2.7</version>"
                                           "<time>2021-10-14 12:30:00</time>%1</info>")
                                .arg(element));
    QCOMPARE(Info->ApiVersion(), QStringLiteral("2.7"));
    QCOMPARE(DateUtil::ToQDateTime(Info->ServerDateTime()),
             QDateTime(QDate(2021, 10, 14), QTime(12, 30)));
    QCOMPARE(FConfig->ExchangeEnabled(), enabled);
}

void tst_RESTSynchroModule::customerAnswer()
{
    // Element names in another letter case still count.
    FModule->ProcessXMLText(QStringLiteral(
        "<CUSTOMER><PID>P7</PID><Name>Ján</Name><canteen>K1</canteen><ACCOUNTTYPE>K</ACCOUNTTYPE>"
        "<orderingself>TRUE</orderingself><orderingOthers>1</orderingOthers>"
        "<validFrom>2021-01-01</validFrom><validTo>14.10.2021</validTo><extra>x</extra></"
        "CUSTOMER>"));
    QCOMPARE(Customer->Pid(), QStringLiteral("P7"));
    QCOMPARE(Customer->Name(), QStringLiteral("Ján"));
    QCOMPARE(Customer->Canteen(), QStringLiteral("K1"));
    QCOMPARE(Customer->AccountType(), QStringLiteral("K"));
    QVERIFY(Customer->OrderingSelf());
    // orderingOthers 1 reads as false, like 1 for exchangeEnabled in infoAnswer.
    QVERIFY(!Customer->OrderingOthers());
    QCOMPARE(DateUtil::ToQDate(Customer->ValidFrom()), QDate(2021, 1, 1));
    // A dd.mm.yyyy date is not parsed and leaves 0, and the unknown extra element is ignored.
    QCOMPARE(Customer->ValidTo(), 0.0);
}

void tst_RESTSynchroModule::unattachedCardLeavesCustomerEmpty()
{
    FModule->ProcessXMLText(QStringLiteral("<customer><pid>P1</pid><name>A</name>"
                                           "<canteen>K1</canteen><accountType>D</accountType>"
                                           "</customer>"));
    // Clear empties pid and name; the unattached answer then keeps them empty and its K9 canteen
    // is not taken, so K1 from the first answer stays.
    Customer->Clear();
    FModule->ProcessXMLText(QStringLiteral("<customer><pid>unattached</pid><name>Nobody</name>"
                                           "<canteen>K9</canteen></customer>"));
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(Customer->Name().isEmpty());
    QCOMPARE(Customer->Canteen(), QStringLiteral("K1"));
}

void tst_RESTSynchroModule::canteensAnswer()
{
    // canteen elements match in either letter case, and other children such as note are skipped.
    FModule->ProcessXMLText(QStringLiteral(
        "<canteens><canteen><code>K1</code><name>Hlavná</name><mandatory>true</mandatory>"
        "</canteen><note>x</note><Canteen><code>K2</code><name>Bufet</name></Canteen></canteens>"));
    QCOMPARE(Canteens->Count(), 2);
    QCOMPARE(Canteens->Items(0)->Code(), QStringLiteral("K1"));
    QCOMPARE(Canteens->Items(0)->Name(), QStringLiteral("Hlavná"));
    QVERIFY(Canteens->Items(0)->Mandatory());
    QCOMPARE(Canteens->Items(1)->Code(), QStringLiteral("K2"));
    // A missing mandatory element reads as false.
    QVERIFY(!Canteens->Items(1)->Mandatory());
    // Answers append; the sender empties the list first.
    FModule->ProcessXMLText(
        QStringLiteral("<canteens><canteen><code>K3</code></canteen></canteens>"));
    QCOMPARE(Canteens->Count(), 3);
}

void tst_RESTSynchroModule::mealsAnswer()
{
    // The second meal's slashed date is not parsed and gives 0; an empty or missing minutes
    // element gives -1, and a missing dayClose gives 0.
    FModule->ProcessXMLText(QStringLiteral(
        "<meals><meal><code>O</code><name>Obed</name><date>2024-03-05</date><actual>true</actual>"
        "<closed>TRUE</closed><finished>false</finished><minutesStart>660</minutesStart>"
        "<minutesEnd>840</minutesEnd><minutesClose>600</minutesClose><dayClose>1</dayClose></meal>"
        "<meal><code>R</code><name>Raňajky</name><date>2024/03/06</date><minutesStart/></meal>"
        "</meals>"));
    QCOMPARE(Meals->Count(), 2);
    const TMealItem *lunch = Meals->Items(0);
    QCOMPARE(lunch->Code(), QStringLiteral("O"));
    QCOMPARE(DateUtil::ToQDate(lunch->Date()), QDate(2024, 3, 5));
    QVERIFY(lunch->Actual());
    QVERIFY(lunch->Closed());
    QVERIFY(!lunch->Finished());
    QCOMPARE(lunch->MinutesStart(), 660);
    QCOMPARE(lunch->MinutesEnd(), 840);
    QCOMPARE(lunch->MinutesClose(), 600);
    QCOMPARE(lunch->DayClose(), 1);
    const TMealItem *breakfast = Meals->Items(1);
    QCOMPARE(breakfast->Date(), 0.0);
    QCOMPARE(breakfast->MinutesStart(), -1);
    QCOMPARE(breakfast->MinutesEnd(), -1);
    QCOMPARE(breakfast->DayClose(), 0);
}

void tst_RESTSynchroModule::menuAnswer()
{
    // The limits block between rows does not end the row list. Row 2 has no priceFull, which gives
    // MissingPrice, and no remains, which gives 0. Row 3 uses upper-case tags and a comma price.
    FModule->ProcessXMLText(QStringLiteral(
        "<menu><notice>Dnes&#xD;#$Avarí&#xd;#$aJana  \r\n </notice>"
        "<row><pxCode>A</pxCode><pxName>Hlavné</pxName><number>1</number><code>X1</code>"
        "<name>Rezeň</name><description>s kašou</description><allergens>1,3</allergens>"
        "<priceFull>4.20</priceFull><priceSubvenced>1.10</priceSubvenced><remains>12</remains></"
        "row>"
        "<limits><limitAmountDay>5.50</limitAmountDay><limitAmountMonth>100.00</limitAmountMonth>"
        "<limitA>1</limitA><limitB>2</limitB></limits>"
        "<row><pxCode>B</pxCode><pxName>Polievky</pxName><number>2</number><code>S1</code>"
        "<name>Kapustnica</name><priceSubvenced>0.50</priceSubvenced></row>"
        "<ROW><PXCODE>C</PXCODE><NUMBER>3</NUMBER><PRICEFULL>3,20</PRICEFULL></ROW>"
        "</menu>"));
    // Each CR character reference followed by #$A or #$a becomes CR LF, and trailing blanks and
    // line breaks are trimmed, e.g. "Dnes&#xD;#$Avarí" gives "Dnes\r\nvarí".
    QCOMPARE(FoodMenu->Notice(), QStringLiteral("Dnes\r\nvarí\r\nJana"));
    QCOMPARE(FoodMenu->LimitAmountDay(), Money(5.5));
    QCOMPARE(FoodMenu->LimitAmountMonth(), Money(100));
    QCOMPARE(FoodMenu->CategoryLimit(QLatin1Char('A')), 1);
    QCOMPARE(FoodMenu->CategoryLimit(QLatin1Char('B')), 2);
    QVERIFY(!FoodMenu->ClaimTransferVisible());
    QCOMPARE(FoodMenu->Count(), 3);
    const TFoodMenuItem *main = FoodMenu->Items(0);
    QCOMPARE(main->FoodCategory(), QLatin1Char('A'));
    QCOMPARE(main->FoodNumber(), 1);
    QCOMPARE(main->FoodCode(), QStringLiteral("X1"));
    QCOMPARE(main->FoodName(), QStringLiteral("Rezeň"));
    QCOMPARE(main->FoodDescription(), QStringLiteral("s kašou"));
    QCOMPARE(main->FoodAllergens(), QStringLiteral("1,3"));
    QCOMPARE(main->PriceFull(), Money(4.2));
    QCOMPARE(main->PriceSubv(), Money(1.1));
    QCOMPARE(main->Remains(), 12);
    QCOMPARE(FoodMenu->Items(1)->PriceFull(), MissingPrice);
    QCOMPARE(FoodMenu->Items(1)->PriceSubv(), Money(0.5));
    QCOMPARE(FoodMenu->Items(1)->Remains(), 0);
    QCOMPARE(FoodMenu->Items(2)->PriceFull(), MissingPrice); // a comma is not a decimal point
    // One category per distinct pxCode, here A, B and C.
    QCOMPARE(FoodMenu->FoodCategories()->Count(), 3);
    QCOMPARE(FoodMenu->FoodCategories()->Items(1)->Name(), QStringLiteral("Polievky"));

    // Init empties the menu so the second answer is seen alone. A claimTransfer element makes the
    // field visible even when its text is not a number; such text reads as 0.
    FoodMenu->Init();
    FModule->ProcessXMLText(QStringLiteral("<menu><limits><claimTransfer>abc</claimTransfer>"
                                           "</limits></menu>"));
    QVERIFY(FoodMenu->ClaimTransferVisible());
    QCOMPARE(FoodMenu->ClaimTransfer(), 0);
    QVERIFY(FoodMenu->Notice().isEmpty());
}

void tst_RESTSynchroModule::menuPriceUpdate()
{
    const QString menu = QStringLiteral(
        "<menu><row><pxCode>A</pxCode><number>1</number><code>X1</code><name>Rezeň</name>"
        "<priceFull>%1</priceFull><priceSubvenced>%2</priceSubvenced><remains>3</remains></row>"
        "<row><pxCode>A</pxCode><number>9</number><code>N</code><name>Nové</name></row></menu>");
    // The regex removes the number 9 row, so the first load holds only X1.
    FModule->ProcessXMLText(menu.arg(QStringLiteral("4.20"), QStringLiteral("1.10"))
                                .remove(QRegularExpression(
                                    QStringLiteral("<row><pxCode>A</pxCode><number>9.*</row>"))));
    QCOMPARE(FoodMenu->Count(), 1);
    // In price-update mode, the second answer changes the prices of the existing item, and its new
    // row 9 is not added.
    FoodMenu->SetUpdatePrices(true);
    FModule->ProcessXMLText(menu.arg(QStringLiteral("3.90"), QStringLiteral("0.90")));
    QCOMPARE(FoodMenu->Count(), 1);
    QCOMPARE(FoodMenu->Items(0)->PriceFull(), Money(3.9));
    QCOMPARE(FoodMenu->Items(0)->PriceSubv(), Money(0.9));
    QCOMPARE(FoodMenu->Items(0)->Remains(), 3);
}

void tst_RESTSynchroModule::ordersAnswer()
{
    FModule->ProcessXMLText(QStringLiteral(
        "<orders><order><id>15</id><date>2024-03-05</date><pid>P1</pid><name>Jana</name>"
        "<canteenCode>K1</canteenCode><canteenName>Hlavná</canteenName><mealCode>O</mealCode>"
        "<mealName>Obed</mealName><price>3.20</price><transaction>T9</transaction>"
        "<storno>True</storno><exchange>false</exchange><delivered>1</delivered>"
        "<ordering>true</ordering>"
        "<row><pxCode>B</pxCode><number>2</number><code>S1</code><name>Kapustnica</name></row>"
        "<row><pxCode>a</pxCode><number>1</number><code>X1</code><name>Rezeň</name>"
        "<allergens>1</allergens></row></order>"
        "<order><id>17</id><card>should be ignored</card></order></orders>"));
    QCOMPARE(Orders->Count(), 2);
    const TOrderItem *first = Orders->Items(0);
    QCOMPARE(first->Id(), QStringLiteral("15"));
    QCOMPARE(DateUtil::ToQDate(first->Date()), QDate(2024, 3, 5));
    QCOMPARE(first->CustomerPid(), QStringLiteral("P1"));
    QCOMPARE(first->CustomerName(), QStringLiteral("Jana"));
    QCOMPARE(first->CanteenName(), QStringLiteral("Hlavná"));
    QCOMPARE(first->MealName(), QStringLiteral("Obed"));
    QCOMPARE(first->Price(), Money(3.2));
    QCOMPARE(first->Transaction(), QStringLiteral("T9"));
    QVERIFY(first->Storno());
    QVERIFY(!first->Exchange());
    // delivered 1 reads as false; only the word true counts.
    QVERIFY(!first->Delivered());
    QVERIFY(first->Ordering());
    QCOMPARE(first->Rows()->Count(), 2);
    QCOMPARE(first->Rows()->Items(1)->FoodCategory(), QLatin1Char('a'));
    QCOMPARE(first->Rows()->Items(1)->FoodName(), QStringLiteral("Rezeň"));
    QCOMPARE(first->Rows()->Items(1)->FoodAllergens(), QStringLiteral("1"));
    // The category 'a' is stored as sent, yet a lookup for 'A' finds it at index 1, so the lookup
    // ignores letter case.
    QCOMPARE(first->RowIndexByCategory(QLatin1Char('A')), 1);
    const TOrderItem *second = Orders->Items(1);
    // The card element of the second order is ignored; its missing price gives 0 and it has no
    // rows.
    QVERIFY(second->CustomerCard().isEmpty());
    QCOMPARE(second->Price(), Money(0));
    QCOMPARE(second->Rows()->Count(), 0);
}

void tst_RESTSynchroModule::accountAnswerSkipsSubtotals()
{
    FModule->ProcessXMLText(QStringLiteral(
        "<account><begin>10.00</begin><credit>5.50</credit><payment>7.25</payment><end>8.25</end>"
        "<transaction><time>2024-03-05 11:45:10</time><card>C1</card><kindCode>V</kindCode>"
        "<kindName>Výdaj</kindName><canteenCode>K1</canteenCode><canteenName>Hlavná</canteenName>"
        "<mealCode>O</mealCode><mealName>Obed</mealName><price>-3.20</price><storno>false</storno>"
        "</transaction><subtotal><price>99</price></subtotal>"
        "<transaction><price>2.00</price><storno>true</storno></transaction></account>"));
    QCOMPARE(Transactions->OpeningBalance, Money(10));
    QCOMPARE(Transactions->Credits, Money(5.5));
    QCOMPARE(Transactions->Payment, Money(7.25));
    QCOMPARE(Transactions->ClosingBalance, Money(8.25));
    // The subtotal element is skipped, so only the two transaction elements become items.
    QCOMPARE(Transactions->Count(), 2);
    const TTransactionItem *first = Transactions->Items(0);
    QCOMPARE(DateUtil::ToQDateTime(first->DateTime),
             QDateTime(QDate(2024, 3, 5), QTime(11, 45, 10)));
    QCOMPARE(first->KindName, QStringLiteral("Výdaj"));
    QCOMPARE(first->MealName, QStringLiteral("Obed"));
    QCOMPARE(first->Price, Money(-3.2));
    QVERIFY(!first->Storno);
    QCOMPARE(Transactions->Items(1)->Price, Money(2));
    QVERIFY(Transactions->Items(1)->Storno);
}

void tst_RESTSynchroModule::questionsAnswer()
{
    FModule->ProcessXMLText(
        QStringLiteral("<questions><question><code>Q1</code><title>Chuť</title>"
                       "<text>Ako&#xd;#$aChutilo? </text><type>5</type></question>"
                       "<question><code>Q2</code><type>smile</type></question></questions>"));
    QCOMPARE(Survey->Count(), 2);
    QCOMPARE(Survey->Items(0)->Code, QStringLiteral("Q1"));
    QCOMPARE(Survey->Items(0)->Title, QStringLiteral("Chuť"));
    // Unlike the menu notice, the trailing space is kept here.
    QCOMPARE(Survey->Items(0)->Text, QStringLiteral("Ako\r\nChutilo? "));
    QCOMPARE(Survey->Items(0)->TypInt, 5);
    // Type smile reads as 3, while the numeric type 5 is kept as is.
    QCOMPARE(Survey->Items(1)->TypInt, 3);
    QCOMPARE(Survey->MaxAnswers(), 5);
}

void tst_RESTSynchroModule::confirmationsChangeNothing_data()
{
    QTest::addColumn<QString>("xml");
    // success and Order roots are confirmations: nothing inside them is applied, even a pid, and
    // no !! error is logged.
    QTest::newRow("success") << "<success><pid>P5</pid></success>";
    QTest::newRow("order") << "<Order><id>1</id><pid>P5</pid></Order>";
}

void tst_RESTSynchroModule::confirmationsChangeNothing()
{
    QFETCH(QString, xml);
    const TLogCapture log;
    FModule->ProcessXMLText(xml);
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(Orders->Count(), 0);
    QVERIFY(!log.Contains(QStringLiteral("!!")));
}

void tst_RESTSynchroModule::unknownRootIsLogged()
{
    const TLogCapture log;
    // Customers is not a known root even though it wraps a customer, so it is logged as unknown
    // and processing still reaches its end line.
    FModule->ProcessXMLText(
        QStringLiteral("<Customers><customer><pid>P1</pid></customer></Customers>"));
    QVERIFY(log.Contains(QStringLiteral("!!Unknown XML response: Customers\r\n")));
    QVERIFY(log.Contains(QStringLiteral("RESTSynchro.ProcessXMLResponse.End")));
    QVERIFY(Customer->Pid().isEmpty());
}

void tst_RESTSynchroModule::malformedXmlAppliesNothing()
{
    TRecordingServer server([](const TRecordedRequest &) {
        // Unclosed elements make parsing fail; the error is logged and even K1, read before the
        // error, is not kept.
        return Xml("<canteens><canteen><code>K1</code></canteen><canteen><code>K2</code>");
    });
    PointAt(server.Port());
    TRESTParams params;
    const TLogCapture log;
    QCOMPARE(FModule->Request(QStringLiteral("canteens"), params, true), 200);
    QCOMPARE(Canteens->Count(), 0);
    QVERIFY(log.Contains(QStringLiteral("!!RESTSynchro.ProcessXMLResponse: ")));
    QVERIFY(log.Contains(QStringLiteral("RESTSynchro.ProcessXMLResponse.End")));
}

void tst_RESTSynchroModule::loadCanteensActivatesConfiguredCanteen()
{
    TRecordingServer server([](const TRecordedRequest &) {
        return Xml("<canteens><canteen><code>K1</code></canteen><canteen><code>K2</code>"
                   "</canteen><canteen><code>k3</code></canteen></canteens>");
    });
    PointAt(server.Port());
    // The OLD entry shows LoadCanteens replaces the list: after loading there are exactly 3 items.
    Canteens->AddItem(QStringLiteral("OLD"), QString(), QString());
    FConfig->SetCanteen(QStringLiteral("K2"));
    const TLogCapture log;
    LoadCanteens();
    QCOMPARE(Canteens->Count(), 3);
    QCOMPARE(Canteens->ActiveCode(), QStringLiteral("K2"));
    QVERIFY(log.Contains(QStringLiteral("LoadCanteens (loaded count=3)")));
    QVERIFY(log.Contains(QStringLiteral("Set active canteen (LoadCanteens): K2")));
    QCOMPARE(server.Requests().at(0).Path(), QByteArray("/velmora/food/canteens"));

    FConfig->SetCanteen(QStringLiteral("K3")); // codes are compared with letter case
    LoadCanteens();
    // K3 does not match k3, so here the first canteen, K1, becomes active.
    QCOMPARE(Canteens->ActiveCode(), QStringLiteral("K1"));
}

void tst_RESTSynchroModule::failedCanteenReloadKeepsTheList_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("status 500") << TRecordingServer::Answer(500, "text/plain; charset=utf-8",
                                                            "Chyba servera");
    QTest::newRow("status 404") << TRecordingServer::Answer(404, "text/plain", "?");
    QTest::newRow("not xml") << TRecordingServer::Answer(200, "text/html", "<canteens/>");
    QTest::newRow("malformed") << Xml("<canteens><canteen><code>X");
    // An empty answer marks the unreachable row, which points at a closed port instead of the
    // server.
    QTest::newRow("unreachable") << QByteArray();
}

void tst_RESTSynchroModule::failedCanteenReloadKeepsTheList()
{
    QFETCH(QByteArray, answer);
    TRecordingServer server([&answer](const TRecordedRequest &) { return answer; });
    PointAt(answer.isEmpty() ? ClosedPort() : server.Port());
    // The empty subscriber keeps the unreachable row from showing a message.
    FModule->FOnException = [](const ERESTError &, const QString &, bool) {
    };
    FConfig->SetCanteen(QStringLiteral("K2"));
    Canteens->AddItem(QStringLiteral("K1"), QStringLiteral("Prvá"), QString());
    Canteens->AddItem(QStringLiteral("K2"), QStringLiteral("Druhá"), QStringLiteral("true"));
    const TLogCapture log;
    // Every failure keeps both canteens and K2 active, and the log still reports count 2.
    LoadCanteens();
    QCOMPARE(Canteens->Count(), 2);
    QCOMPARE(Canteens->ActiveCode(), QStringLiteral("K2"));
    QVERIFY(log.Contains(QStringLiteral("LoadCanteens (loaded count=2)")));

    // A readable answer replaces the list, also by an empty one.
    answer = Xml("<canteens/>");
    PointAt(server.Port());
    // Only the unreachable row left an outage; one info request ends it, so the reload's answer is
    // not dropped as the first answer after an outage.
    if (FModule->ConnectError())
        FModule->Request(QStringLiteral("info"), TRESTParams(), true); // ends the outage
    LoadCanteens();
    // A readable empty canteens answer replaces the list with nothing, unlike the failures, which
    // keep it.
    QCOMPARE(Canteens->Count(), 0);
}

QTEST_GUILESS_MAIN(tst_RESTSynchroModule)
#include "tst_RESTSynchroModule.moc"

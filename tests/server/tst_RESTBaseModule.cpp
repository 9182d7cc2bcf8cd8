/*
 * Exercises the REST module base class through a small subclass that only counts XML and stream
 * dispatches and exposes protected flags to the tests. The synchronous tests cover query building
 * from TRESTParams (credentials first, then added pairs, extra suffix, version and time), percent
 * encoding, per-request parameter checks and their log lines, base URL assembly, response routing
 * by status and media type, and connection-error classification. The asynchronous tests send real
 * requests to a local TRecordingServer and wait in the event loop. initTestCase prepares module
 * support once, init installs a fresh terminal config and clears shown messages before every test,
 * and cleanupTestCase ends module support.
 */
#include "LogCapture.h"
#include "ModuleTestSupport.h"
#include "RecordingServer.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "server/RESTBaseModule.h"

#include <QTemporaryDir>
#include <QTime>
#include <QUrlQuery>
#include <QtTest>

#include <thread>

namespace {

// A file module as the listing modules will be: routes only from its completion.
class TTestModule : public TRESTBase
{
public:
    // The defaults make a file module with the FileTimeout interval, so tests that construct it
    // without arguments expect log lines prefixed with "RESTPictureSyncing".
    TTestModule(const QString &AName = QStringLiteral("RESTPictureSyncing"),
                const QString &AResource = QStringLiteral("files"),
                int ATimeout = TRESTRequest::FileTimeout)
        : TRESTBase(AName, AResource, ATimeout)
    {
        // The timeout log line carries the module name; asyncTimeoutEndsInFlightState looks for
        // "<name>.Request TIMEOUT" to prove the timer fired.
        FTimeoutText = AName + QStringLiteral(".Request TIMEOUT");
    }

    using TRESTBase::FClassifyStartError;
    using TRESTBase::FConnectError;
    using TRESTBase::FRouteAfterExecute;
    using TRESTBase::FShowError;
    using TRESTBase::RequestAsync;

    // Compared against each routing row's expected dispatch count; StreamCalls plays the same role
    // for stream bodies.
    int XmlCalls = 0;
    int StreamCalls = 0;

protected:
    // The overrides do no parsing, so only GetResponse's choice of handler is observable, not what
    // a real handler would do with the body.
    void ProcessXMLResponse() override { ++XmlCalls; }
    void ProcessStreamResponse() override { ++StreamCalls; }
};

} // namespace

// The Q_OBJECT test class; QtTest runs every private slot as a test, and for each slot with a
// matching _data slot it runs once per data row.
class tst_RESTBaseModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // These tests call the module directly and need no network.
    void newParamsStartWithCredentials();
    void queryOrderAndTimeForm();
    void valuesArePercentEncoded_data();
    void valuesArePercentEncoded();
    void prepareQueryAppendsToSuffixAndHidesPassword();
    void checkParams_data();
    void checkParams();
    void checkParamsOnAnotherRequestObject();
    void baseUrl_data();
    void baseUrl();
    void userAgentCarriesVersion();
    void routing_data();
    void routing();
    void connectErrorClassification_data();
    void connectErrorClassification();
    void connectErrorIsLoggedWithoutDebugLog();
    void afterExecuteWhileUnreachableRestoresInsteadOfRouting();
    void afterExecuteOffTheUiThreadDoesNothing();

    // These tests reach a local server and rely on the event loop, waiting with QTRY macros, so
    // their completion callbacks run through queued events.
    void asyncCompletesOnUiThread();
    void asyncSecondRequestWhileInFlightIsDropped();
    void asyncTimeoutEndsInFlightState();
    void asyncTransportFailureLeavesItToTheTimeout();
    void asyncStartFailureIsClassifiedOnlyWhenAsked();

private:
    // Holds the config and log files for the whole run and is removed when the test object is
    // destroyed.
    QTemporaryDir FDir;
    // Replaced in every init(), so a setting changed by one test (terminal code, password, port,
    // HTTPS) does not leak into the next.
    std::unique_ptr<TConfig> FConfig;
    // Filled with the messages a module shows to the user; routing counts its entries and checks
    // the text and kind of the first one.
    TShownMessages FShown;
};

void tst_RESTBaseModule::initTestCase()
{
    // Everything later writes below this directory, so the run stops here if it cannot be created.
    QVERIFY(FDir.isValid());
    StartModuleTests(FDir, FShown);
}

void tst_RESTBaseModule::init()
{
    // Each test sees the config's default terminal code T01, password tajne and version 1.05,
    // which the expected strings below rely on.
    FConfig = InstallTerminalConfig(FDir);
    FShown.clear();
}

void tst_RESTBaseModule::cleanupTestCase()
{
    EndModuleTests();
}

// A new TRESTParams already holds the client and pswd pairs taken from the config, so adding two
// pairs gives a count of 4. A duplicate name is kept as a second pair, and lookups by name return
// the first one, here index 2 with an empty value.
void tst_RESTBaseModule::newParamsStartWithCredentials()
{
    TRESTParams params;
    params.Add(QStringLiteral("card"), QString());
    params.Add(QStringLiteral("card"), QStringLiteral("second"));
    QCOMPARE(params.Count(), 4);
    QCOMPARE(params.Name(0), QStringLiteral("client"));
    QCOMPARE(params.Value(0), QStringLiteral("T01"));
    QCOMPARE(params.Name(1), QStringLiteral("pswd"));
    QCOMPARE(params.Value(1), QStringLiteral("tajne"));
    // The first pair of a name counts, empty or not.
    QCOMPARE(params.IndexOfName(QStringLiteral("card")), 2);
    QVERIFY(params.ValueOf(QStringLiteral("card")).isEmpty());

    // Init() rebuilds the list from the current config, so the new terminal code appears and every
    // added pair is gone, leaving count 2.
    FConfig->SetTerminalCode(QStringLiteral("T02"));
    params.Init();
    QCOMPARE(params.Count(), 2);
    QCOMPARE(params.Value(0), QStringLiteral("T02"));
    QCOMPARE(params.IndexOfName(QStringLiteral("card")), -1);
}

// BuildQuery writes '?', the credentials, the added pairs in insertion order, the extra suffix,
// then _ver and _time. The time is formatted hh_mm_ss.zzz, so 9:05:03.042 becomes 09_05_03.042.
void tst_RESTBaseModule::queryOrderAndTimeForm()
{
    TRESTParams params;
    params.Add(QStringLiteral("date"), QStringLiteral("2021-10-14"));
    params.Add(QStringLiteral("price"), QStringLiteral("3.50"));
    params.Add(QStringLiteral("pa"), QStringLiteral("12"));
    QCOMPARE(TRESTBase::BuildQuery(params, QString(), QStringLiteral("1.05"), QTime(9, 5, 3, 42)),
             QStringLiteral("?client=T01&pswd=tajne&date=2021-10-14&price=3.50&pa=12&_ver=1.05"
                            "&_time=09_05_03.042"));
    // section from index 4 skips the client, pswd, date and price fields, so the result starts at
    // pa and shows the extra suffix x=1 placed before _ver.
    QCOMPARE(TRESTBase::BuildQuery(params, QStringLiteral("x=1"), QStringLiteral("1.05"),
                                   QTime(23, 59, 59, 999))
                 .section(QLatin1Char('&'), 4),
             QStringLiteral("pa=12&x=1&_ver=1.05&_time=23_59_59.999"));
}

// Reserved characters (&, #, +, %, blank, =) are escaped, non-ASCII text is sent as
// percent-encoded UTF-8 bytes, and letters, digits and - _ . ~ stay unchanged.
void tst_RESTBaseModule::valuesArePercentEncoded_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("onWire");
    QTest::newRow("ampersand") << "a&b"
                               << "a%26b";
    QTest::newRow("hash") << "#1"
                          << "%231";
    QTest::newRow("plus") << "a+b"
                          << "a%2Bb";
    QTest::newRow("percent") << "100%"
                             << "100%25";
    QTest::newRow("blank") << "a b"
                           << "a%20b";
    QTest::newRow("equals") << "k=v"
                            << "k%3Dv";
    QTest::newRow("slovak") << "Šéf"
                            << "%C5%A0%C3%A9f";
    QTest::newRow("date unchanged") << "2021-10-14"
                                    << "2021-10-14";
    QTest::newRow("price unchanged") << "12.50"
                                     << "12.50";
    QTest::newRow("card unchanged") << "0004123456"
                                    << "0004123456";
    QTest::newRow("unreserved unchanged") << "A-z_9.~"
                                          << "A-z_9.~";
}

void tst_RESTBaseModule::valuesArePercentEncoded()
{
    QFETCH(QString, value);
    QFETCH(QString, onWire);
    // The password is always the second pair, so setting it through the config and taking
    // section(1, 1) isolates exactly "pswd=<encoded value>".
    FConfig->SetTerminalPsw(value);
    TRESTParams params;
    const QString query =
        TRESTBase::BuildQuery(params, QString(), QStringLiteral("1.05"), QTime(1, 2, 3));
    QCOMPARE(query.section(QLatin1Char('&'), 1, 1), QStringLiteral("pswd=") + onWire);
    // Whatever the value, the server reads back exactly the text that was sent.
    const QUrlQuery decoded(query.mid(1));
    QCOMPARE(decoded.queryItemValue(QStringLiteral("pswd"), QUrl::FullyDecoded), value);
    // Exactly client, pswd, _ver and _time: no & or = inside the value split it into extra items.
    QCOMPARE(decoded.queryItems().size(), 4);
}

// PrepareQuery appends the built query to the existing ResourceSuffix and logs the full request
// path with the password masked as *****. The time part is matched only by shape because it comes
// from the clock.
void tst_RESTBaseModule::prepareQueryAppendsToSuffixAndHidesPassword()
{
    FConfig->SetTerminalPsw(QStringLiteral("a&b c"));
    TTestModule module(QStringLiteral("RESTSynchro"), QStringLiteral("food"),
                       TRESTRequest::DefaultTimeout);
    TRESTParams params;
    params.Add(QStringLiteral("card"), QStringLiteral("123"));
    module.RESTRequest.ResourceSuffix = QStringLiteral("customer");
    const TLogCapture log;
    module.PrepareQuery(params);
    const QString suffix = module.RESTRequest.ResourceSuffix;
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^customer\\?client=T01&pswd=a%26b%20c&card=123&_ver=1\\.05"
                                "&_time=\\d\\d_\\d\\d_\\d\\d\\.\\d\\d\\d$"))
                 .match(suffix)
                 .hasMatch(),
             qPrintable(suffix));
    QVERIFY2(log.Contains(QStringLiteral(
                 "RESTSynchro.PrepareQuery: food/customer?client=T01&pswd=*****&card=123&_ver=")),
             qPrintable(log.Text()));
    // Neither the raw nor the encoded password may reach the log.
    QVERIFY(!log.Contains(QStringLiteral("a%26b")));
}

// Each row sets the request suffix, the terminal code used as client, and extra pairs, then gives
// the expected result and the exact failure line logged for it. An empty value and a missing name
// produce different messages, and only the first failure is reported.
void tst_RESTBaseModule::checkParams_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("pairs"); // name=value after client and pswd
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("logged");

    // A request with no listed extras passes on the credentials alone.
    QTest::newRow("canteens needs only credentials") << "canteens"
                                                     << "T01" << QStringList() << true << QString();
    QTest::newRow("customer with card") << "customer"
                                        << "T01" << QStringList{"card=77"} << true << QString();
    QTest::newRow("customer with empty card")
        << "customer"
        << "T01" << QStringList{"card="} << false
        << "!!Empty param card for request RESTSynchro.food/customer";
    QTest::newRow("customer without card")
        << "customer"
        << "T01" << QStringList() << false
        << "!!Missing param card for request RESTSynchro.food/customer";
    // The suffix is matched to the required-parameter list without regard to case, yet the log
    // repeats the suffix as given.
    QTest::newRow("name compared without case")
        << "CUSTOMER"
        << "T01" << QStringList() << false
        << "!!Missing param card for request RESTSynchro.food/CUSTOMER";
    // An empty terminal code fails on client before the missing card is considered.
    QTest::newRow("credentials checked first")
        << "customer"
        << "" << QStringList() << false
        << "!!Empty param client for request RESTSynchro.food/customer";
    // date and price are both missing but only date is reported, so the check stops at the first
    // failure in its table.
    QTest::newRow("first failure in table order")
        << "order.new"
        << "T01" << QStringList{"pid=1", "canteen=K1", "meal=O"} << false
        << "!!Missing param date for request RESTSynchro.food/order.new";
    // The pairs are in a different order from the table; order of addition does not matter for the
    // check.
    QTest::newRow("order.new complete")
        << "order.new"
        << "T01" << QStringList{"price=3.50", "meal=O", "canteen=K1", "pid=1", "date=2021-10-14"}
        << true << QString();
    QTest::newRow("exchange.on needs only id") << "order.exchange.on"
                                               << "T01" << QStringList{"id=5"} << true << QString();
    QTest::newRow("exchange needs pid and price")
        << "order.exchange"
        << "T01" << QStringList{"id=5", "pid=9"} << false
        << "!!Missing param price for request RESTSynchro.food/order.exchange";
    QTest::newRow("account") << "account"
                             << "T01" << QStringList{"pid=1", "year=2024", "month="} << false
                             << "!!Empty param month for request RESTSynchro.food/account";
    // With an empty client these still pass, so suffixes absent from the table are not checked at
    // all, not even for credentials.
    QTest::newRow("unlisted request unchecked") << "info"
                                                << "" << QStringList() << true << QString();
    QTest::newRow("survey unchecked") << "survey.reply"
                                      << "" << QStringList() << true << QString();
}

// The config's terminal code becomes the client value. A row with no expected failure must log no
// " param " text, and a failure line must end with "\r\n".
void tst_RESTBaseModule::checkParams()
{
    QFETCH(QString, request);
    QFETCH(QString, code);
    QFETCH(QStringList, pairs);
    QFETCH(bool, expected);
    QFETCH(QString, logged);

    FConfig->SetTerminalCode(code);
    TRESTParams params;
    // Splits at the first '=', so "card=" yields the name card with an empty value.
    for (const QString &pair : std::as_const(pairs))
        params.Add(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    TTestModule module(QStringLiteral("RESTSynchro"), QStringLiteral("food"),
                       TRESTRequest::DefaultTimeout);
    module.RESTRequest.ResourceSuffix = request;
    const TLogCapture log;
    QCOMPARE(module.CheckParams(params), expected);
    if (logged.isEmpty())
        QVERIFY2(!log.Contains(QStringLiteral(" param ")), qPrintable(log.Text()));
    else
        QVERIFY2(log.Contains(logged + QStringLiteral("\r\n")), qPrintable(log.Text()));
}

// The overloads taking a TRESTRequest check and prepare that object instead of the module's own
// RESTRequest. The module's "files" suffix passes with credentials only, the download's "customer"
// fails for the missing card, and preparing the download leaves the module's suffix untouched.
void tst_RESTBaseModule::checkParamsOnAnotherRequestObject()
{
    TTestModule module;
    module.RESTRequest.ResourceSuffix = QStringLiteral("files");
    TRESTRequest download;
    download.Name = QStringLiteral("PictureSyncDownloadRequest3");
    download.Resource = QStringLiteral("files");
    download.ResourceSuffix = QStringLiteral("customer");
    TRESTParams params;
    QVERIFY(module.CheckParams(params));
    QVERIFY(!module.CheckParams(download, params));
    module.PrepareQuery(download, params);
    QVERIFY(download.ResourceSuffix.startsWith(QStringLiteral("customer?client=T01&pswd=")));
    QCOMPARE(module.RESTRequest.ResourceSuffix, QStringLiteral("files"));
}

// The HTTPS flag picks the scheme; an empty resource drops its path segment instead of leaving a
// doubled slash.
void tst_RESTBaseModule::baseUrl_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << false << "food"
                          << "http://10.0.0.5:8443/velmora/food/info";
    QTest::newRow("https") << true << "files"
                           << "https://10.0.0.5:8443/velmora/files/info";
    QTest::newRow("no resource") << false << ""
                                 << "http://10.0.0.5:8443/velmora/info";
}

// SetBaseURL reads address, port and HTTPS from the config, so it has to run after they are set.
// The URL text and the QNetworkRequest built from the same request must agree.
void tst_RESTBaseModule::baseUrl()
{
    QFETCH(bool, https);
    QFETCH(QString, resource);
    QFETCH(QString, url);
    FConfig->SetServerIP(QStringLiteral("10.0.0.5"));
    FConfig->SetServerPort(QStringLiteral("8443"));
    FConfig->SetServerHTTPS(https);
    TTestModule module(QStringLiteral("RESTPing"), resource, TRESTRequest::DefaultTimeout);
    module.SetBaseURL();
    module.RESTRequest.ResourceSuffix = QStringLiteral("info");
    QCOMPARE(module.RESTClient.RequestUrlText(module.RESTRequest), url);
    QCOMPARE(module.RESTClient.NetworkRequest(module.RESTRequest).url(), QUrl(url));
}

// The user agent is a fixed prefix plus the config's version. The timeout timer takes the
// constructor's interval and stays stopped until a request starts.
void tst_RESTBaseModule::userAgentCarriesVersion()
{
    TTestModule module;
    QCOMPARE(module.RESTClient.UserAgent, QStringLiteral("PLATE_WISE ") + FConfig->AppVerStr());
    QCOMPARE(module.RESTClient.UserAgent, QStringLiteral("PLATE_WISE 1.05"));
    QCOMPARE(module.RequestTimeoutTimer->interval(), TRESTRequest::FileTimeout);
    QVERIFY(!module.RequestTimeoutTimer->isActive());
}

// Only status 200 is dispatched: application/xml in any letter case goes to the XML handler, and
// octet-stream to the stream handler. Other media types at 200, text/xml among them, are logged as
// unsupported. A 500 body is shown as a warning only when FShowError is set, never dispatched even
// if it is XML, and the 404 row shows nothing although FShowError is set.
void tst_RESTBaseModule::routing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<bool>("showError");
    QTest::addColumn<int>("xmlCalls");
    QTest::addColumn<int>("streamCalls");
    QTest::addColumn<bool>("unsupported");
    QTest::addColumn<bool>("shown");

    QTest::newRow("xml") << 200 << "application/xml" << true << 1 << 0 << false << false;
    QTest::newRow("xml any case") << 200 << "Application/XML" << true << 1 << 0 << false << false;
    QTest::newRow("stream") << 200 << "application/octet-stream" << false << 0 << 1 << false
                            << false;
    QTest::newRow("html") << 200 << "text/html" << true << 0 << 0 << true << false;
    QTest::newRow("text xml") << 200 << "text/xml" << true << 0 << 0 << true << false;
    QTest::newRow("500 shown") << 500 << "text/plain" << true << 0 << 0 << false << true;
    QTest::newRow("500 of a file module")
        << 500 << "text/plain" << false << 0 << 0 << false << false;
    QTest::newRow("500 xml not routed")
        << 500 << "application/xml" << true << 0 << 0 << false << true;
    QTest::newRow("404") << 404 << "application/xml" << true << 0 << 0 << false << false;
}

// The body is UTF-8 text with accented letters, so a shown message equal to the original string
// proves it was decoded with ContentCharset. GetResponse logs the media type for every row.
void tst_RESTBaseModule::routing()
{
    QFETCH(int, status);
    QFETCH(QString, mediaType);
    QFETCH(bool, showError);
    QFETCH(int, xmlCalls);
    QFETCH(int, streamCalls);
    QFETCH(bool, unsupported);
    QFETCH(bool, shown);

    TTestModule module;
    module.FShowError = showError;
    module.RESTResponse.StatusCode = status;
    module.RESTResponse.ContentType = mediaType;
    module.RESTResponse.ContentCharset = QStringLiteral("UTF-8");
    module.RESTResponse.RawBytes = QStringLiteral("Objednávka už bola vydaná.").toUtf8();
    const TLogCapture log;
    module.GetResponse();
    QCOMPARE(module.XmlCalls, xmlCalls);
    QCOMPARE(module.StreamCalls, streamCalls);
    QVERIFY(log.Contains(QStringLiteral("RESTPictureSyncing.GetResponse (RESTResponse): ") +
                         mediaType));
    QCOMPARE(log.Contains(QStringLiteral("!!Unsupported content type (RESTPictureSyncing): ") +
                          mediaType),
             unsupported);
    QCOMPARE(FShown.size(), shown ? 1 : 0);
    if (shown) {
        QCOMPARE(FShown.at(0).first, QStringLiteral("Objednávka už bola vydaná."));
        QCOMPARE(FShown.at(0).second, TRESTMessageKind::Warning);
    }
}

// OperationCanceledError counts as a connect error whether the module's own deadline expired or
// not; timeout, refused, host not found and unknown network error also count, while an early
// close, a failed TLS handshake and an unknown protocol do not.
void tst_RESTBaseModule::connectErrorClassification_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("connectError");
    QTest::newRow("our deadline") << int(QNetworkReply::OperationCanceledError) << true << true;
    QTest::newRow("transfer time-out")
        << int(QNetworkReply::OperationCanceledError) << false << true;
    QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << false << true;
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << false << true;
    QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << false << true;
    QTest::newRow("unreachable") << int(QNetworkReply::UnknownNetworkError) << false << true;
    QTest::newRow("closed early") << int(QNetworkReply::RemoteHostClosedError) << false << false;
    QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << false << false;
    QTest::newRow("bad url") << int(QNetworkReply::ProtocolUnknownError) << false << false;
}

void tst_RESTBaseModule::connectErrorClassification()
{
    QFETCH(int, code);
    QFETCH(bool, timedOut);
    QFETCH(bool, connectError);
    // The third argument records whether the failure came from the module's own timeout.
    const ERESTError error(QNetworkReply::NetworkError(code), QStringLiteral("failure text"),
                           timedOut);
    TTestModule module;
    // Starting from a reachable state, classification alone decides the flag.
    module.CheckConnectError(error, QStringLiteral("menu"));
    QCOMPARE(module.ConnectError(), connectError);
    // Once unreachable, no failure of any kind ends the state; only a completed request does.
    module.FConnectError = true;
    module.CheckConnectError(error, QStringLiteral("info"));
    QVERIFY(module.ConnectError());
}

// With debug logging off and the log closed, CheckConnectError still writes each failure as
// "[request] text", or just the text when no request name is given, and without the method name.
// The log is closed again afterwards.
void tst_RESTBaseModule::connectErrorIsLoggedWithoutDebugLog()
{
    FConfig->SetDebugLog(false);
    LogClose();
    TTestModule module;
    const TLogCapture log;
    module.CheckConnectError(
        ERESTError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused")),
        QStringLiteral("customer"));
    module.CheckConnectError(
        ERESTError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Refused again")),
        QString());
    const QString text = log.Text();
    QVERIFY2(text.contains(QStringLiteral("  [customer] Connection refused\r\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("  Refused again\r\n")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("CheckConnectError")));
    // Written without milliseconds: "dd.MM.yyyy hh:mm:ss  text".
    QVERIFY(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d  \\[customer\\]"))
                .match(text)
                .hasMatch());
    QVERIFY(!LogIsOpen());
}

// With FRouteAfterExecute set and a connect error pending, the first completed request calls
// FOnRestoreConnection once, clears the error and does not route; the next completion routes to
// the XML handler.
void tst_RESTBaseModule::afterExecuteWhileUnreachableRestoresInsteadOfRouting()
{
    TTestModule module(QStringLiteral("RESTSynchro"), QStringLiteral("food"),
                       TRESTRequest::DefaultTimeout);
    module.FRouteAfterExecute = true;
    int restored = 0;
    module.FOnRestoreConnection = [&] {
        ++restored;
    };
    module.RESTResponse.StatusCode = 200;
    module.RESTResponse.ContentType = QStringLiteral("application/xml");

    module.FConnectError = true;
    const TLogCapture log;
    module.RESTRequestAfterExecute();
    QCOMPARE(restored, 1);
    QCOMPARE(module.XmlCalls, 0);
    QVERIFY(!module.ConnectError());
    QVERIFY(log.Contains(QStringLiteral("RESTSynchro.RESTRequestAfterExecute")));
    QVERIFY(log.Contains(QStringLiteral("RESTSynchro.CancelConnectError")));

    // The error is already cleared, so no second restore happens and the response is dispatched.
    module.RESTRequestAfterExecute();
    QCOMPARE(restored, 1);
    QCOMPARE(module.XmlCalls, 1);

    // A module that does not route from here (the file modules) only logs.
    module.FRouteAfterExecute = false;
    module.RESTRequestAfterExecute();
    QCOMPARE(module.XmlCalls, 1);
}

// Called from another thread, RESTRequestAfterExecute neither restores nor routes, and the
// connect-error state stays set.
void tst_RESTBaseModule::afterExecuteOffTheUiThreadDoesNothing()
{
    TTestModule module;
    module.FRouteAfterExecute = true;
    module.FConnectError = true;
    int restored = 0;
    module.FOnRestoreConnection = [&] {
        ++restored;
    };
    module.RESTResponse.StatusCode = 200;
    module.RESTResponse.ContentType = QStringLiteral("application/xml");
    std::thread worker([&] { module.RESTRequestAfterExecute(); });
    // The join guarantees the call has returned before its effects are checked.
    worker.join();
    QCOMPARE(restored, 0);
    QCOMPARE(module.XmlCalls, 0);
    QVERIFY(module.ConnectError());
}

// RequestAsync sends the request with the given suffix and params, starts the timeout timer, and
// runs the callback on the test's own thread. The callback stops the timer and routes the answer,
// giving one XML dispatch.
void tst_RESTBaseModule::asyncCompletesOnUiThread()
{
    TRecordingServer server([](const TRecordedRequest &) {
        return TRecordingServer::Answer(
            200, "application/xml", "<folderFiles><file><file>a.png</file></file></folderFiles>");
    });
    FConfig->SetServerPort(QString::number(server.Port()));
    TTestModule module;
    module.SetBaseURL();
    TRESTParams params;
    params.Add(QStringLiteral("folder"), QStringLiteral("items/pictures"));
    params.Add(QStringLiteral("regex"), QStringLiteral(".*\\.(png|jpg|gif)"));
    int completed = 0;
    QThread *completionThread = nullptr;
    module.RequestAsync(
        QStringLiteral("files"),
        [&] {
            ++completed;
            completionThread = QThread::currentThread();
            module.RequestTimeoutTimer->stop();
            module.GetResponse();
        },
        params);
    QVERIFY(module.RequestTimeoutTimer->isActive());
    QTRY_COMPARE(completed, 1);
    // The completion was delivered to the thread that started the request, not to a network
    // thread.
    QCOMPARE(completionThread, QThread::currentThread());
    QCOMPARE(module.RESTResponse.StatusCode, 200);
    // The listing request ends with UTF-8 here while the download below ends with none, so the
    // charset depends on the request suffix.
    QCOMPARE(module.RESTResponse.ContentCharset, QStringLiteral("UTF-8"));
    QCOMPARE(module.XmlCalls, 1);

    const QList<TRecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 1);
    // Base path, then the resource files, then the request suffix files.
    QCOMPARE(requests.at(0).Path(), QByteArray("/velmora/files/files"));
    const QUrlQuery query(QString::fromLatin1(requests.at(0).Query()));
    // Values containing '/', '|', '(' and '\' reach the server and decode back unchanged.
    QCOMPARE(query.queryItemValue(QStringLiteral("regex"), QUrl::FullyDecoded),
             QStringLiteral(".*\\.(png|jpg|gif)"));
    QCOMPARE(query.queryItemValue(QStringLiteral("folder"), QUrl::FullyDecoded),
             QStringLiteral("items/pictures"));

    // A download names no fallback character set.
    module.RequestAsync(
        QStringLiteral("download"),
        [&] {
            ++completed;
            module.RequestTimeoutTimer->stop();
        },
        params);
    QTRY_COMPARE(completed, 2);
    QVERIFY(module.RESTResponse.ContentCharset.isEmpty());
}

// The server never answers, so the first request stays in flight. A second RequestAsync meanwhile
// is not sent and its callback never runs, while the first request's timer keeps running.
void tst_RESTBaseModule::asyncSecondRequestWhileInFlightIsDropped()
{
    TRecordingServer server([](const TRecordedRequest &) { return QByteArray(); });
    FConfig->SetServerPort(QString::number(server.Port()));
    TTestModule module;
    module.SetBaseURL();
    TRESTParams params;
    int completed = 0;
    module.RequestAsync(
        QStringLiteral("files"), [&] { ++completed; }, params);
    QTRY_COMPARE(server.Requests().size(), 1);
    module.RequestAsync(
        QStringLiteral("files"), [&] { ++completed; }, params);
    // Leaves time for a second request to arrive if one had been sent.
    QTest::qWait(200);
    QCOMPARE(server.Requests().size(), 1);
    QCOMPARE(completed, 0);
    QVERIFY(module.RequestTimeoutTimer->isActive());
}

// With a 300 ms timeout and a silent server, the timer stops by itself, sets the connect error and
// logs both lines. The late callback never runs, and the in-flight state is cleared, so the next
// request is sent.
void tst_RESTBaseModule::asyncTimeoutEndsInFlightState()
{
    TRecordingServer server([](const TRecordedRequest &) { return QByteArray(); });
    FConfig->SetServerPort(QString::number(server.Port()));
    TTestModule module(QStringLiteral("RESTAdvertSyncing"), QStringLiteral("files"), 300);
    module.SetBaseURL();
    TRESTParams params;
    int completed = 0;
    const TLogCapture log;
    module.RequestAsync(
        QStringLiteral("files"), [&] { ++completed; }, params);
    QVERIFY(module.RequestTimeoutTimer->isActive());
    QTRY_VERIFY(!module.RequestTimeoutTimer->isActive());
    QVERIFY(module.ConnectError());
    QVERIFY(log.Contains(QStringLiteral("RESTAdvertSyncing.Request TIMEOUT")));
    QVERIFY(log.Contains(QStringLiteral("RESTAdvertSyncing.RequestTimeoutProc")));
    // Gives a late completion the chance to show up; the count must stay 0.
    QTest::qWait(100);
    QCOMPARE(completed, 0);

    // The next request goes out again.
    module.RequestAsync(
        QStringLiteral("files"), [&] { ++completed; }, params);
    QTRY_COMPARE(server.Requests().size(), 2);
}

// Against a closed port the failure is logged at once, yet the timer keeps running and the
// connect-error flag stays clear. Only the 800 ms timeout sets the flag, and the callback never
// runs.
void tst_RESTBaseModule::asyncTransportFailureLeavesItToTheTimeout()
{
    FConfig->SetServerPort(QString::number(ClosedPort()));
    TTestModule module(QStringLiteral("RESTPictureSyncing"), QStringLiteral("files"), 800);
    module.SetBaseURL();
    TRESTParams params;
    int completed = 0;
    const TLogCapture log;
    module.RequestAsync(
        QStringLiteral("files"), [&] { ++completed; }, params);
    QTRY_VERIFY(log.Contains(QStringLiteral("!!RESTPictureSyncing.Request failed: ")));
    QVERIFY(module.RequestTimeoutTimer->isActive());
    QVERIFY(!module.ConnectError());
    QTRY_VERIFY(!module.RequestTimeoutTimer->isActive());
    QVERIFY(module.ConnectError());
    QCOMPARE(completed, 0);
}

// An unusable host name makes the request fail before it is sent: the timer never starts and an
// Execute error is logged. Without FClassifyStartError the earlier connect-error state is kept as
// it was.
void tst_RESTBaseModule::asyncStartFailureIsClassifiedOnlyWhenAsked()
{
    FConfig->SetServerIP(QStringLiteral("bad host name"));
    TTestModule module(QStringLiteral("RESTAppUpgrade"));
    module.SetBaseURL();
    TRESTParams params;
    module.FConnectError = true;
    const TLogCapture log;
    module.RequestAsync(
        QStringLiteral("files"), [] {}, params);
    QVERIFY(!module.RequestTimeoutTimer->isActive());
    QVERIFY(log.Contains(QStringLiteral("!!RESTAppUpgrade Execute error: ")));
    QVERIFY(module.ConnectError()); // not classified

    // With classification on, the start failure goes through CheckConnectError, which logs it
    // under the request name and leaves the flag clear.
    module.FClassifyStartError = true;
    module.FConnectError = false;
    module.RequestAsync(
        QStringLiteral("files"), [] {}, params);
    QVERIFY(!module.RequestTimeoutTimer->isActive());
    QVERIFY(!module.ConnectError()); // a bad address is not an unreachable server
    QVERIFY(log.Contains(QStringLiteral("[files] Invalid request URL")));
}

// Runs the tests under a QCoreApplication event loop, which the QTRY waits and network replies
// need; the moc include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_RESTBaseModule)
#include "tst_RESTBaseModule.moc"

/*
 * Exercises the canteen server over HTTP, mostly against an in-process CanteenServer whose clock
 * is the lambda reading FNow, and a few times against a spawned server process through
 * CanteenServerFixture. initTestCase draws the demo pictures once; init then gives every test
 * function, and every data row, a fresh temporary folder with a copy of those pictures and a
 * freshly seeded demo database, and cleanup removes both. Requests go through get/food, which add
 * the terminal's credentials and the version and time parameters, or through rawGet for exact
 * targets and verbs. Answers are parsed into a small Node tree, and RawClient stands in where a
 * test must see exactly how a connection ended.
 */
#include "CanteenServer.h"
#include "CanteenServerFixture.h"
#include "DemoCards.h"
#include "FaultInjector.h"
#include "ServerTexts.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A small element tree of an answer document.
struct Node
{
    // Text gathers every character chunk directly inside the element, also between its children.
    QString name;
    QString text;
    QList<Node> children;

    // Linear search for the first direct child of that name; null when there is none. The pointer
    // is into children and is valid only while this node is unchanged.
    const Node *child(const QString &AName) const
    {
        for (const Node &c : children) {
            if (c.name == AName)
                return &c;
        }
        return nullptr;
    }
    // Gives an empty string both for a missing child and for an empty one; tests that must tell
    // the two apart use child() instead.
    QString value(const QString &AName) const
    {
        const Node *c = child(AName);
        return c ? c->text : QString();
    }
    // Copies of the direct children of that name, in document order; deeper descendants are not
    // searched.
    QList<Node> all(const QString &AName) const
    {
        QList<Node> result;
        for (const Node &c : children) {
            if (c.name == AName)
                result.append(c);
        }
        return result;
    }
};

// Expects the reader to stand on a start element. It recurses for each child start element and
// returns on the matching end element, so the caller's reader then stands right after this
// element. On malformed input atEnd stops the loop and the partial node is returned.
Node readNode(QXmlStreamReader &AReader)
{
    Node node;
    node.name = AReader.name().toString();
    while (!AReader.atEnd()) {
        AReader.readNext();
        if (AReader.isStartElement())
            node.children.append(readNode(AReader));
        else if (AReader.isCharacters())
            node.text += AReader.text();
        else if (AReader.isEndElement())
            break;
    }
    return node;
}

// Skips the declaration and anything else before the first start element. A body without an
// element gives a Node with an empty name, so name comparisons fail instead of crashing.
Node parseXml(const QByteArray &ABody)
{
    QXmlStreamReader reader(ABody);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            return readNode(reader);
    }
    return {};
}

// Status stays 0 when no HTTP answer arrived. The xml tree is filled only for application/xml
// bodies; plain-text refusals are read through text().
struct Answer
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    Node xml;
    QString text() const { return QString::fromUtf8(body); }
};

using Params = QList<QPair<QString, QString>>;

// Parses a wire amount into cents, handling the sign apart from the digits. Example: "12.5" gives
// 12 * 100 + "50" = 1250, and "-0.30" gives -(0 * 100 + 30) = -30.
qint64 cents(const QString &AMoney)
{
    const QStringList parts = AMoney.split(QLatin1Char('.'));
    const bool negative = AMoney.startsWith(QLatin1Char('-'));
    const qint64 whole = QString(parts.value(0)).remove(QLatin1Char('-')).toLongLong();
    const qint64 value =
        whole * 100 + parts.value(1).leftJustified(2, QLatin1Char('0')).toLongLong();
    return negative ? -value : value;
}

// Inverse of cents(), always with two decimals. Example: -5 gives "-0.05", and 1250 gives "12.50".
QString money(qint64 ACents)
{
    return QStringLiteral("%1%2.%3")
        .arg(ACents < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(ACents) / 100)
        .arg(qAbs(ACents) % 100, 2, 10, QLatin1Char('0'));
}

// The ServerTexts constants and the demo card fields are UTF-8 byte strings; this decodes them so
// texts with diacritics compare equal to the server's answers.
QString text(const char *AUtf8)
{
    return QString::fromUtf8(AUtf8);
}

// One menu row the tests order from.
struct Dish
{
    QString category;
    int number = 0;
    // -1 marks a price element missing from the menu row, which tells it apart from a price of
    // zero.
    qint64 priceFull = -1;
    qint64 priceSubv = -1;
    // 0 means sold out; firstDish skips such dishes.
    int remains = 0;
};

// A bare HTTP client on a POSIX socket, so the test sees exactly what the server did:
// QTcpSocket reports a reset as a remote close, this one tells FIN from RST. Waiting runs the
// event loop, so an in-process server keeps working meanwhile.
class RawClient
{
public:
    // Open while the connection still stands, Closed after an orderly end of stream (recv returns
    // 0), Reset when recv reports ECONNRESET.
    enum End { Open, Closed, Reset };

    RawClient() = default;
    // The client owns its socket descriptor; a copy would close it twice.
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;
    ~RawClient()
    {
        if (FFd >= 0)
            ::close(FFd);
    }

    // Makes a new blocking connection and sends one GET. If socket() fails, FFd stays -1 and the
    // check below returns false. If connect fails, the descriptor stays open until the destructor
    // closes it.
    bool get(quint16 APort, const QByteArray &ATarget)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(APort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Loopback: the kernel completes the handshake without the server's event loop.
        if (FFd < 0 ||
            ::connect(FFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return false;
        // No "Connection: close" header, so the end of an answer is found through Content-Length
        // in complete(), not through the server closing.
        const QByteArray request = "GET " + ATarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // The timer starts when the request is sent, so elapsedMs and firstByteMs count from the
        // request.
        FTimer.start();
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in
        // the test process. A partial send returns false.
        return ::send(FFd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size();
    }
    // Until a whole answer has arrived or the server ended the connection, at most ATimeoutMs.
    void wait(int ATimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // Each round first drains what has arrived, then stops on an ended connection, a
            // complete answer or the timeout. qWait lets the event loop run, so an in-process
            // server can accept and answer meanwhile.
            poll();
            if (FEnd != Open || complete() || timer.elapsed() >= ATimeoutMs)
                return;
            QTest::qWait(2);
        }
    }
    // Takes what has arrived so far, without blocking.
    void poll()
    {
        // Reads with MSG_DONTWAIT until nothing more is waiting, keeping every byte received
        // before the connection ended.
        while (FEnd == Open && FFd >= 0) {
            char buffer[4096];
            const ssize_t size = ::recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (size > 0) {
                // Only the first non-empty read sets this; -1 means no byte has come yet.
                if (FFirstByteMs < 0)
                    FFirstByteMs = FTimer.elapsed();
                FData.append(buffer, size);
                continue;
            }
            // Each of these cases ends the poll. EAGAIN or EWOULDBLOCK just means nothing more has
            // arrived yet. Any other error is only logged and FEnd stays Open, so wait() runs on
            // until its timeout.
            if (size == 0)
                FEnd = Closed;
            else if (errno == ECONNRESET)
                FEnd = Reset;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                qWarning() << "RawClient: recv failed, errno" << errno;
            return;
        }
    }
    // After this, poll() reads nothing, because FFd is -1, and the destructor does not close the
    // descriptor again.
    void close()
    {
        ::close(FFd);
        FFd = -1;
    }

    qint64 elapsedMs() const { return FTimer.elapsed(); }
    End end() const { return FEnd; }
    QByteArray data() const { return FData; }
    qint64 firstByteMs() const { return FFirstByteMs; }
    // Reads the three status digits after "HTTP/1.1 ". Example: "HTTP/1.1 500 Internal..." gives
    // 500; 0 before a status line has arrived.
    int status() const { return FData.startsWith("HTTP/1.1 ") ? FData.mid(9, 3).toInt() : 0; }
    bool complete() const
    {
        // The header must be whole, up to the blank line. Example: if the blank line starts at
        // index 60 and Content-Length is 10, the answer is complete once 60 + 4 + 10 = 74 bytes
        // are in.
        const qsizetype headerEnd = FData.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        // The header name is matched in any letter case. The header text is cut at headerEnd + 2
        // so that the last header line keeps its closing CRLF and the pattern can match there.
        static const QRegularExpression length(QStringLiteral("\r\nContent-Length: (\\d+)\r\n"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match =
            length.match(QString::fromLatin1(FData.left(headerEnd + 2)));
        // Without a Content-Length header an answer never counts as complete; wait() then returns
        // only when the connection ends or the time runs out.
        return match.hasMatch() && FData.size() - headerEnd - 4 >= match.captured(1).toLongLong();
    }

private:
    int FFd = -1;
    QElapsedTimer FTimer;
    QByteArray FData;
    End FEnd = Open;
    // Milliseconds from the request to the first byte received, or -1 while nothing has come.
    qint64 FFirstByteMs = -1;
};

// The demo terminal's credentials as a raw query fragment, for targets built by hand for rawGet
// and RawClient. get() builds them from DemoTerminalCode and DemoTerminalPassword instead.
const QByteArray Credentials = "client=T01&pswd=heslo123";

// A Wednesday morning: today's meals closed for ordering, tomorrow's open.
QDateTime wednesdayMorning()
{
    // A fixed 09:00 local time, so that every test sees the same state of the demo meal periods
    // and the status page shows times ending in 09:00:00.
    return QDateTime(QDate(2024, 3, 6), QTime(9, 0));
}

} // namespace

class tst_CanteenServer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once and runs init and cleanup around every test function, once
    // for each data row, so each row starts on untouched demo data.
    void initTestCase();
    void init();
    void cleanup();

    void credentials_data();
    void credentials();
    void percentEncodedValuesAreDecoded();
    void statusPage();
    void statusPageEscapesAndSorts();
    void answerForms_data();
    void answerForms();
    void customerByCard_data();
    void customerByCard();
    void menuFollowsOrders();
    void orderLimits_data();
    void orderLimits();
    void orderPrice_data();
    void orderPrice();
    void orderRefusals_data();
    void orderRefusals();
    void orderIsStored();
    void duplicateOrder();
    void storno_data();
    void storno();
    void exchange();
    void exchangeEndsWithServing_data();
    void exchangeEndsWithServing();
    void statementSums();
    void surveyReply_data();
    void surveyReply();
    void folderListing_data();
    void folderListing();
    void folderTimesAreUtc();
    void download_data();
    void download();
    void malformedRequests_data();
    void malformedRequests();
    void demoPicturesForEveryDish();
    void spawnedProcess();
    void faultKinds_data();
    void faultKinds();
    void faultCountAndStats();
    void delayedAnswerAfterClientLeft();
    void controlNeedsOption();
    void controlBadValues_data();
    void controlBadValues();
    void faultOptions_data();
    void faultOptions();
    void spawnedFaults();

private:
    // ATarget is used as given, already encoded; AVerb lets a test send POST or DELETE.
    Answer rawGet(const QByteArray &ATarget, const QByteArray &AVerb = "GET");
    // ACredentials false leaves out client and pswd, so a test can send its own or none.
    Answer get(const QString &APath, const Params &AParams, bool ACredentials = true);
    Answer food(const QString &ARequest, const Params &AParams)
    {
        return get(QStringLiteral("/food/") + ARequest, AParams);
    }
    // The date of the mocked clock, in the wire form the server uses for dates.
    QString today() const { return FNow.date().toString(QStringLiteral("yyyy-MM-dd")); }
    // Date of the first meal period of that kind open for ordering in the canteen.
    QString openDate(const QString &ACanteen, const QString &AMeal, int ASkip = 0);
    QList<Dish> menu(const QString &ADate, const QString &ACanteen, const QString &AMeal,
                     const QString &APid = {});
    Dish firstDish(const QList<Dish> &ADishes, const QString &ACategory, int ASkip = 0);
    // Reads straight from the server's own database connection, bypassing HTTP, to check what a
    // request stored.
    QVariant sql(const QString &ASql, const QVariantList &ABinds = {});
    // Every stored order, order row and movement, one line each.
    QStringList storedOrders();
    // Finds the J01 lunch order of a customer on a date. AExtra is put into the SQL after the
    // fixed conditions. When no row matches, the null value converts to 0, which is why tests
    // check the id against "0".
    qint64 orderId(const QString &APid, const QString &ADate, const QString &AExtra = {});
    // The customer gets validity dates far around the mocked clock; both limits are in cents.
    void addCustomer(const QString &APid, const QString &ACard, const QString &AType,
                     qint64 ALimitDay, qint64 ALimitMonth);
    QString filesDir() const { return FDir->path() + QStringLiteral("/files"); }
    void prepareFolders();
    // Restarts the server on the same data with the control paths on.
    bool startWithTestControl();
    Answer control(const QByteArray &APathAndQuery)
    {
        return rawGet("/velmora/test/" + APathAndQuery);
    }
    QByteArray orderTarget();
    // The rows of the status page: code, version, last seen, as they stand in the HTML.
    QList<QStringList> statusRows(Answer *AAnswer = nullptr);
    Answer ping(const QString &AClient, const QString &AVersion)
    {
        return rawGet("/velmora/ping?client=" + QUrl::toPercentEncoding(AClient) +
                      "&_ver=" + QUrl::toPercentEncoding(AVersion) + "&_time=09_00_00.000");
    }
    // pid 1003 is the customer the tests order for at full prices.
    int guestOrders()
    {
        return sql(QStringLiteral("SELECT COUNT(*) FROM orders WHERE pid = '1003'")).toInt();
    }

    // Read by the clock lambda on every call, so assigning FNow moves the server's time at once,
    // with no restart.
    QDateTime FNow;
    QTemporaryDir FPictures; // demo pictures drawn once, copied into every fresh server
    // Recreated in init and reset in cleanup. The server is reset first, so the database in the
    // temporary folder is closed before the folder goes away.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<CanteenServer> FServer;
    // One network manager for all tests; the replies are deleted later through deleteLater.
    QNetworkAccessManager FNam;
};

void tst_CanteenServer::initTestCase()
{
    // A zone away from UTC, so that listing times prove their conversion.
    qputenv("TZ", "Europe/Bratislava");
    // tzset makes the C library take up the new TZ value; without it the listing times would be
    // checked against the old zone.
    tzset();
    FNow = wednesdayMorning();
    QVERIFY(FPictures.isValid());
    // This server exists only in this function: it seeds an empty database with demo data in
    // FPictures and draws the pictures into FPictures/files. When it is destroyed, the drawn files
    // stay for init to copy.
    CanteenServer server([this]() { return FNow; });
    ServerOptions options;
    options.dbPath = FPictures.path() + QStringLiteral("/canteen.db");
    options.port = 0;
    options.demo = true;
    QString error;
    QVERIFY2(server.start(options, error), qPrintable(error));
}

namespace {
// Copies files and folders recursively and stops at the first failure. QFile::copy does not
// overwrite, so ATo must not hold the files already.
bool copyTree(const QString &AFrom, const QString &ATo)
{
    if (!QDir().mkpath(ATo))
        return false;
    const QFileInfoList entries =
        QDir(AFrom).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = ATo + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}
} // namespace

void tst_CanteenServer::init()
{
    // Reset before the new server starts, so a test that moved the clock does not leak its time
    // into the next row.
    FNow = wednesdayMorning(); // a test may have moved the clock
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Copying the pictures drawn once is cheaper than having every fresh server draw them again.
    QVERIFY(copyTree(FPictures.path() + QStringLiteral("/files"), filesDir()));
    FServer = std::make_unique<CanteenServer>([this]() { return FNow; });
    ServerOptions options;
    options.dbPath = FDir->path() + QStringLiteral("/canteen.db");
    options.filesDir = filesDir();
    options.port = 0;
    // The database path is new in every run, so demo data is always seeded; seeded() below
    // confirms it.
    options.demo = true;
    QString error;
    QVERIFY2(FServer->start(options, error), qPrintable(error));
    QVERIFY(FServer->seeded());
    // Port 0 asks for an ephemeral port; port() reports the one actually bound, which every
    // request then uses.
    QVERIFY(FServer->port() > 0);
}

void tst_CanteenServer::cleanup()
{
    // The server goes before the folder that holds its database and files.
    FServer.reset();
    FDir.reset();
}

Answer tst_CanteenServer::rawGet(const QByteArray &ATarget, const QByteArray &AVerb)
{
    // fromEncoded keeps the bytes as given, so tests can send a raw "&", a broken percent escape
    // or a very long value.
    const QUrl url =
        QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(FServer->port()) + ATarget);
    QNetworkRequest request(url);
    // sendCustomRequest allows any verb, so POST and DELETE reach the server without a body.
    QNetworkReply *reply = FNam.sendCustomRequest(request, AVerb);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bound to loop, so the 15-second timer is dropped once the loop goes out of scope; it quits a
    // loop that would otherwise wait forever for a server that never answers.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    // A reply can already be finished here; its finished signal would then never come again, and
    // exec would wait for the timer.
    if (!reply->isFinished())
        loop.exec();
    Answer answer;
    // After a timeout the reply is aborted and the answer keeps status 0, so the test's comparison
    // fails instead of hanging.
    if (!reply->isFinished()) {
        reply->abort();
        qWarning() << "request timed out:" << ATarget;
    }
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.body = reply->readAll();
    if (answer.contentType.startsWith("application/xml"))
        answer.xml = parseXml(answer.body);
    reply->deleteLater();
    return answer;
}

Answer tst_CanteenServer::get(const QString &APath, const Params &AParams, bool ACredentials)
{
    // Values percent-encoded as the terminal sends them, names as they are.
    QByteArray query;
    // Names go in unchanged and values percent-encoded. Example: the pair pid and "1 2" adds
    // "pid=1%202", with "?" before the first pair and "&" before the others.
    auto add = [&query](const QString &AName, const QString &AValue) {
        query +=
            (query.isEmpty() ? "?" : "&") + AName.toUtf8() + "=" + QUrl::toPercentEncoding(AValue);
    };
    if (ACredentials) {
        add(QStringLiteral("client"), text(DemoTerminalCode));
        add(QStringLiteral("pswd"), text(DemoTerminalPassword));
    }
    for (const auto &param : AParams)
        add(param.first, param.second);
    // Every request carries a terminal version and a fixed time of day last, the same way in every
    // test.
    add(QStringLiteral("_ver"), QStringLiteral("1.05"));
    add(QStringLiteral("_time"), QStringLiteral("09_00_00.000"));
    // The path is put under the server's base path before the query.
    return rawGet("/velmora" + APath.toUtf8() + query);
}

QString tst_CanteenServer::openDate(const QString &ACanteen, const QString &AMeal, int ASkip)
{
    const Answer answer =
        food(QStringLiteral("meals.menu"), {{QStringLiteral("canteen"), ACanteen}});
    // Meals are scanned in the order of the meals.menu answer; ASkip counts only meals of the
    // wanted code, so ASkip 1 gives the second one. The result is empty when there are too few.
    for (const Node &meal : answer.xml.all(QStringLiteral("meal"))) {
        if (meal.value(QStringLiteral("code")) == AMeal && ASkip-- == 0)
            return meal.value(QStringLiteral("date"));
    }
    return {};
}

QList<Dish> tst_CanteenServer::menu(const QString &ADate, const QString &ACanteen,
                                    const QString &AMeal, const QString &APid)
{
    Params params{{QStringLiteral("date"), ADate},
                  {QStringLiteral("canteen"), ACanteen},
                  {QStringLiteral("meal"), AMeal}};
    // The pid is sent only when given, so the same helper fetches a plain menu and one that
    // carries the customer's limits.
    if (!APid.isEmpty())
        params.append({QStringLiteral("pid"), APid});
    const Answer answer = food(QStringLiteral("menu"), params);
    QList<Dish> dishes;
    for (const Node &row : answer.xml.all(QStringLiteral("row"))) {
        Dish dish;
        dish.category = row.value(QStringLiteral("pxCode"));
        dish.number = row.value(QStringLiteral("number")).toInt();
        // A missing price element gives -1, so that case stays apart from a real price in cents.
        dish.priceFull = row.child(QStringLiteral("priceFull"))
                             ? cents(row.value(QStringLiteral("priceFull")))
                             : -1;
        dish.priceSubv = row.child(QStringLiteral("priceSubvenced"))
                             ? cents(row.value(QStringLiteral("priceSubvenced")))
                             : -1;
        dish.remains = row.value(QStringLiteral("remains")).toInt();
        dishes.append(dish);
    }
    return dishes;
}

Dish tst_CanteenServer::firstDish(const QList<Dish> &ADishes, const QString &ACategory, int ASkip)
{
    for (const Dish &dish : ADishes) {
        // Only dishes of the category with something left count; ASkip 1 gives the second such
        // dish. A default Dish with number 0 comes back when none is left, which tests check
        // through number > 0.
        if (dish.category == ACategory && dish.remains > 0 && ASkip-- == 0)
            return dish;
    }
    return {};
}

QVariant tst_CanteenServer::sql(const QString &ASql, const QVariantList &ABinds)
{
    return FServer->database().value(ASql, ABinds);
}

QStringList tst_CanteenServer::storedOrders()
{
    QStringList lines;
    // Every column of every row of the three tables, in rowid order, so that two snapshots taken
    // around a refused request compare equal line by line.
    for (const char *table : {"orders", "order_row", "movement"}) {
        QSqlQuery query = FServer->database().exec(
            QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
        while (query.next()) {
            QStringList values{QLatin1String(table)};
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).toString());
            lines.append(values.join(QLatin1Char('|')));
        }
    }
    return lines;
}

qint64 tst_CanteenServer::orderId(const QString &APid, const QString &ADate, const QString &AExtra)
{
    return sql(QStringLiteral("SELECT o.id FROM orders o JOIN meal m ON m.id = o.meal_id"
                              " WHERE o.pid = ? AND m.date = ? AND m.canteen = 'J01'"
                              " AND m.code = 'OB' %1 ORDER BY o.id LIMIT 1")
                   .arg(AExtra),
               {APid, ADate})
        .toLongLong();
}

void tst_CanteenServer::addCustomer(const QString &APid, const QString &ACard, const QString &AType,
                                    qint64 ALimitDay, qint64 ALimitMonth)
{
    CanteenDatabase &db = FServer->database();
    // The customer's home canteen is J01, with validity dates that cover any date the tests set on
    // the clock.
    db.exec(QStringLiteral("INSERT INTO customer(pid, name, canteen, account_type, valid_from,"
                           " valid_to, limit_day, limit_month) VALUES(?, 'Test', 'J01', ?,"
                           " '2000-01-01', '2100-12-31', ?, ?)"),
            {APid, AType, ALimitDay, ALimitMonth});
    db.exec(QStringLiteral("INSERT INTO card(number, pid) VALUES(?, ?)"), {ACard, APid});
}

// ---------------------------------------------------------------------------------------------

void tst_CanteenServer::credentials_data()
{
    // Each query entry is one raw name=value pair; get() is called without its own credentials, so
    // these pairs are all the request carries.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("query");
    QTest::addColumn<int>("status");

    QTest::newRow("valid") << "/food/info" << QStringList{"client=T01", "pswd=heslo123"} << 200;
    QTest::newRow("wrong password")
        << "/food/info" << QStringList{"client=T01", "pswd=heslo"} << 401;
    // The password is compared with its letter case.
    QTest::newRow("password in other case")
        << "/food/info" << QStringList{"client=T01", "pswd=HESLO123"} << 401;
    QTest::newRow("unknown terminal")
        << "/food/info" << QStringList{"client=T99", "pswd=heslo123"} << 401;
    QTest::newRow("no password") << "/food/canteens" << QStringList{"client=T01"} << 401;
    QTest::newRow("empty client") << "/food/info" << QStringList{"client=", "pswd=heslo123"} << 401;
    QTest::newRow("no credentials") << "/food/customer" << QStringList{"card=1234567890"} << 401;
    QTest::newRow("listing, wrong password")
        << "/files/files" << QStringList{"client=T01", "pswd=x", "folder=advert"} << 401;
    QTest::newRow("download, wrong password")
        << "/files/download"
        << QStringList{"client=T01", "pswd=x", "folder=advert", "file=advert_01.png"} << 401;
    QTest::newRow("download, valid")
        << "/files/download"
        << QStringList{"client=T01", "pswd=heslo123", "folder=advert", "file=advert_01.png"} << 200;
    // Ping needs no password and answers 200 even for a terminal the server does not know.
    QTest::newRow("ping without password") << "/ping" << QStringList{"client=T01"} << 200;
    QTest::newRow("ping of an unknown terminal") << "/ping" << QStringList{"client=T99"} << 200;
}

void tst_CanteenServer::credentials()
{
    QFETCH(QString, path);
    QFETCH(QStringList, query);
    QFETCH(int, status);
    Params params;
    // The name is the text before the first "=", the value everything after it. Example:
    // "pswd=a=b" splits into pswd and "a=b".
    for (const QString &pair : std::as_const(query))
        params.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
    const Answer answer = get(path, params, false);
    QCOMPARE(answer.status, status);
    if (status == 401)
        QCOMPARE(answer.text(), text(ServerTexts::UnknownTerminal));
}

void tst_CanteenServer::percentEncodedValuesAreDecoded()
{
    // The password holds characters that mean something in a query (&, space, +, #, %, /, =) and a
    // non-ASCII letter; percent-encoded by get(), it must reach the server unchanged.
    const QString password = QStringLiteral("p&s w+#%/é=");
    FServer->database().upsertTerminal(QStringLiteral("T02"), password, QString());
    Answer answer =
        get(QStringLiteral("/food/info"),
            {{QStringLiteral("client"), QStringLiteral("T02")}, {QStringLiteral("pswd"), password}},
            false);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.xml.name, QStringLiteral("info"));
    // The same text sent raw breaks apart at "&" and must not pass.
    answer = rawGet("/velmora/food/info?client=T02&pswd=p&s w+#%/é=");
    QCOMPARE(answer.status, 401);
}

QList<QStringList> tst_CanteenServer::statusRows(Answer *AAnswer)
{
    const Answer answer = rawGet("/velmora/status");
    if (AAnswer)
        *AAnswer = answer;
    // Each match is one table row of three data cells, read lazily cell by cell; only rows built
    // of td cells are picked up.
    static const QRegularExpression row(
        QStringLiteral("<tr><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td></tr>"));
    QList<QStringList> rows;
    for (const QRegularExpressionMatch &m : row.globalMatch(answer.text()))
        rows.append({m.captured(1), m.captured(2), m.captured(3)});
    return rows;
}

void tst_CanteenServer::statusPage()
{
    // faults() is null because this server started without test control.
    QVERIFY(!FServer->faults()); // no --test-control
    Answer answer;
    // Before any ping the demo terminal shows an empty version and "never" as its last contact.
    QCOMPARE(statusRows(&answer), QList<QStringList>({{"T01", "", "never"}}));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("text/html; charset=UTF-8"));
    const QString page = answer.text();
    QVERIFY2(page.contains(QStringLiteral("<title>PlateWise \u2013 terminals</title>")),
             qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"10\">")));
    QVERIFY(!page.contains(text(DemoTerminalPassword)));

    QCOMPARE(ping(QStringLiteral("T01"), QStringLiteral("1.07")).status, 200);
    QCOMPARE(statusRows(), QList<QStringList>({{"T01", "1.07", "2024-03-06 09:00:00"}}));
    // Moving the mocked clock on by 90 seconds shows in the next ping's time, so the page takes
    // its time from the service clock, not from the system clock.
    FNow = FNow.addSecs(90);
    QCOMPARE(ping(QStringLiteral("T01"), QStringLiteral("1.08")).status, 200);
    QCOMPARE(statusRows(), QList<QStringList>({{"T01", "1.08", "2024-03-06 09:01:30"}}));
}

void tst_CanteenServer::statusPageEscapesAndSorts()
{
    const QStringList passwords{"tajne-T10", "p<w>&1", "heslo-sef"};
    CanteenDatabase &db = FServer->database();
    db.upsertTerminal(QStringLiteral("T10"), passwords.at(0), QStringLiteral("Hala"));
    // Codes and a version holding HTML characters check that the page escapes every value; the
    // passwords check that no password appears on it.
    db.upsertTerminal(QStringLiteral("<b>&T"), passwords.at(1), QString());
    db.upsertTerminal(QStringLiteral("Šéf"), passwords.at(2), QString());
    QCOMPARE(ping(QStringLiteral("<b>&T"), QStringLiteral("2\"<i>'")).status, 200);
    QCOMPARE(ping(QStringLiteral("Šéf"), QStringLiteral("1.05")).status, 200);

    Answer answer;
    const QList<QStringList> rows = statusRows(&answer);
    // The rows come sorted by code: "<" sorts before the digits and letters, and "Š" after them.
    // Quotes and angle brackets are escaped, while the single quote stays as it is.
    QCOMPARE(rows,
             QList<QStringList>({{"&lt;b&gt;&amp;T", "2&quot;&lt;i&gt;'", "2024-03-06 09:00:00"},
                                 {"T01", "", "never"},
                                 {"T10", "", "never"},
                                 {"Šéf", "1.05", "2024-03-06 09:00:00"}}));
    const QString page = answer.text();
    QVERIFY(!page.contains(QStringLiteral("<b>")));
    QVERIFY(!page.contains(QStringLiteral("<i>")));
    QVERIFY(!page.contains(QStringLiteral("Hala"))); // only code, version and last ping
    for (const QString &password : passwords + QStringList{text(DemoTerminalPassword)})
        QVERIFY2(!page.contains(password.toHtmlEscaped()), qPrintable(password));
}

void tst_CanteenServer::answerForms_data()
{
    QTest::addColumn<QString>("request");
    // {year} is filled in as well.
    QTest::addColumn<QStringList>("query"); // {today}, {open} and {month} are filled in
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("topFields");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("itemFields");

    const QStringList orderFields{"id",          "date",     "pid",       "name",     "canteenCode",
                                  "canteenName", "mealCode", "mealName",  "price",    "transaction",
                                  "storno",      "exchange", "delivered", "ordering", "row"};
    // An empty item means the answer has no repeated element to check; only its root and top-level
    // fields are checked.
    QTest::newRow("info") << "info" << QStringList{} << "info"
                          << QStringList{"version", "time", "exchangeEnabled"} << ""
                          << QStringList{};
    QTest::newRow("canteens") << "canteens" << QStringList{} << "canteens" << QStringList{}
                              << "canteen" << QStringList{"code", "name", "mandatory"};
    QTest::newRow("customer") << "customer" << QStringList{"card=1234567890"} << "customer"
                              << QStringList{"pid",         "name",         "canteen",
                                             "accountType", "orderingSelf", "orderingOthers",
                                             "validFrom",   "validTo"}
                              << "" << QStringList{};
    const QStringList mealFields{"code",         "name",     "date",         "actual",
                                 "closed",       "finished", "minutesStart", "minutesEnd",
                                 "minutesClose", "dayClose"};
    QTest::newRow("meals.menu") << "meals.menu" << QStringList{"canteen=J01"} << "meals"
                                << QStringList{} << "meal" << mealFields;
    QTest::newRow("meals.exchange") << "meals.exchange" << QStringList{"canteen=J01"} << "meals"
                                    << QStringList{} << "meal" << mealFields;
    QTest::newRow("menu") << "menu"
                          << QStringList{"date={open}", "canteen=J01", "meal=OB", "pid=1001"}
                          << "menu" << QStringList{"notice", "limits"} << "row"
                          << QStringList{"pxCode",         "pxName",      "number",    "code",
                                         "name",           "description", "allergens", "priceFull",
                                         "priceSubvenced", "remains"};
    QTest::newRow("orders.actual") << "orders.actual" << QStringList{"pid=1001"} << "orders"
                                   << QStringList{} << "order" << orderFields;
    QTest::newRow("orders.exchange")
        << "orders.exchange" << QStringList{"pid=1003", "date={today}", "canteen=J01", "meal=OB"}
        << "orders" << QStringList{} << "order" << orderFields;
    QTest::newRow("account") << "account" << QStringList{"pid=1001", "year={year}", "month={month}"}
                             << "account" << QStringList{"begin", "credit", "payment", "end"}
                             << "transaction"
                             << QStringList{"time",        "card",        "kindCode", "kindName",
                                            "canteenCode", "canteenName", "mealCode", "mealName",
                                            "price",       "storno"};
    QTest::newRow("survey.questions")
        << "survey.questions" << QStringList{} << "questions" << QStringList{} << "question"
        << QStringList{"code", "title", "text", "type"};
}

void tst_CanteenServer::answerForms()
{
    QFETCH(QString, request);
    QFETCH(QStringList, query);
    QFETCH(QString, root);
    QFETCH(QStringList, topFields);
    QFETCH(QString, item);
    QFETCH(QStringList, itemFields);

    const QString open = openDate(QStringLiteral("J01"), QStringLiteral("OB"));
    QVERIFY2(!open.isEmpty(), "no open lunch in J01");
    Params params;
    for (QString pair : std::as_const(query)) {
        // Placeholders are filled in each pair before it is split into name and value.
        pair.replace(QStringLiteral("{open}"), open)
            .replace(QStringLiteral("{today}"), today())
            .replace(QStringLiteral("{year}"), QString::number(FNow.date().year()))
            .replace(QStringLiteral("{month}"), QString::number(FNow.date().month()));
        params.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
    }
    const Answer answer = food(request, params);
    QCOMPARE(answer.status, 200);
    // A refusal comes as text/plain, so this check stops a test that got one before any XML is
    // checked.
    QVERIFY2(answer.contentType.startsWith("application/xml"), answer.contentType.constData());
    QCOMPARE(answer.xml.name, root);
    for (const QString &field : std::as_const(topFields))
        QVERIFY2(answer.xml.child(field), qPrintable(QStringLiteral("missing ") + field));
    if (!item.isEmpty()) {
        const QList<Node> items = answer.xml.all(item);
        QVERIFY2(!items.isEmpty(), qPrintable(QStringLiteral("no ") + item));
        for (const QString &field : std::as_const(itemFields))
            QVERIFY2(items.first().child(field),
                     qPrintable(QStringLiteral("missing ") + item + QLatin1Char('/') + field));
    }

    // Every value in its wire form.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    static const QRegularExpression amount(QStringLiteral("^-?\\d+\\.\\d{2}$"));
    static const QRegularExpression flag(QStringLiteral("^(true|false)$"));
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    // Maps an element name to the form its value must have. Example: a price must look like
    // "-1.50" or "3.20", a flag must read true or false.
    const QHash<QString, const QRegularExpression *> forms{{"date", &date},
                                                           {"validFrom", &date},
                                                           {"validTo", &date},
                                                           {"time", &dateTime},
                                                           {"price", &amount},
                                                           {"priceFull", &amount},
                                                           {"priceSubvenced", &amount},
                                                           {"begin", &amount},
                                                           {"credit", &amount},
                                                           {"payment", &amount},
                                                           {"end", &amount},
                                                           {"limitAmountDay", &amount},
                                                           {"limitAmountMonth", &amount},
                                                           {"storno", &flag},
                                                           {"exchange", &flag},
                                                           {"delivered", &flag},
                                                           {"ordering", &flag},
                                                           {"mandatory", &flag},
                                                           {"actual", &flag},
                                                           {"closed", &flag},
                                                           {"finished", &flag},
                                                           {"orderingSelf", &flag},
                                                           {"orderingOthers", &flag},
                                                           {"exchangeEnabled", &flag},
                                                           {"number", &integer},
                                                           {"remains", &integer},
                                                           {"minutesStart", &integer},
                                                           {"limitA", &integer},
                                                           {"claimTransfer", &integer},
                                                           {"dayClose", &integer}};
    // Walks the whole tree and checks only leaves whose name is listed, wherever they sit, so
    // nested order rows are covered too.
    std::function<void(const Node &)> check = [&](const Node &ANode) {
        for (const Node &c : ANode.children) {
            if (c.children.isEmpty() && forms.contains(c.name))
                QVERIFY2(forms.value(c.name)->match(c.text).hasMatch(),
                         qPrintable(c.name + QStringLiteral(" = ") + c.text));
            check(c);
        }
    };
    check(answer.xml);
}

void tst_CanteenServer::customerByCard_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accountType");
    // One row per demo card; a card with an empty pid must come back as UNATTACHED, and name and
    // account type are compared as the card table gives them.
    for (const DemoCard &card : DemoCards) {
        const bool known = qstrlen(card.pid) > 0;
        QTest::newRow(card.card) << text(card.card)
                                 << (known ? text(card.pid) : QStringLiteral("UNATTACHED"))
                                 << text(card.name) << text(card.accountType);
    }
    // The card number is matched exactly: a trailing blank or a leading zero makes the known
    // number unknown.
    QTest::newRow("known number with a blank") << "1234567890 "
                                               << "UNATTACHED"
                                               << ""
                                               << "";
    QTest::newRow("leading zero") << "01234567890"
                                  << "UNATTACHED"
                                  << ""
                                  << "";
}

void tst_CanteenServer::customerByCard()
{
    QFETCH(QString, card);
    QFETCH(QString, pid);
    QFETCH(QString, name);
    QFETCH(QString, accountType);
    const Answer answer = food(QStringLiteral("customer"), {{QStringLiteral("card"), card}});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.xml.value(QStringLiteral("pid")), pid);
    QCOMPARE(answer.xml.value(QStringLiteral("name")), name);
    QCOMPARE(answer.xml.value(QStringLiteral("accountType")), accountType);
}

void tst_CanteenServer::menuFollowsOrders()
{
    // Mária: credit account with one subsidised main dish a day, no order on this date yet.
    const QString date = openDate(QStringLiteral("J01"), QStringLiteral("OB"));
    const Params menuParams{{QStringLiteral("date"), date},
                            {QStringLiteral("canteen"), QStringLiteral("J01")},
                            {QStringLiteral("meal"), QStringLiteral("OB")},
                            {QStringLiteral("pid"), QStringLiteral("1002")}};
    const Answer before = food(QStringLiteral("menu"), menuParams);
    const Node *limits = before.xml.child(QStringLiteral("limits"));
    QVERIFY(limits);
    QCOMPARE(limits->value(QStringLiteral("limitA")), QStringLiteral("1"));
    QVERIFY2(!limits->child(QStringLiteral("claimTransfer")),
             "a customer without a claim transfer gets no element");
    // The amounts left for the day and the month before the order.
    const qint64 dayBefore = cents(limits->value(QStringLiteral("limitAmountDay")));
    const qint64 monthBefore = cents(limits->value(QStringLiteral("limitAmountMonth")));

    const QList<Dish> dishes = menu(date, QStringLiteral("J01"), QStringLiteral("OB"));
    const Dish main = firstDish(dishes, QStringLiteral("A"));
    const Dish side = firstDish(dishes, QStringLiteral("C"));
    // pid 1002 gets the main dish at its subsidised price, while the side dish costs its full
    // price.
    const qint64 total = main.priceSubv + side.priceFull;
    const Answer order =
        food(QStringLiteral("order.new"), {{QStringLiteral("date"), date},
                                           {QStringLiteral("pid"), QStringLiteral("1002")},
                                           {QStringLiteral("card"), QStringLiteral("2345678901")},
                                           {QStringLiteral("canteen"), QStringLiteral("J01")},
                                           {QStringLiteral("meal"), QStringLiteral("OB")},
                                           {QStringLiteral("price"), money(total)},
                                           {QStringLiteral("pa"), QString::number(main.number)},
                                           {QStringLiteral("pc"), QString::number(side.number)}});
    QVERIFY2(order.status == 200, qPrintable(order.text()));

    const Answer after = food(QStringLiteral("menu"), menuParams);
    const Node *limitsAfter = after.xml.child(QStringLiteral("limits"));
    QVERIFY(limitsAfter);
    // After the order the amounts left drop by the order total, but not below zero. Example: 3.00
    // left for the day and a 4.10 order give 0.00.
    QCOMPARE(cents(limitsAfter->value(QStringLiteral("limitAmountDay"))),
             qMax<qint64>(0, dayBefore - total));
    QCOMPARE(cents(limitsAfter->value(QStringLiteral("limitAmountMonth"))),
             qMax<qint64>(0, monthBefore - total));
    // limitA counts subsidised main dishes still allowed today; the one allowed main dish is now
    // used.
    QCOMPARE(limitsAfter->value(QStringLiteral("limitA")), QStringLiteral("0"));
    const QList<Dish> dishesAfter = menu(date, QStringLiteral("J01"), QStringLiteral("OB"));
    // The ordered main dish has one portion less left on the menu.
    for (const Dish &dish : dishesAfter) {
        if (dish.number == main.number)
            QCOMPARE(dish.remains, main.remains - 1);
    }
    // Without a customer the menu carries no limits.
    const Answer anonymous = food(QStringLiteral("menu"), menuParams.mid(0, 3));
    QCOMPARE(anonymous.status, 200);
    QVERIFY(!anonymous.xml.child(QStringLiteral("limits")));
    // The demo notice holds a CR LF line break, which addMultiline writes as "&#xD;" followed by
    // "#$A".
    QVERIFY2(anonymous.body.contains("&#xD;#$A"), "the notice's line break travels escaped");
}

void tst_CanteenServer::orderLimits_data()
{
    QTest::addColumn<QString>("accountType");
    QTest::addColumn<QString>("canteen");
    // Example: a total of 250 cents and a dayDelta of -1 give a day limit of 249, and the order is
    // refused.
    QTest::addColumn<int>("dayDelta");   // day limit minus order total, in cents
    QTest::addColumn<int>("monthDelta"); // month limit (K) or funds (D) minus order total
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("K, total equal to both limits") << "K"
                                                   << "J01" << 0 << 0 << 200 << "";
    QTest::newRow("K, one cent over the day limit")
        << "K"
        << "J01" << -1 << 0 << 500 << text(ServerTexts::DayLimitExceeded);
    QTest::newRow("K, one cent over the month limit")
        << "K"
        << "J01" << 0 << -1 << 500 << text(ServerTexts::MonthLimitExceeded);
    QTest::newRow("D, total equal to the funds") << "D"
                                                 << "J01" << 0 << 0 << 200 << "";
    // For a D account the day limit stays 50 above the total, so that only the missing cent of
    // funds can refuse the order.
    QTest::newRow("D, one cent short of funds")
        << "D"
        << "J01" << 50 << -1 << 500 << text(ServerTexts::NoFunds);
    QTest::newRow("D, one cent over the day limit")
        << "D"
        << "J01" << -1 << 50 << 500 << text(ServerTexts::DayLimitExceeded);
    // Limits far below the total are still ignored for an account type other than K and D.
    QTest::newRow("other account type has no limits") << "H"
                                                      << "J01" << -100 << -100 << 200 << "";
    // In J02 the same K customer orders past both limits and is accepted.
    QTest::newRow("K in a canteen without mandatory orders") << "K"
                                                             << "J02" << -100 << -100 << 200 << "";
}

void tst_CanteenServer::orderLimits()
{
    QFETCH(QString, accountType);
    QFETCH(QString, canteen);
    QFETCH(int, dayDelta);
    QFETCH(int, monthDelta);
    QFETCH(int, status);
    QFETCH(QString, message);

    const QString date = openDate(canteen, QStringLiteral("OB"));
    const Dish dish = firstDish(menu(date, canteen, QStringLiteral("OB")), QStringLiteral("A"));
    QVERIFY(dish.number > 0);
    const qint64 total = dish.priceFull;
    // For K the month limit is total + monthDelta; for D the month limit is 0 and the funds come
    // from the deposit below.
    addCustomer(QStringLiteral("L1"), QStringLiteral("5550001"), accountType, total + dayDelta,
                accountType == QLatin1String("K") ? total + monthDelta : 0);
    // A positive movement for a D account, total + monthDelta cents, dated within the month of the
    // mocked clock.
    if (accountType == QLatin1String("D"))
        FServer->database().exec(QStringLiteral("INSERT INTO movement(pid, time, kind, kind_name,"
                                                " amount) VALUES('L1', '2024-03-01 08:00:00',"
                                                " 'VKL', 'Vklad', ?)"),
                                 {total + monthDelta});

    const Answer answer =
        food(QStringLiteral("order.new"), {{QStringLiteral("date"), date},
                                           {QStringLiteral("pid"), QStringLiteral("L1")},
                                           {QStringLiteral("card"), QStringLiteral("5550001")},
                                           {QStringLiteral("canteen"), canteen},
                                           {QStringLiteral("meal"), QStringLiteral("OB")},
                                           {QStringLiteral("price"), money(total)},
                                           {QStringLiteral("pa"), QString::number(dish.number)}});
    QCOMPARE(answer.status, status);
    const qint64 stored =
        sql(QStringLiteral("SELECT COUNT(*) FROM orders WHERE pid = 'L1'")).toLongLong();
    // An accepted order is stored once at the total sent; a refusal stores nothing and carries its
    // text as plain text.
    if (status == 200) {
        QCOMPARE(answer.xml.name, QStringLiteral("order"));
        QCOMPARE(stored, 1);
        QCOMPARE(sql(QStringLiteral("SELECT price FROM orders WHERE pid = 'L1'")).toLongLong(),
                 total);
    } else {
        QCOMPARE(answer.text(), message);
        QVERIFY(answer.contentType.startsWith("text/plain"));
        QCOMPARE(stored, 0);
    }
}

void tst_CanteenServer::orderPrice_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("subsidised"); // which price of the main dish is sent
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("status");

    // pid 1003 has no entitlement, so only the exact full price is accepted.
    QTest::newRow("full price, exact") << "1003"
                                       << "3456789012" << false << 0 << 200;
    QTest::newRow("full price, one cent more") << "1003"
                                               << "3456789012" << false << 1 << 500;
    QTest::newRow("full price, one cent less") << "1003"
                                               << "3456789012" << false << -1 << 500;
    QTest::newRow("entitled customer, subsidised price") << "1002"
                                                         << "2345678901" << true << 0 << 200;
    QTest::newRow("entitled customer sends the full price") << "1002"
                                                            << "2345678901" << false << 0 << 500;
    QTest::newRow("customer without entitlement sends the subsidised price")
        << "1003"
        << "3456789012" << true << 0 << 500;
}

void tst_CanteenServer::orderPrice()
{
    QFETCH(QString, pid);
    QFETCH(QString, card);
    QFETCH(bool, subsidised);
    QFETCH(int, delta);
    QFETCH(int, status);

    const QString date = openDate(QStringLiteral("J01"), QStringLiteral("OB"));
    const QList<Dish> dishes = menu(date, QStringLiteral("J01"), QStringLiteral("OB"));
    const Dish main = firstDish(dishes, QStringLiteral("A"));
    const Dish soup = firstDish(dishes, QStringLiteral("B"));
    // The test needs a main dish whose two prices differ; otherwise the subsidised rows would not
    // show which price was charged.
    QVERIFY(main.priceSubv >= 0 && main.priceSubv != main.priceFull);
    // Neither customer has a soup entitlement: the soup always costs its full price.
    const qint64 total = (subsidised ? main.priceSubv : main.priceFull) + soup.priceFull + delta;
    const Answer answer =
        food(QStringLiteral("order.new"), {{QStringLiteral("date"), date},
                                           {QStringLiteral("pid"), pid},
                                           {QStringLiteral("card"), card},
                                           {QStringLiteral("canteen"), QStringLiteral("J01")},
                                           {QStringLiteral("meal"), QStringLiteral("OB")},
                                           {QStringLiteral("price"), money(total)},
                                           {QStringLiteral("pa"), QString::number(main.number)},
                                           {QStringLiteral("pb"), QString::number(soup.number)}});
    QCOMPARE(answer.status, status);
    // The mismatch text carries the amounts, so only its opening words are compared.
    if (status == 500)
        QVERIFY2(answer.text().startsWith(QStringLiteral("Cena objednávky nesúhlasí")),
                 qPrintable(answer.text()));
    // Nothing is stored for that customer and date unless the order was accepted.
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM orders o JOIN meal m ON m.id = o.meal_id"
                                " WHERE o.pid = ? AND m.date = ?"),
                 {pid, date})
                 .toInt(),
             status == 200 ? 1 : 0);
}

void tst_CanteenServer::orderRefusals_data()
{
    QTest::addColumn<QStringList>("changes"); // key=value replaces, -key removes, +key=value adds
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Without pa the order names no dish.
    QTest::newRow("no dish") << QStringList{"-pa"} << 400 << text(ServerTexts::EmptyOrder);
    // A second pa parameter adds a second dish of category A.
    QTest::newRow("two dishes of one category")
        << QStringList{"+pa={second}"} << 400 << text(ServerTexts::DuplicateCategory);
    QTest::newRow("dish not on the menu")
        << QStringList{"pa=999"} << 500 << text(ServerTexts::DishNotOffered).arg(999);
    // An empty message means only that the refusal must carry some text.
    QTest::newRow("dish number not a number") << QStringList{"pa=x"} << 400 << "";
    QTest::newRow("meal period closed for ordering")
        << QStringList{"date={today}"} << 500 << text(ServerTexts::OrderingClosed);
    QTest::newRow("unknown meal period")
        << QStringList{"meal=XX"} << 500 << text(ServerTexts::UnknownMeal);
    QTest::newRow("unknown customer")
        << QStringList{"pid=9999"} << 500 << text(ServerTexts::UnknownCustomer);
    QTest::newRow("card of another person")
        << QStringList{"card=1234567890"} << 500 << text(ServerTexts::CardNotOwned);
    QTest::newRow("customer may not order") << QStringList{"pid=1004", "card=4567890123"} << 500
                                            << text(ServerTexts::OrderingNotAllowed);
    QTest::newRow("missing date") << QStringList{"-date"} << 400
                                  << text(ServerTexts::MissingParam).arg("date");
    QTest::newRow("empty price") << QStringList{"price="} << 400
                                 << text(ServerTexts::MissingParam).arg("price");
    QTest::newRow("date without leading zeros") << QStringList{"date=2024-3-7"} << 400 << "";
    QTest::newRow("impossible date") << QStringList{"date=2024-02-30"} << 400 << "";
    // {comma} gives the price with a comma, e.g. "3,50"; {subcent} adds a third decimal, e.g.
    // "3.50" becomes "3.505".
    QTest::newRow("price with a decimal comma") << QStringList{"price={comma}"} << 400 << "";
    QTest::newRow("price below a cent") << QStringList{"price={subcent}"} << 400 << "";
    QTest::newRow("sold-out dish") << QStringList{"{soldout}"} << 500 << "";
}

void tst_CanteenServer::orderRefusals()
{
    QFETCH(QStringList, changes);
    QFETCH(int, status);
    QFETCH(QString, message);

    const QString date = openDate(QStringLiteral("J01"), QStringLiteral("OB"));
    const QList<Dish> dishes = menu(date, QStringLiteral("J01"), QStringLiteral("OB"));
    const Dish main = firstDish(dishes, QStringLiteral("A"));
    const Dish second = firstDish(dishes, QStringLiteral("A"), 1);
    QMap<QString, QString> values{{"date", date},
                                  {"pid", "1003"},
                                  {"card", "3456789012"},
                                  {"canteen", "J01"},
                                  {"meal", "OB"},
                                  {"price", money(main.priceFull)},
                                  {"pa", QString::number(main.number)}};
    QStringList order{"date", "pid", "card", "canteen", "meal", "price", "pa"};
    Params extra;
    for (QString change : std::as_const(changes)) {
        if (change == QLatin1String("{soldout}")) {
            // The demo leaves one main dish sold out on every other lunch of J02.
            bool found = false;
            // Looks through up to six open J02 lunches for a dish with nothing left, and then
            // moves the whole order there at that dish's full price.
            for (int skip = 0; skip < 6 && !found; ++skip) {
                const QString day = openDate(QStringLiteral("J02"), QStringLiteral("OB"), skip);
                for (const Dish &dish : menu(day, QStringLiteral("J02"), QStringLiteral("OB"))) {
                    if (dish.remains == 0) {
                        values.insert("date", day);
                        values.insert("canteen", "J02");
                        values.insert("pa", QString::number(dish.number));
                        values.insert("price", money(dish.priceFull));
                        message = text(ServerTexts::DishSoldOut).arg(dish.number);
                        found = true;
                        break;
                    }
                }
            }
            QVERIFY2(found, "no sold-out dish in the demo data");
            continue;
        }
        // Fills the placeholders before the change is read as removal, addition or replacement.
        change.replace(QStringLiteral("{second}"), QString::number(second.number))
            .replace(QStringLiteral("{today}"), today())
            .replace(QStringLiteral("{comma}"), money(main.priceFull).replace('.', ','))
            .replace(QStringLiteral("{subcent}"), money(main.priceFull) + QStringLiteral("5"));
        if (change.startsWith(QLatin1Char('-'))) {
            values.remove(change.mid(1));
        } else if (change.startsWith(QLatin1Char('+'))) {
            // An added pair goes after the usual parameters, so the same name can occur twice in
            // the query.
            extra.append({change.mid(1).section('=', 0, 0), change.section('=', 1)});
        } else {
            values.insert(change.section('=', 0, 0), change.section('=', 1));
        }
    }
    Params params;
    // Parameters are sent in this fixed order; removed ones are left out.
    for (const QString &key : std::as_const(order)) {
        if (values.contains(key))
            params.append({key, values.value(key)});
    }
    params += extra;
    const QString pid = values.value("pid");
    // Counting the customer's orders before and after shows that no refusal stores anything.
    const int before =
        sql(QStringLiteral("SELECT COUNT(*) FROM orders WHERE pid = ?"), {pid}).toInt();

    const Answer answer = food(QStringLiteral("order.new"), params);
    QCOMPARE(answer.status, status);
    if (!message.isEmpty())
        QCOMPARE(answer.text(), message);
    else
        QVERIFY2(!answer.body.isEmpty(), "a refusal carries a text");
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM orders WHERE pid = ?"), {pid}).toInt(),
             before);
}

void tst_CanteenServer::orderIsStored()
{
    const QString date = openDate(QStringLiteral("J01"), QStringLiteral("OB"));
    const QList<Dish> dishes = menu(date, QStringLiteral("J01"), QStringLiteral("OB"));
    const Dish a = firstDish(dishes, QStringLiteral("A"));
    const Dish c = firstDish(dishes, QStringLiteral("C"));
    const Dish f = firstDish(dishes, QStringLiteral("F"));
    // Dishes from three categories at full prices, since pid 1003 has no entitlement.
    const qint64 total = a.priceFull + c.priceFull + f.priceFull;
    const Answer answer =
        food(QStringLiteral("order.new"), {{QStringLiteral("date"), date},
                                           {QStringLiteral("pid"), QStringLiteral("1003")},
                                           {QStringLiteral("card"), QStringLiteral("3456789012")},
                                           {QStringLiteral("canteen"), QStringLiteral("J01")},
                                           {QStringLiteral("meal"), QStringLiteral("OB")},
                                           {QStringLiteral("price"), money(total)},
                                           {QStringLiteral("pa"), QString::number(a.number)},
                                           {QStringLiteral("pc"), QString::number(c.number)},
                                           {QStringLiteral("pf"), QString::number(f.number)}});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.xml.name, QStringLiteral("order"));
    const qint64 id = answer.xml.value(QStringLiteral("id")).toLongLong();
    QVERIFY(id > 0);

    QSqlQuery stored = FServer->database().exec(
        QStringLiteral("SELECT o.pid, o.card, o.price, m.date, m.canteen, m.code, o.storno"
                       " FROM orders o JOIN meal m ON m.id = o.meal_id WHERE o.id = ?"),
        {id});
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), QStringLiteral("1003"));
    QCOMPARE(stored.value(1).toString(), QStringLiteral("3456789012"));
    QCOMPARE(stored.value(2).toLongLong(), total);
    QCOMPARE(stored.value(3).toString(), date);
    QCOMPARE(stored.value(4).toString(), QStringLiteral("J01"));
    QCOMPARE(stored.value(5).toString(), QStringLiteral("OB"));
    QCOMPARE(stored.value(6).toInt(), 0);
    QStringList rows;
    QSqlQuery rowQuery = FServer->database().exec(
        QStringLiteral(
            "SELECT category, number FROM order_row WHERE order_id = ? ORDER BY category"),
        {id});
    while (rowQuery.next())
        rows << rowQuery.value(0).toString() + rowQuery.value(1).toString();
    // One order row per dish, with category and dish number stored together.
    QCOMPARE(rows, (QStringList{"A" + QString::number(a.number), "C" + QString::number(c.number),
                                "F" + QString::number(f.number)}));
    // The order's movement takes the total off the account as a negative amount.
    QCOMPARE(
        sql(QStringLiteral("SELECT amount FROM movement WHERE order_id = ?"), {id}).toLongLong(),
        -total);

    // The customer sees it among his open orders, still open for storno.
    const Answer orders =
        food(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), QStringLiteral("1003")}});
    bool listed = false;
    for (const Node &order : orders.xml.all(QStringLiteral("order"))) {
        if (order.value(QStringLiteral("id")).toLongLong() != id)
            continue;
        listed = true;
        QCOMPARE(order.value(QStringLiteral("price")), money(total));
        // ordering true marks an order that can still be cancelled.
        QCOMPARE(order.value(QStringLiteral("ordering")), QStringLiteral("true"));
        QCOMPARE(order.all(QStringLiteral("row")).size(), 3);
        QVERIFY(!order.value(QStringLiteral("transaction")).isEmpty());
    }
    QVERIFY(listed);
}

void tst_CanteenServer::duplicateOrder()
{
    const QString date = openDate(QStringLiteral("J01"), QStringLiteral("OB"));
    const Dish main =
        firstDish(menu(date, QStringLiteral("J01"), QStringLiteral("OB")), QStringLiteral("A"));
    const Params params{{QStringLiteral("date"), date},
                        {QStringLiteral("pid"), QStringLiteral("1003")},
                        {QStringLiteral("card"), QStringLiteral("3456789012")},
                        {QStringLiteral("canteen"), QStringLiteral("J01")},
                        {QStringLiteral("meal"), QStringLiteral("OB")},
                        {QStringLiteral("price"), money(main.priceFull)},
                        {QStringLiteral("pa"), QString::number(main.number)}};
    const Answer first = food(QStringLiteral("order.new"), params);
    QCOMPARE(first.status, 200);
    // The same order for the same meal period is refused before anything is stored.
    const Answer again = food(QStringLiteral("order.new"), params);
    QCOMPARE(again.status, 500);
    QCOMPARE(again.text(), text(ServerTexts::DuplicateOrder));

    // Another meal period of the same day is a separate order.
    const Dish breakfast =
        firstDish(menu(date, QStringLiteral("J01"), QStringLiteral("RA")), QStringLiteral("A"));
    // A breakfast order on the same day is separate, and it is accepted even without a card
    // parameter.
    const Answer other = food(QStringLiteral("order.new"),
                              {{QStringLiteral("date"), date},
                               {QStringLiteral("pid"), QStringLiteral("1003")},
                               {QStringLiteral("canteen"), QStringLiteral("J01")},
                               {QStringLiteral("meal"), QStringLiteral("RA")},
                               {QStringLiteral("price"), money(breakfast.priceFull)},
                               {QStringLiteral("pa"), QString::number(breakfast.number)}});
    QCOMPARE(other.status, 200);

    // After a storno the same meal period can be ordered again.
    const Answer storno = food(QStringLiteral("order.storno"),
                               {{QStringLiteral("id"), first.xml.value(QStringLiteral("id"))}});
    QCOMPARE(storno.status, 200);
    // After a storno the cancelled order no longer blocks the same meal period.
    QCOMPARE(food(QStringLiteral("order.new"), params).status, 200);
}

void tst_CanteenServer::storno_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Each which value chooses an order from the demo data; anything else is sent as the id
    // itself.
    QTest::newRow("open order") << "open" << 200 << "";
    QTest::newRow("today's order, ordering closed")
        << "today" << 500 << text(ServerTexts::StornoClosed);
    QTest::newRow("order on the exchange")
        << "exchange" << 500 << text(ServerTexts::StornoOnExchange);
    QTest::newRow("delivered order") << "delivered" << 500 << text(ServerTexts::AlreadyDelivered);
    QTest::newRow("cancelled order") << "cancelled" << 500 << text(ServerTexts::AlreadyStorno);
    QTest::newRow("unknown id") << "999999" << 500 << text(ServerTexts::UnknownOrder);
    QTest::newRow("id not a number") << "abc" << 400 << "";
    QTest::newRow("empty id") << "" << 400 << "";
}

void tst_CanteenServer::storno()
{
    QFETCH(QString, which);
    QFETCH(int, status);
    QFETCH(QString, message);

    QString id = which;
    if (which == QLatin1String("open"))
        id = QString::number(
            orderId(QStringLiteral("1001"), openDate(QStringLiteral("J01"), QStringLiteral("OB"))));
    else if (which == QLatin1String("today"))
        id = QString::number(orderId(QStringLiteral("1001"), today()));
    else if (which == QLatin1String("exchange"))
        id = QString::number(orderId(QStringLiteral("1002"), today()));
    else if (which == QLatin1String("delivered"))
        id = sql(QStringLiteral("SELECT id FROM orders WHERE delivered = 1 LIMIT 1")).toString();
    else if (which == QLatin1String("cancelled"))
        id = sql(QStringLiteral("SELECT id FROM orders WHERE storno = 1 LIMIT 1")).toString();
    // orderId returns 0 when the demo data has no such order.
    QVERIFY2(id != QLatin1String("0"), "the demo data lacks that order");

    const Answer answer = food(QStringLiteral("order.storno"), {{QStringLiteral("id"), id}});
    QCOMPARE(answer.status, status);
    if (!message.isEmpty())
        QCOMPARE(answer.text(), message);
    if (status != 200)
        return;
    QCOMPARE(answer.xml.name, QStringLiteral("success"));
    // A storno keeps the order and its movement and flags both, instead of deleting them.
    QCOMPARE(sql(QStringLiteral("SELECT storno FROM orders WHERE id = ?"), {id}).toInt(), 1);
    QCOMPARE(sql(QStringLiteral("SELECT storno FROM movement WHERE order_id = ?"), {id}).toInt(),
             1);
    const Answer orders =
        food(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), QStringLiteral("1001")}});
    bool listed = false;
    for (const Node &order : orders.xml.all(QStringLiteral("order"))) {
        if (order.value(QStringLiteral("id")) == id) {
            listed = true;
            // The cancelled order stays on the customer's list, flagged storno.
            QCOMPARE(order.value(QStringLiteral("storno")), QStringLiteral("true"));
        }
    }
    QVERIFY(listed);
    // A second storno of the same order is refused.
    const Answer again = food(QStringLiteral("order.storno"), {{QStringLiteral("id"), id}});
    QCOMPARE(again.status, 500);
    QCOMPARE(again.text(), text(ServerTexts::AlreadyStorno));
}

void tst_CanteenServer::exchange()
{
    const QString janOpen = QString::number(
        orderId(QStringLiteral("1001"), openDate(QStringLiteral("J01"), QStringLiteral("OB"))));
    const QString janToday = QString::number(orderId(QStringLiteral("1001"), today()));
    const QString mariaToday = QString::number(orderId(QStringLiteral("1002"), today()));
    QVERIFY(janOpen != "0" && janToday != "0" && mariaToday != "0");
    auto call = [this](const QString &ARequest, const Params &AParams) {
        return food(ARequest, AParams);
    };
    // The ids offered to pid 1003 for today's J01 lunch; an offer not flagged exchange adds a
    // marker, so the comparisons below catch it.
    auto offers = [this]() {
        QStringList ids;
        const Answer answer = food(QStringLiteral("orders.exchange"),
                                   {{QStringLiteral("pid"), QStringLiteral("1003")},
                                    {QStringLiteral("date"), today()},
                                    {QStringLiteral("canteen"), QStringLiteral("J01")},
                                    {QStringLiteral("meal"), QStringLiteral("OB")}});
        for (const Node &order : answer.xml.all(QStringLiteral("order"))) {
            ids << order.value(QStringLiteral("id"));
            if (order.value(QStringLiteral("exchange")) != QLatin1String("true"))
                ids << QStringLiteral("(not flagged)");
        }
        return ids;
    };
    const Params id{{QStringLiteral("id"), janToday}};

    // An order that can still be cancelled cannot go on the exchange.
    Answer answer = call(QStringLiteral("order.exchange.on"), {{QStringLiteral("id"), janOpen}});
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.text(), text(ServerTexts::ExchangeWhileOpen));

    QCOMPARE(offers(), QStringList{mariaToday});
    answer = call(QStringLiteral("order.exchange.on"), id);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.xml.name, QStringLiteral("success"));
    // After order.exchange.on, pid 1001's lunch is offered next to the one already on the
    // exchange.
    QCOMPARE(offers(), (QStringList{janToday, mariaToday}));
    answer = call(QStringLiteral("order.exchange.on"), id);
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.text(), text(ServerTexts::ExchangeAlreadyOn));
    // An order on the exchange cannot be cancelled.
    answer = call(QStringLiteral("order.storno"), id);
    QCOMPARE(answer.status, 500);

    answer = call(QStringLiteral("order.exchange.off"), id);
    QCOMPARE(answer.status, 200);
    QCOMPARE(offers(), QStringList{mariaToday});
    answer = call(QStringLiteral("order.exchange.off"), id);
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.text(), text(ServerTexts::ExchangeNotOn));

    // Taking Mária's offer.
    const QString price = money(
        sql(QStringLiteral("SELECT price FROM orders WHERE id = ?"), {mariaToday}).toLongLong());
    auto take = [&](const QString &APid, const QString &ACard, const QString &APrice) {
        return call(QStringLiteral("order.exchange"), {{QStringLiteral("id"), mariaToday},
                                                       {QStringLiteral("pid"), APid},
                                                       {QStringLiteral("card"), ACard},
                                                       {QStringLiteral("price"), APrice}});
    };
    // pid 1001 already has its own lunch on that day, so taking another is refused as a duplicate.
    answer = take(QStringLiteral("1001"), QStringLiteral("1234567890"), price);
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.text(), text(ServerTexts::DuplicateOrder));
    answer = take(QStringLiteral("1002"), QStringLiteral("2345678901"), price);
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.text(), text(ServerTexts::ExchangeOwnOffer));
    answer = take(QStringLiteral("1003"), QStringLiteral("3456789012"), money(cents(price) + 1));
    QCOMPARE(answer.status, 500);
    QVERIFY(answer.text().startsWith(QStringLiteral("Cena jedla v burze")));
    // The card must belong to the customer who takes the offer.
    answer = take(QStringLiteral("1003"), QStringLiteral("1234567890"), price);
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.text(), text(ServerTexts::CardNotOwned));

    // A successful take moves the order to pid 1003: the offer leaves the exchange, the seller's
    // payment is flagged storno and the buyer pays the offered price as a new movement.
    answer = take(QStringLiteral("1003"), QStringLiteral("3456789012"), price);
    QCOMPARE(answer.status, 200);
    QCOMPARE(offers(), QStringList{});
    QCOMPARE(sql(QStringLiteral("SELECT pid FROM orders WHERE id = ?"), {mariaToday}).toString(),
             QStringLiteral("1003"));
    // Mária gets her payment back; Peter pays the offered price.
    QCOMPARE(sql(QStringLiteral("SELECT storno FROM movement WHERE order_id = ? AND pid = '1002'"),
                 {mariaToday})
                 .toInt(),
             1);
    QCOMPARE(
        sql(QStringLiteral(
                "SELECT amount FROM movement WHERE order_id = ? AND pid = '1003' AND storno = 0"),
            {mariaToday})
            .toLongLong(),
        -cents(price));
    const Answer peter =
        food(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), QStringLiteral("1003")}});
    QCOMPARE(peter.xml.all(QStringLiteral("order")).size(), 1);
    QCOMPARE(peter.xml.all(QStringLiteral("order")).first().value(QStringLiteral("id")),
             mariaToday);
    const Answer maria =
        food(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), QStringLiteral("1002")}});
    for (const Node &order : maria.xml.all(QStringLiteral("order")))
        QVERIFY(order.value(QStringLiteral("id")) != mariaToday);
    // The order is no longer on the exchange, so it cannot be taken twice.
    answer = take(QStringLiteral("1003"), QStringLiteral("3456789012"), price);
    QCOMPARE(answer.status, 500);

    // With the exchange switched off nothing new goes on it.
    FServer->database().setSetting(QStringLiteral("exchange_enabled"), QStringLiteral("false"));
    QCOMPARE(food(QStringLiteral("info"), {}).xml.value(QStringLiteral("exchangeEnabled")),
             QStringLiteral("false"));
    answer = call(QStringLiteral("order.exchange.on"), id);
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.text(), text(ServerTexts::ExchangeDisabled));
}

void tst_CanteenServer::exchangeEndsWithServing_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("daysLater");
    QTest::addColumn<int>("secondsFromEnd"); // the clock's time of day against the serving end
    QTest::addColumn<bool>("accepted");      // 200, or listed by meals.exchange

    // Each time is the clock against the end of serving of today's J01 lunch. At the end itself
    // the lunch counts as passed, while one second before it does not.
    const struct
    {
        const char *name;
        int daysLater, secondsFromEnd;
        bool accepted;
    } times[] = {
        // Earlier in the day than the end, so only the date makes it past.
        {"past day", 1, -1, false},
        {"today, serving ended", 0, 0, false},
        {"today, last second of serving", 0, -1, true},
    };
    for (const char *request : {"order.exchange.on", "order.exchange", "meals.exchange"}) {
        for (const auto &time : times)
            QTest::addRow("%s, %s", request, time.name)
                << text(request) << time.daysLater << time.secondsFromEnd << time.accepted;
    }
    // Taking one's own offer back moves no money and stays possible.
    for (const auto &time : times)
        QTest::addRow("order.exchange.off, %s", time.name)
            << QStringLiteral("order.exchange.off") << time.daysLater << time.secondsFromEnd
            << true;
}

void tst_CanteenServer::exchangeEndsWithServing()
{
    QFETCH(QString, request);
    QFETCH(int, daysLater);
    QFETCH(int, secondsFromEnd);
    QFETCH(bool, accepted);

    // Ján's lunch today is not offered, Mária's is: the same J01 lunch period.
    const QString day = today();
    const QString janToday = QString::number(orderId(QStringLiteral("1001"), day));
    const QString mariaToday = QString::number(orderId(QStringLiteral("1002"), day));
    QVERIFY(janToday != "0" && mariaToday != "0");
    const int minutesEnd =
        sql(QStringLiteral("SELECT m.minutes_end FROM meal m JOIN orders o ON o.meal_id = m.id"
                           " WHERE o.id = ?"),
            {mariaToday})
            .toInt();
    QVERIFY(minutesEnd > 0);
    // Example: with minutes_end 810, a secondsFromEnd of -1 sets the clock to 13:29:59 on the
    // chosen day.
    FNow = QDateTime(FNow.date().addDays(daysLater), QTime(0, 0).addSecs(minutesEnd * 60))
               .addSecs(secondsFromEnd);

    // meals.exchange must list today's lunch, as not finished, only while serving has not ended.
    if (request == QLatin1String("meals.exchange")) {
        const Answer answer = food(request, {{QStringLiteral("canteen"), QStringLiteral("J01")}});
        QCOMPARE(answer.status, 200);
        bool listed = false;
        for (const Node &meal : answer.xml.all(QStringLiteral("meal"))) {
            if (meal.value(QStringLiteral("date")) == day &&
                meal.value(QStringLiteral("code")) == QLatin1String("OB")) {
                listed = true;
                QCOMPARE(meal.value(QStringLiteral("finished")), QStringLiteral("false"));
            }
        }
        QCOMPARE(listed, accepted);
        return;
    }

    // order.exchange.on works on pid 1001's lunch, which is not yet offered; the other requests
    // work on the offered one.
    Params params{{QStringLiteral("id"),
                   request == QLatin1String("order.exchange.on") ? janToday : mariaToday}};
    // Taking the offer sends pid 1003, that customer's card and the order's current price.
    if (request == QLatin1String("order.exchange"))
        params << qMakePair(QStringLiteral("pid"), QStringLiteral("1003"))
               << qMakePair(QStringLiteral("card"), QStringLiteral("3456789012"))
               << qMakePair(QStringLiteral("price"),
                            money(sql(QStringLiteral("SELECT price FROM orders WHERE id = ?"),
                                      {mariaToday})
                                      .toLongLong()));
    const QStringList before = storedOrders();
    const Answer answer = food(request, params);
    if (!accepted) {
        QCOMPARE(answer.status, 500);
        QCOMPARE(answer.text(), text(ServerTexts::MealPassed));
        // A refused request leaves every order, order row and movement as it was.
        QCOMPARE(storedOrders(), before);
        return;
    }
    QCOMPARE(answer.status, 200);
    const QString id = params.first().second;
    // On success, a take changes the owner, while on and off set the exchange flag to 1 and 0.
    if (request == QLatin1String("order.exchange"))
        QCOMPARE(sql(QStringLiteral("SELECT pid FROM orders WHERE id = ?"), {id}).toString(),
                 QStringLiteral("1003"));
    else
        QCOMPARE(sql(QStringLiteral("SELECT exchange FROM orders WHERE id = ?"), {id}).toInt(),
                 request == QLatin1String("order.exchange.on") ? 1 : 0);
}

void tst_CanteenServer::statementSums()
{
    auto statement = [this](const QDate &AMonth) {
        return food(QStringLiteral("account"),
                    {{QStringLiteral("pid"), QStringLiteral("1001")},
                     {QStringLiteral("year"), QString::number(AMonth.year())},
                     {QStringLiteral("month"), QString::number(AMonth.month())}});
    };
    // Cancelled transactions are left out; the others add to credits when positive and to payments
    // when negative. Example: begin 10.00, credit 5.00, payment 3.20 must give end 11.80.
    auto checkSums = [](const Answer &AAnswer) {
        qint64 credits = 0;
        qint64 payments = 0;
        for (const Node &t : AAnswer.xml.all(QStringLiteral("transaction"))) {
            if (t.value(QStringLiteral("storno")) == QLatin1String("true"))
                continue;
            const qint64 amount = cents(t.value(QStringLiteral("price")));
            (amount >= 0 ? credits : payments) += qAbs(amount);
        }
        const Node &x = AAnswer.xml;
        return cents(x.value(QStringLiteral("credit"))) == credits &&
               cents(x.value(QStringLiteral("payment"))) == payments &&
               cents(x.value(QStringLiteral("end"))) ==
                   cents(x.value(QStringLiteral("begin"))) + credits - payments;
    };
    const QDate thisMonth(FNow.date().year(), FNow.date().month(), 1);
    const Answer previous = statement(thisMonth.addMonths(-1));
    const Answer current = statement(thisMonth);
    QCOMPARE(previous.status, 200);
    QCOMPARE(current.status, 200);
    QVERIFY(!current.xml.all(QStringLiteral("transaction")).isEmpty());
    QVERIFY2(checkSums(previous), previous.body.constData());
    QVERIFY2(checkSums(current), current.body.constData());
    // A month begins with the balance the month before ended with.
    QCOMPARE(current.xml.value(QStringLiteral("begin")), previous.xml.value(QStringLiteral("end")));

    // A new order is a payment of this month; its storno takes it back out of the sums.
    const QString date = openDate(QStringLiteral("J01"), QStringLiteral("OB"), 2);
    const QList<Dish> dishes = menu(date, QStringLiteral("J01"), QStringLiteral("OB"));
    const Dish main = firstDish(dishes, QStringLiteral("A"));
    const Answer order =
        food(QStringLiteral("order.new"), {{QStringLiteral("date"), date},
                                           {QStringLiteral("pid"), QStringLiteral("1001")},
                                           {QStringLiteral("card"), QStringLiteral("1234567890")},
                                           {QStringLiteral("canteen"), QStringLiteral("J01")},
                                           {QStringLiteral("meal"), QStringLiteral("OB")},
                                           {QStringLiteral("price"), money(main.priceSubv)},
                                           {QStringLiteral("pa"), QString::number(main.number)}});
    QVERIFY2(order.status == 200, qPrintable(order.text()));
    const Answer withOrder = statement(thisMonth);
    QVERIFY(checkSums(withOrder));
    // The new order adds its price to this month's payments.
    QCOMPARE(cents(withOrder.xml.value(QStringLiteral("payment"))),
             cents(current.xml.value(QStringLiteral("payment"))) + main.priceSubv);
    QCOMPARE(food(QStringLiteral("order.storno"),
                  {{QStringLiteral("id"), order.xml.value(QStringLiteral("id"))}})
                 .status,
             200);
    const Answer afterStorno = statement(thisMonth);
    QVERIFY(checkSums(afterStorno));
    // After the storno the balance is back where it was, but the transaction stays on the
    // statement, flagged storno.
    QCOMPARE(afterStorno.xml.value(QStringLiteral("end")),
             current.xml.value(QStringLiteral("end")));
    QCOMPARE(afterStorno.xml.all(QStringLiteral("transaction")).size(),
             withOrder.xml.all(QStringLiteral("transaction")).size());

    // A month without movements.
    const Answer empty = statement(thisMonth.addMonths(6));
    QCOMPARE(empty.status, 200);
    QVERIFY(empty.xml.all(QStringLiteral("transaction")).isEmpty());
    QCOMPARE(empty.xml.value(QStringLiteral("begin")), empty.xml.value(QStringLiteral("end")));
}

void tst_CanteenServer::surveyReply_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<int>("status");

    QTest::newRow("highest of five") << "Q1"
                                     << "5"
                                     << "1001" << 200;
    QTest::newRow("lowest of three") << "Q2"
                                     << "1"
                                     << "1002" << 200;
    // A reply without a customer is still stored.
    QTest::newRow("without a customer") << "Q3"
                                        << "2"
                                        << "" << 200;
    QTest::newRow("zero") << "Q1"
                          << "0"
                          << "1001" << 500;
    // Q3 accepts 2 but not 3, so the allowed range depends on the question's type.
    QTest::newRow("above the question's type") << "Q3"
                                               << "3"
                                               << "1001" << 500;
    // A reply that is not a number is refused with 400, while well-formed values that are not
    // allowed give 500.
    QTest::newRow("reply not a number") << "Q1"
                                        << "dobre"
                                        << "1001" << 400;
    QTest::newRow("unknown question") << "Q9"
                                      << "1"
                                      << "1001" << 500;
    QTest::newRow("missing code") << ""
                                  << "1"
                                  << "1001" << 400;
    QTest::newRow("unknown customer") << "Q1"
                                      << "1"
                                      << "9999" << 500;
}

void tst_CanteenServer::surveyReply()
{
    QFETCH(QString, code);
    QFETCH(QString, reply);
    QFETCH(QString, pid);
    QFETCH(int, status);
    const Answer answer = food(QStringLiteral("survey.reply"), {{QStringLiteral("code"), code},
                                                                {QStringLiteral("reply"), reply},
                                                                {QStringLiteral("pid"), pid}});
    QCOMPARE(answer.status, status);
    // reply.toInt() makes "dobre" 0, which no stored row has, so the count stays 0 on refusal.
    const int stored = sql(QStringLiteral("SELECT COUNT(*) FROM reply WHERE code = ? AND pid = ?"
                                          " AND reply = ? AND terminal = 'T01'"),
                           {code, pid, reply.toInt()})
                           .toInt();
    QCOMPARE(stored, status == 200 ? 1 : 0);
    // The demo data has no replies, so after an accepted reply the table holds exactly one.
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM reply")).toInt(), status == 200 ? 1 : 0);
}

void tst_CanteenServer::prepareFolders()
{
    const QString advert = filesDir() + QStringLiteral("/advert");
    // Names in mixed letter case and with several extensions, each file holding its own name as
    // content.
    for (const QString &name : {QStringLiteral("Logo.PNG"), QStringLiteral("notes.txt"),
                                QStringLiteral("anim.gif"), QStringLiteral("photo.jpg")}) {
        QFile file(advert + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    // A subfolder with a file inside, and a symbolic link from advert to the database outside the
    // files root.
    QVERIFY(QDir(advert).mkpath(QStringLiteral("old")));
    QFile nested(advert + QStringLiteral("/old/x.png"));
    QVERIFY(nested.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(FDir->path() + QStringLiteral("/canteen.db"),
                        advert + QStringLiteral("/link.png")));
    const QString upgrade = filesDir() + QStringLiteral("/update_plate_wise");
    // Upgrade package names in both letter cases plus two that the package pattern must not match.
    for (const QString &name :
         {QStringLiteral("PLATE_WISE_01_06.zip"), QStringLiteral("plate_wise_01_07.zip"),
          QStringLiteral("plate_wise_xx_01.zip"), QStringLiteral("other.zip")}) {
        QFile file(upgrade + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04" + name.toUtf8());
    }
}

void tst_CanteenServer::folderListing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("regex");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("names");

    // Besides the files written by prepareFolders, the demo adverts advert_01 to advert_03 are
    // listed; Logo.PNG matches because the pattern ignores letter case.
    QTest::newRow("image files") << "advert"
                                 << ".*\\.(png|jpg|gif)" << 200
                                 << QStringList{"Logo.PNG",      "advert_01.png", "advert_02.png",
                                                "advert_03.png", "anim.gif",      "photo.jpg"};
    // The pattern must match the whole name, so "advert" alone matches no file.
    QTest::newRow("the whole name must match") << "advert"
                                               << "advert" << 200 << QStringList{};
    QTest::newRow("narrow regex") << "advert"
                                  << "advert_0[12]\\.png" << 200
                                  << QStringList{"advert_01.png", "advert_02.png"};
    // The subfolder and the link to the database are not regular files of the folder and never
    // appear.
    QTest::newRow("empty regex lists every regular file")
        << "advert"
        << "" << 200 << QStringList{"Logo.PNG", "advert_01.png", "advert_02.png", "advert_03.png",
                                    "anim.gif", "notes.txt",     "photo.jpg"};
    QTest::newRow("upgrade packages in either case")
        << "update_plate_wise"
        << "plate_wise_\\d\\d_\\d\\d\\.zip" << 200
        << QStringList{"PLATE_WISE_01_06.zip", "plate_wise_01_07.zip"};
    QTest::newRow("folder named in other case") << "update_PLATE_WISE"
                                                << "other\\.zip" << 200 << QStringList{"other.zip"};
    QTest::newRow("invalid regex") << "advert"
                                   << "(" << 400 << QStringList{};
    // A folder that is missing or would lead out of the root gives 404; a missing folder parameter
    // gives 400.
    QTest::newRow("unknown folder") << "nothing"
                                    << "" << 404 << QStringList{};
    QTest::newRow("parent folder") << ".."
                                   << "" << 404 << QStringList{};
    QTest::newRow("parent through a folder") << "advert/.."
                                             << "" << 404 << QStringList{};
    QTest::newRow("absolute folder") << "/etc"
                                     << "" << 404 << QStringList{};
    QTest::newRow("missing folder") << ""
                                    << "" << 400 << QStringList{};
}

void tst_CanteenServer::folderListing()
{
    QFETCH(QString, folder);
    QFETCH(QString, regex);
    QFETCH(int, status);
    QFETCH(QStringList, names);
    prepareFolders();
    const Answer answer = get(QStringLiteral("/files/files"), {{QStringLiteral("folder"), folder},
                                                               {QStringLiteral("regex"), regex}});
    QCOMPARE(answer.status, status);
    if (status != 200)
        return;
    QCOMPARE(answer.xml.name, QStringLiteral("folderFiles"));
    QStringList listed;
    for (const Node &file : answer.xml.all(QStringLiteral("file"))) {
        listed << file.value(QStringLiteral("file"));
        // Every listed size must match the file on disk, resolved the same way the server resolves
        // the folder.
        const QString path = FServer->service()->folders().resolveFolder(folder) +
                             QLatin1Char('/') + file.value(QStringLiteral("file"));
        QCOMPARE(file.value(QStringLiteral("size")).toLongLong(), QFileInfo(path).size());
    }
    // Both lists are sorted, since the order of the listing is not checked.
    listed.sort();
    names.sort();
    QCOMPARE(listed, names);
}

void tst_CanteenServer::folderTimesAreUtc()
{
    const QString path = filesDir() + QStringLiteral("/advert/advert_01.png");
    // The file's modification time is set in UTC; the listing must show 10:20:30, not the local
    // clock time.
    const QDateTime utc(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(utc, QFileDevice::FileModificationTime));
    file.close();
    // Guard: if the local zone showed 10:20 too, this test could not tell UTC from local time.
    QVERIFY2(QFileInfo(path).lastModified().toString(QStringLiteral("HH:mm")) !=
                 QStringLiteral("10:20"),
             "the test needs a local zone away from UTC");
    const Answer answer = get(QStringLiteral("/files/files"),
                              {{QStringLiteral("folder"), QStringLiteral("advert")},
                               {QStringLiteral("regex"), QStringLiteral("advert_01\\.png")}});
    QCOMPARE(answer.status, 200);
    const QList<Node> files = answer.xml.all(QStringLiteral("file"));
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().value(QStringLiteral("time")), QStringLiteral("2024-03-05 10:20:30"));
}

void tst_CanteenServer::download_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("served"); // path below the files root whose bytes come back

    // served names the file whose bytes must come back, so letter-case resolution is checked
    // against the real file.
    QTest::newRow("advert image") << "advert"
                                  << "advert_01.png" << 200 << "advert/advert_01.png";
    QTest::newRow("dish picture") << "items/pictures"
                                  << "HJ01.png" << 200 << "items/pictures/HJ01.png";
    QTest::newRow("name in other case") << "advert"
                                        << "ADVERT_02.PNG" << 200 << "advert/advert_02.png";
    QTest::newRow("upgrade package as the download names it")
        << "update_PLATE_WISE"
        << "PLATE_WISE_01_07.ZIP" << 200 << "update_plate_wise/plate_wise_01_07.zip";
    // Names that are not bare file names (parents, absolute paths, backslashes, subpaths, empty)
    // give 400 before any lookup.
    QTest::newRow("parent reference") << "advert"
                                      << "../canteen.db" << 400 << "";
    QTest::newRow("two parents") << "items/pictures"
                                 << "../../canteen.db" << 400 << "";
    QTest::newRow("absolute path") << "advert"
                                   << "/etc/passwd" << 400 << "";
    QTest::newRow("backslash") << "advert"
                               << "..\\canteen.db" << 400 << "";
    QTest::newRow("dot dot") << "advert"
                             << ".." << 400 << "";
    QTest::newRow("file in a subfolder") << "advert"
                                         << "old/x.png" << 400 << "";
    // A folder that resolves outside the root, a link leading out, a subfolder given as a file and
    // a missing file give 404.
    QTest::newRow("folder outside the root") << ".."
                                             << "canteen.db" << 404 << "";
    QTest::newRow("folder climbing out") << "advert/../.."
                                         << "canteen.db" << 404 << "";
    QTest::newRow("link leading out") << "advert"
                                      << "link.png" << 404 << "";
    QTest::newRow("subfolder as a file") << "advert"
                                         << "old" << 404 << "";
    QTest::newRow("missing file") << "advert"
                                  << "nothing.png" << 404 << "";
    QTest::newRow("empty file name") << "advert"
                                     << "" << 400 << "";
}

void tst_CanteenServer::download()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, served);
    prepareFolders();
    const Answer answer = get(QStringLiteral("/files/download"),
                              {{QStringLiteral("folder"), folder}, {QStringLiteral("file"), file}});
    QCOMPARE(answer.status, status);
    if (status == 200) {
        QCOMPARE(answer.contentType, QByteArray("application/octet-stream"));
        QFile expected(filesDir() + QLatin1Char('/') + served);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(answer.body, expected.readAll());
    } else {
        // A refusal must never carry the database file, whose content begins with "SQLite format".
        QVERIFY2(!answer.body.startsWith("SQLite format"), "the database leaked");
        QVERIFY(answer.contentType.startsWith("text/plain"));
        QVERIFY(!answer.body.isEmpty());
    }
}

void tst_CanteenServer::malformedRequests_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("verb");
    // Each row sends a raw target and verb, then checks that the server still answers info.
    QTest::addColumn<int>("status"); // 0: any answer, as long as the server stays up

    const QByteArray creds = "client=T01&pswd=heslo123";
    // Food request names are matched exactly, in their letter case; an unknown name gives 404.
    QTest::newRow("request outside the sixteen")
        << "/velmora/food/remains?" + creds << QByteArray("GET") << 404;
    QTest::newRow("food without a request")
        << "/velmora/food/?" + creds << QByteArray("GET") << 404;
    QTest::newRow("request name in other case")
        << "/velmora/food/INFO?" + creds << QByteArray("GET") << 404;
    QTest::newRow("unknown path") << "/velmora/other?" + creds << QByteArray("GET") << 404;
    QTest::newRow("root") << QByteArray("/") << QByteArray("GET") << 404;
    // Only GET is allowed, whatever the path.
    QTest::newRow("POST") << "/velmora/food/info?" + creds << QByteArray("POST") << 405;
    QTest::newRow("DELETE") << "/velmora/food/order.storno?id=1&" + creds << QByteArray("DELETE")
                            << 405;
    QTest::newRow("customer without card")
        << "/velmora/food/customer?" + creds << QByteArray("GET") << 400;
    QTest::newRow("menu with a bad date")
        << "/velmora/food/menu?" + creds + "&date=14.10.2021&canteen=J01&meal=OB"
        << QByteArray("GET") << 400;
    QTest::newRow("account for month 13")
        << "/velmora/food/account?" + creds + "&pid=1001&year=2024&month=13" << QByteArray("GET")
        << 400;
    QTest::newRow("account for month 0")
        << "/velmora/food/account?" + creds + "&pid=1001&year=2024&month=0" << QByteArray("GET")
        << 400;
    QTest::newRow("account for a year in words")
        << "/velmora/food/account?" + creds + "&pid=1001&year=dva&month=1" << QByteArray("GET")
        << 400;
    // Missing or malformed parameters give 400, while an unknown canteen or customer gives 500.
    QTest::newRow("meals of an unknown canteen")
        << "/velmora/food/meals.menu?" + creds + "&canteen=XX" << QByteArray("GET") << 500;
    QTest::newRow("orders of an unknown customer")
        << "/velmora/food/orders.actual?" + creds + "&pid=nobody" << QByteArray("GET") << 500;
    QTest::newRow("broken percent encoding")
        << "/velmora/food/customer?" + creds + "&card=%zz%" << QByteArray("GET") << 0;
    // A card value with quotes is answered like any unknown card, with status 200.
    QTest::newRow("quote in a value")
        << "/velmora/food/customer?" + creds + "&card=1'%20OR%20'1'='1" << QByteArray("GET") << 200;
    QTest::newRow("very long value")
        << "/velmora/food/customer?" + creds + "&card=" + QByteArray(20000, '7')
        << QByteArray("GET") << 0;
    QTest::newRow("listing without folder")
        << "/velmora/files/files?" + creds << QByteArray("GET") << 400;
}

void tst_CanteenServer::malformedRequests()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, verb);
    QFETCH(int, status);
    const Answer answer = rawGet(target, verb);
    // Status 0 accepts any answer; the server only has to keep answering afterwards.
    if (status != 0) {
        QCOMPARE(answer.status, status);
        QVERIFY2(!answer.body.isEmpty(), "every refusal says why");
    }
    const Answer info = food(QStringLiteral("info"), {});
    QCOMPARE(info.status, 200);
}

void tst_CanteenServer::demoPicturesForEveryDish()
{
    const Answer listing = get(QStringLiteral("/files/files"),
                               {{QStringLiteral("folder"), QStringLiteral("items/pictures")},
                                {QStringLiteral("regex"), QStringLiteral(".*\\.(png|jpg|gif)")}});
    QCOMPARE(listing.status, 200);
    QSet<QString> pictures;
    for (const Node &file : listing.xml.all(QStringLiteral("file")))
        pictures.insert(file.value(QStringLiteral("file")));
    int dishes = 0;
    // Every dish on every menu of both canteens needs a picture named after its code with ".png".
    for (const QString &canteen : {QStringLiteral("J01"), QStringLiteral("J02")}) {
        const Answer meals =
            food(QStringLiteral("meals.menu"), {{QStringLiteral("canteen"), canteen}});
        for (const Node &meal : meals.xml.all(QStringLiteral("meal"))) {
            const Answer answer =
                food(QStringLiteral("menu"),
                     {{QStringLiteral("date"), meal.value(QStringLiteral("date"))},
                      {QStringLiteral("canteen"), canteen},
                      {QStringLiteral("meal"), meal.value(QStringLiteral("code"))}});
            for (const Node &row : answer.xml.all(QStringLiteral("row"))) {
                ++dishes;
                QVERIFY2(
                    pictures.contains(row.value(QStringLiteral("code")) + QStringLiteral(".png")),
                    qPrintable(row.value(QStringLiteral("code"))));
            }
        }
    }
    QVERIFY(dishes > 0);
    QImage picture(filesDir() + QStringLiteral("/items/pictures/HJ01.png"));
    QVERIFY(!picture.isNull());
    QImage advert(filesDir() + QStringLiteral("/advert/advert_01.png"));
    // The demo adverts are drawn at 1024 x 768.
    QCOMPARE(advert.size(), QSize(1024, 768));
}

void tst_CanteenServer::spawnedProcess()
{
    CanteenServerFixture server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(server.port() > 0);
    const QStringList lines = server.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // main prints the listening line first, so the fixture finds it as the first line of stdout.
    QCOMPARE(lines.value(0),
             QStringLiteral("canteen-server listening on 127.0.0.1:%1").arg(server.port()));
    for (const CanteenServerFixture::Card &card : CanteenServerFixture::cards())
        QVERIFY2(server.stdoutText().contains(QStringLiteral("demo card ") + card.card),
                 qPrintable(card.card));

    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/food/customer?client=") +
                                 server.terminalCode() + QStringLiteral("&pswd=") +
                                 server.terminalPassword() + QStringLiteral("&card=") +
                                 CanteenServerFixture::cardOfType(QStringLiteral("K")).card));
    QNetworkReply *reply = FNam.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(parseXml(reply->readAll()).value(QStringLiteral("pid")),
             CanteenServerFixture::cardOfType(QStringLiteral("K")).pid);
    reply->deleteLater();

    {
        // A separate connection to the spawned server's database file, named so it cannot clash
        // with another one.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(server.dbPath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM orders")));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toInt() > 0);
    }
    // removeDatabase comes after the block, once the QSqlDatabase and QSqlQuery handles are gone.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    QVERIFY(QFileInfo(server.filesDir() + QStringLiteral("/items/pictures/HJ01.png")).isFile());

    // Exit code 0 after the fixture stops the server; the log then holds the closing line and only
    // masked passwords.
    QCOMPARE(server.stop(), 0);
    QVERIFY2(server.log().contains(QStringLiteral("canteen-server stopped")),
             qPrintable(server.log()));
    QVERIFY2(server.log().contains(QStringLiteral("pswd=***")),
             "the password is masked in the log");
    QVERIFY(!server.log().contains(server.terminalPassword()));
}

// ---------------------------------------------------------------------------------------------

bool tst_CanteenServer::startWithTestControl()
{
    // Starts the same CanteenServer again on the database and files of init, now without demo
    // seeding; faults() is non-null only when the control paths are on.
    ServerOptions options;
    options.dbPath = FDir->path() + QStringLiteral("/canteen.db");
    options.filesDir = filesDir();
    options.port = 0;
    options.testControl = true;
    QString error;
    if (!FServer->start(options, error)) {
        qWarning() << "cannot restart the server:" << error;
        return false;
    }
    return FServer->faults() != nullptr;
}

// A valid order of the guest (full prices, no limits) for the next open lunch.
QByteArray tst_CanteenServer::orderTarget()
{
    // Ordered for pid 1003 at the full price of the first main dish with portions left. The date
    // and the price need no percent encoding.
    const QString date = openDate(QStringLiteral("J01"), QStringLiteral("OB"));
    const Dish main =
        firstDish(menu(date, QStringLiteral("J01"), QStringLiteral("OB")), QStringLiteral("A"));
    return "/velmora/food/order.new?" + Credentials + "&date=" + date.toUtf8() +
           "&pid=1003&card=3456789012&canteen=J01&meal=OB&price=" + money(main.priceFull).toUtf8() +
           "&pa=" + QByteArray::number(main.number);
}

void tst_CanteenServer::faultKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("end");           // RawClient::End once the fault has played
    QTest::addColumn<bool>("storedAtOnce"); // stored as soon as the request reached the server
    QTest::addColumn<bool>("stored");       // stored in the end

    // Before the order is handled nothing is stored; after it, the order is stored although the
    // client gets no answer.
    QTest::newRow("close-before") << "close-before" << 0 << int(RawClient::Closed) << false
                                  << false;
    QTest::newRow("close-after") << "close-after" << 0 << int(RawClient::Closed) << true << true;
    QTest::newRow("reset-before") << "reset-before" << 0 << int(RawClient::Reset) << false << false;
    QTest::newRow("reset-after") << "reset-after" << 0 << int(RawClient::Reset) << true << true;
    // delay holds back an answer that is already stored; delay-before stores only once the delay
    // has run.
    QTest::newRow("delay") << "delay" << 1500 << int(RawClient::Open) << true << true;
    QTest::newRow("delay-before") << "delay-before" << 1500 << int(RawClient::Open) << false
                                  << true;
}

void tst_CanteenServer::faultKinds()
{
    QFETCH(QString, kind);
    QFETCH(int, delayMs);
    QFETCH(int, end);
    QFETCH(bool, storedAtOnce);
    QFETCH(bool, stored);
    QVERIFY(startWithTestControl());
    const QByteArray target = orderTarget();
    QCOMPARE(guestOrders(), 0);
    // The arming request answers 200 with the body "ok".
    QByteArray arm = "fault?request=order.new&kind=" + kind.toUtf8();
    if (delayMs > 0)
        arm += "&delay=" + QByteArray::number(delayMs);
    const Answer armed = control(arm);
    QCOMPARE(armed.status, 200);
    QCOMPARE(armed.body, QByteArray("ok"));

    RawClient client;
    QVERIFY(client.get(FServer->port(), target));
    // Example of a stats line: "order.new delay fired=1 left=0", one line per armed request.
    const QString fired = QStringLiteral("order.new %1 fired=1 left=0\n").arg(kind);
    // QTRY_COMPARE_WITH_TIMEOUT runs the event loop while it waits, so the in-process server reads
    // and handles the request meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(FServer->faults()->stats(), fired, 5000);
    // A second client is answered while the first waits; the first client's elapsed time below the
    // delay proves that the other answer came in between.
    if (delayMs > 0) {
        // Held back without blocking: another connection is answered meanwhile.
        RawClient other;
        QVERIFY(other.get(FServer->port(), "/velmora/food/info?" + Credentials));
        other.wait(5000);
        QCOMPARE(other.status(), 200);
        QVERIFY2(client.elapsedMs() < delayMs, "the server blocked while holding the answer");
        client.poll();
        QVERIFY2(client.data().isEmpty(), "the delayed answer came before the other one");
        QCOMPARE(guestOrders(), storedAtOnce ? 1 : 0);
        client.wait(delayMs + 10000);
        QVERIFY2(client.complete(), client.data().constData());
        QCOMPARE(client.status(), 200);
        // The held answer's first byte comes no sooner than the delay after the request.
        QVERIFY2(client.firstByteMs() >= delayMs,
                 qPrintable(QString::number(client.firstByteMs())));
    } else {
        client.wait(5000);
        QCOMPARE(int(client.end()), end);
        QVERIFY2(client.data().isEmpty(), client.data().constData());
    }
    QCOMPARE(guestOrders(), stored ? 1 : 0);

    // The fault was for one request: the same order again is answered as usual.
    RawClient again;
    QVERIFY(again.get(FServer->port(), target));
    again.wait(5000);
    QVERIFY2(again.complete(), again.data().constData());
    QCOMPARE(again.status(), stored ? 500 : 200);
    QCOMPARE(guestOrders(), 1);
    QCOMPARE(FServer->faults()->stats(), fired);
}

void tst_CanteenServer::faultCountAndStats()
{
    QVERIFY(startWithTestControl());
    // Arms info twice, customer once and menu five times, then disarms menu with kind none.
    QCOMPARE(control("fault?request=info&kind=close-before&count=2").status, 200);
    QCOMPARE(control("fault?request=customer&kind=reset-after").status, 200);
    QCOMPARE(control("fault?request=menu&kind=close-before&count=5").status, 200);
    QCOMPARE(control("fault?request=menu&kind=none").status, 200);

    // With a non-zero AStatus a complete answer with that status is expected; otherwise the
    // connection must end as AEnd with no data at all.
    auto play = [this](const QByteArray &ARequest, int AEnd, int AStatus) {
        RawClient client;
        if (!client.get(FServer->port(),
                        "/velmora/food/" + ARequest + "?" + Credentials + "&card=3456789012"))
            return false;
        client.wait(5000);
        if (AStatus != 0)
            return client.complete() && client.status() == AStatus;
        return client.end() == AEnd && client.data().isEmpty();
    };
    // Every request carries a card parameter; the requests that do not use it still get their
    // answer.
    QVERIFY2(play("canteens", 0, 200), "a request without a fault is answered");
    QVERIFY(play("info", RawClient::Closed, 0));
    QVERIFY(play("customer", RawClient::Reset, 0));
    QVERIFY(play("info", RawClient::Closed, 0));
    QVERIFY2(play("info", 0, 200), "the count ran out");
    QVERIFY(play("customer", 0, 200));
    // The disarmed menu request is answered; it gives 400 because it lacks its date, canteen and
    // meal.
    QVERIFY2(play("menu", 0, 400), "a disarmed fault does not fire");
    const Answer stats = control("stats");
    QCOMPARE(stats.status, 200);
    // Stats list the requests in the order they were armed; the disarmed menu shows fired=0
    // left=0.
    QCOMPARE(stats.text(), QStringLiteral("info close-before fired=2 left=0\n"
                                          "customer reset-after fired=1 left=0\n"
                                          "menu close-before fired=0 left=0\n"));

    QCOMPARE(control("fault?request=info&kind=close-before&count=3").status, 200);
    // reset disarms everything; the info fault re-armed just before then shows fired=0 left=0.
    const Answer reset = control("reset");
    QCOMPARE(reset.status, 200);
    QCOMPARE(reset.body, QByteArray("ok"));
    QVERIFY2(play("info", 0, 200), "reset disarms");
    QVERIFY(control("stats").text().endsWith(QStringLiteral("info close-before fired=0 left=0\n")));
}

void tst_CanteenServer::delayedAnswerAfterClientLeft()
{
    QVERIFY(startWithTestControl());
    // Two delayed answers: the first client leaves while its answer is held, yet the second must
    // still get its own delayed answer, and later requests stay normal.
    QCOMPARE(control("fault?request=info&kind=delay&delay=200&count=2").status, 200);
    {
        RawClient gone;
        QVERIFY(gone.get(FServer->port(), "/velmora/food/info?" + Credentials));
        // Waiting for fired=1 makes sure the client closes while its answer is held, not before
        // the request arrived.
        QTRY_VERIFY(FServer->faults()->stats().contains(QStringLiteral("fired=1")));
        gone.close();
    }
    RawClient waiting;
    QVERIFY(waiting.get(FServer->port(), "/velmora/food/info?" + Credentials));
    waiting.wait(5000);
    QCOMPARE(waiting.status(), 200);
    QVERIFY(waiting.firstByteMs() >= 200);
    QCOMPARE(food(QStringLiteral("info"), {}).status, 200);
}

void tst_CanteenServer::controlNeedsOption()
{
    // Without test control the control paths give 404 with UnknownRequest, like any unknown path.
    QVERIFY(!FServer->faults());
    for (const QByteArray &path : {QByteArray("fault?request=info&kind=close-before"),
                                   QByteArray("reset"), QByteArray("stats")}) {
        const Answer answer = control(path);
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.text(), text(ServerTexts::UnknownRequest));
    }
    QCOMPARE(food(QStringLiteral("info"), {}).status, 200);
}

void tst_CanteenServer::controlBadValues_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");

    // Kinds and request names must match exactly, in their letter case.
    QTest::newRow("no kind") << QByteArray("request=info") << 400;
    QTest::newRow("unknown kind") << QByteArray("request=info&kind=explode") << 400;
    QTest::newRow("kind in other case") << QByteArray("request=info&kind=DELAY&delay=5") << 400;
    QTest::newRow("no request") << QByteArray("kind=close-before") << 400;
    QTest::newRow("unknown request") << QByteArray("request=order.neww&kind=close-before") << 400;
    // %2B is a percent-encoded "+": count takes only plain digits, from 1 up to a bound that
    // 99999999999 exceeds.
    QTest::newRow("count with a sign")
        << QByteArray("request=info&kind=close-before&count=%2B2") << 400;
    QTest::newRow("count 0") << QByteArray("request=info&kind=close-before&count=0") << 400;
    QTest::newRow("count negative") << QByteArray("request=info&kind=close-before&count=-1") << 400;
    QTest::newRow("count in words")
        << QByteArray("request=info&kind=close-before&count=two") << 400;
    QTest::newRow("count too big")
        << QByteArray("request=info&kind=close-before&count=99999999999") << 400;
    // The delay kinds need a delay from 1 to 600000 ms; the closing kinds take none.
    QTest::newRow("delay without ms") << QByteArray("request=info&kind=delay") << 400;
    QTest::newRow("delay of 0") << QByteArray("request=info&kind=delay-before&delay=0") << 400;
    QTest::newRow("delay too long") << QByteArray("request=info&kind=delay&delay=600001") << 400;
    QTest::newRow("delay in words") << QByteArray("request=info&kind=delay&delay=soon") << 400;
    QTest::newRow("delay with close")
        << QByteArray("request=info&kind=close-after&delay=100") << 400;
    // Disarming a request that has nothing armed is accepted, yet it adds no stats line.
    QTest::newRow("disarm what is not armed") << QByteArray("request=info&kind=none") << 200;
}

void tst_CanteenServer::controlBadValues()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QVERIFY(startWithTestControl());
    const Answer answer = control("fault?" + query);
    QCOMPARE(answer.status, status);
    QVERIFY2(!answer.body.isEmpty(), "every answer says why");
    // None of these requests leaves an entry in the stats.
    QCOMPARE(FServer->faults()->stats(), QString());
    QCOMPARE(food(QStringLiteral("info"), {}).status, 200);
}

void tst_CanteenServer::faultOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A fault line shows request, kind, count and delay; count defaults to 1 and delay to 0.
    QTest::addColumn<QString>("faults"); // "request kind count delay" per fault; "!" for an error

    const QString on = QStringLiteral("--test-control");
    const QString fault = QStringLiteral("--fault");
    QTest::newRow("fault without test control")
        << QStringList{fault, QStringLiteral("info:close-before")} << QStringLiteral("!");
    QTest::newRow("unknown kind") << QStringList{on, fault, QStringLiteral("info:explode")}
                                  << QStringLiteral("!");
    QTest::newRow("unknown request")
        << QStringList{on, fault, QStringLiteral("nope:delay:1:5")} << QStringLiteral("!");
    QTest::newRow("delay without ms")
        << QStringList{on, fault, QStringLiteral("menu:delay")} << QStringLiteral("!");
    QTest::newRow("count 0") << QStringList{on, fault, QStringLiteral("info:close-after:0")}
                             << QStringLiteral("!");
    QTest::newRow("too many parts")
        << QStringList{on, fault, QStringLiteral("info:delay:1:5:9")} << QStringLiteral("!");
    QTest::newRow("test control alone") << QStringList{on} << QString();
    QTest::newRow("time without test control")
        << QStringList{QStringLiteral("--time"), QStringLiteral("10:00")} << QStringLiteral("!");
    QTest::newRow("time not a time")
        << QStringList{on, QStringLiteral("--time"), QStringLiteral("25:99")}
        << QStringLiteral("!");
    QTest::newRow("time") << QStringList{on, QStringLiteral("--time"), QStringLiteral("10:00")}
                          << QString();
    // --fault may come before --test-control, since the check runs after the whole command line is
    // read.
    QTest::newRow("two faults") << QStringList{fault, QStringLiteral("info:close-before"), on,
                                               fault,
                                               QStringLiteral("order.new:delay-before:2:1500")}
                                << QStringLiteral("info close-before 1 0;"
                                                  "order.new delay-before 2 1500");
}

void tst_CanteenServer::faultOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, faults);
    ServerOptions options;
    QString error;
    const bool parsed = options.parse(arguments, error);
    QCOMPARE(parsed, faults != QStringLiteral("!"));
    if (!parsed) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // Every row that parses includes --test-control.
    QVERIFY(options.testControl);
    QStringList seen;
    for (const FaultInjector::Fault &fault : options.faults)
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(fault.request, FaultInjector::kindName(fault.kind))
                    .arg(fault.count)
                    .arg(fault.delayMs);
    QCOMPARE(seen.join(QLatin1Char(';')), faults);
}

void tst_CanteenServer::spawnedFaults()
{
    CanteenServerFixture server;
    // The customer fault is armed by the command line at start, the order.new fault by the
    // fixture's control call.
    QVERIFY2(server.start({QStringLiteral("--fault"), QStringLiteral("customer:close-after")}),
             qPrintable(server.errorString()));
    // The controls block without running the event loop.
    bool eventLoopRan = false;
    // The timer fires only if something runs the event loop.
    QTimer::singleShot(0, this, [&eventLoopRan]() { eventLoopRan = true; });
    QVERIFY(server.setFault(QStringLiteral("order.new"), QStringLiteral("reset-before")));
    QVERIFY(!eventLoopRan);
    // An unknown kind and a delay kind without a delay are both refused.
    QVERIFY(!server.setFault(QStringLiteral("order.new"), QStringLiteral("explode")));
    QVERIFY(!server.setFault(QStringLiteral("menu"), QStringLiteral("delay")));

    // An order.new request with no order parameters; the reset-before fault ends its first
    // connection.
    const QByteArray order = "/velmora/food/order.new?client=" + server.terminalCode().toUtf8() +
                             "&pswd=" + server.terminalPassword().toUtf8();
    RawClient first;
    QVERIFY(first.get(server.port(), order));
    first.wait(5000);
    QCOMPARE(int(first.end()), int(RawClient::Reset));
    // A request counts when it reaches the server, even when the fault ends it unanswered.
    QCOMPARE(server.requestCount(QStringLiteral("order.new")), 1);
    RawClient second;
    QVERIFY(second.get(server.port(), order));
    second.wait(5000);
    // The second request is answered normally, with 400, since it carries no order.
    QCOMPARE(second.status(), 400); // answered: no order in it
    QCOMPARE(server.requestCount(QStringLiteral("order.new")), 2);
    // Counts are kept per exact request name, so "order" matches nothing.
    QCOMPARE(server.requestCount(QStringLiteral("order")), 0);

    RawClient customer;
    QVERIFY(customer.get(server.port(), "/velmora/food/customer?client=T01&pswd=heslo123"
                                        "&card=3456789012"));
    customer.wait(5000);
    QCOMPARE(int(customer.end()), int(RawClient::Closed));
    QVERIFY(customer.data().isEmpty());
    QCOMPARE(server.requestCount(QStringLiteral("customer")), 1);

    // Both faults fired once, and they are listed sorted by request name.
    QCOMPARE(server.faultStats(), QStringLiteral("customer close-after fired=1 left=0\n"
                                                 "order.new reset-before fired=1 left=0\n"));
    const QString log = server.log();
    // The log line for the faulted request shows the masked password and the kind that played.
    QVERIFY2(log.contains(QStringLiteral(
                 "GET /velmora/food/order.new?client=T01&pswd=*** -> FAULT reset-before")),
             qPrintable(log));
    QVERIFY(!log.contains(server.terminalPassword()));
    QVERIFY(server.setFault(QStringLiteral("info"), QStringLiteral("close-before"), 3));
    QVERIFY(server.resetFaults());
    QVERIFY(server.faultStats().endsWith(QStringLiteral("info close-before fired=0 left=0\n")));
    QCOMPARE(server.stop(), 0);
    // After stop there is no process left to take a control call.
    QVERIFY2(!server.setFault(QStringLiteral("info"), QStringLiteral("close-before")),
             "no server, no fault");
}

// QTEST_MAIN provides main and the application object whose event loop the waits in these tests
// drive.
QTEST_MAIN(tst_CanteenServer)
#include "tst_canteen_server.moc"

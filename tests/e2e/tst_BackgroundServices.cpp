#include "KioskSteps.h"
#include "screens/AdvertForm.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTPictureSyncingModule.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextDocument>
#include <QtTest>

using namespace PlateWiseTest;

// The kiosk's background services through the main screen against the reference server: the
// picture and advert mirrors, the keep-alive ping with the server's status page, and the
// advert slideshow as screen saver.
class tst_BackgroundServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startupMirrorsBothFolders();
    void changedPictureIsFetchedAloneOnNextTick();
    void pingReachesServerAndStatusPageShowsIt();
    void slideshowStepsAndTapClosesIt();
    void cardDuringSlideshowLogsIn();

private:
    QString Local(const QString &AFolder) const
    {
        return FKiosk.Folder() + QLatin1Char('/') + AFolder;
    }
    QString Server(const QString &AFolder) { return FKiosk.Server().filesDir() + '/' + AFolder; }
    // Both mirrors idle and equal to the server's folders by name.
    bool MirrorsSettled();
    // A slideshow is up and shows a picture.
    static bool SlideshowShown()
    {
        return frmAdvert && frmAdvert->isVisible() && frmAdvert->ImageIndex() >= 0;
    }
    QByteArray Get(const QString &APath);
    // Starts the kiosk, waits for the mirrors and arms a one-second screen saver.
    void StartIdleKiosk();
    // Runs AStep every 20 ms while a slideshow shows a picture.
    void OnSlideshow(const std::function<void()> &AStep);
    // The tile on the screen of a dish whose picture is one of ANames.
    static TFoodImageControl *ShownTile(const QStringList &ANames)
    {
        for (int i = 0; i < FoodMenu->Count(); ++i) {
            auto *tile = dynamic_cast<TFoodImageControl *>(FoodMenu->Items(i)->ImageControl());
            if (tile && tile->Border && tile->Border->isVisible() &&
                ANames.contains(QFileInfo(tile->ImageFileName()).fileName()))
                return tile;
        }
        return nullptr;
    }

    TKioskHarness FKiosk;
    QString FWhy; // what MirrorsSettled found missing last
    QTimer FProbe;
    QString FChangedPicture;
};

namespace {

QByteArray FileBytes(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(ABytes) == ABytes.size();
}

// QFile sets a time only on an open file.
bool SetModified(const QString &APath, const QDateTime &ATime)
{
    QFile file(APath);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(ATime, QFileDevice::FileModificationTime);
}

QStringList Names(const QString &ADir)
{
    return QDir(ADir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString SnapshotDir()
{
    return qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
}

} // namespace

void tst_BackgroundServices::initTestCase()
{
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
}

void tst_BackgroundServices::init()
{
    // Fresh server folders and database for every case.
    QVERIFY2(FKiosk.Server().start(), qPrintable(FKiosk.Server().errorString()));
    FKiosk.DialogTexts.clear();
}

void tst_BackgroundServices::cleanup()
{
    FProbe.stop();
    FKiosk.Stop();
    // A local copy stamped ahead of the server would never be fetched again by later cases.
    if (!FChangedPicture.isEmpty())
        QFile::remove(FChangedPicture);
    FChangedPicture.clear();
}

bool tst_BackgroundServices::MirrorsSettled()
{
    // Both listings have arrived, the picture queue is empty and every server file has a
    // local copy of its size, at least as new as the server's.
    FWhy = QStringLiteral("listings or picture queue");
    if (!PictureFiles || !AdvertFiles || PictureFiles->Count() == 0 || AdvertFiles->Count() == 0 ||
        RESTPictureSyncing->ListInFlight() || RESTAdvertSyncing->ListInFlight() ||
        PictureSyncing->DownloadCount() > 0)
        return false;
    const auto same = [this](const QString &AServer, const QString &ALocal) {
        FWhy = Names(ALocal).join(',');
        if (Names(AServer) != Names(ALocal))
            return false;
        for (const QString &name : Names(AServer)) {
            const QFileInfo server(AServer + '/' + name);
            const QFileInfo local(ALocal + '/' + name);
            FWhy = QStringLiteral("%1 server %2 %3, local %4 %5")
                       .arg(name)
                       .arg(server.size())
                       .arg(server.lastModified().toUTC().toString(Qt::ISODateWithMs))
                       .arg(local.size())
                       .arg(local.lastModified().toUTC().toString(Qt::ISODateWithMs));
            if (server.size() != local.size() ||
                // the listing gives whole seconds
                local.lastModified().toSecsSinceEpoch() + 1 <
                    server.lastModified().toSecsSinceEpoch())
                return false;
        }
        return true;
    };
    return same(Server("items/pictures"), Local("pictures")) &&
           same(Server("advert"), Local("advert"));
}

QByteArray tst_BackgroundServices::Get(const QString &APath)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(FKiosk.Server().baseUrl() + APath)));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : "";
    reply->deleteLater();
    return body;
}

void tst_BackgroundServices::startupMirrorsBothFolders()
{
    // What an earlier start left behind: a stale picture, an advert the server no longer has,
    // a damaged picture with an old time, and subfolders the mirror must leave alone.
    const QStringList serverPictures = Names(Server("items/pictures"));
    const QStringList serverAdverts = Names(Server("advert"));
    QVERIFY(serverPictures.size() >= 2);
    QVERIFY(!serverAdverts.isEmpty());
    QDir(Local("pictures")).removeRecursively();
    QVERIFY(QDir().mkpath(Local("pictures/keep")));
    QVERIFY(QDir().mkpath(Local("advert/keep")));
    QVERIFY(WriteFile(Local("pictures/keep/own.jpg"), "own"));
    QVERIFY(WriteFile(Local("advert/keep/own.png"), "own"));
    QVERIFY(WriteFile(Local("pictures/stale.jpg"), "stale"));
    QVERIFY(WriteFile(Local("advert/gone.png"), "gone"));
    const QString damaged = Local("pictures/") + serverPictures.first();
    QVERIFY(WriteFile(damaged, "damaged"));
    QVERIFY(SetModified(damaged, QDateTime::currentDateTimeUtc().addDays(-30)));

    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    QVERIFY2(WaitUntil([this] { return MirrorsSettled(); }, 30000), qPrintable(FWhy));

    // Byte for byte, with the server's modification times.
    for (const QString &folder : {QStringLiteral("items/pictures"), QStringLiteral("advert")}) {
        const QString local = Local(folder == QLatin1String("advert") ? "advert" : "pictures");
        for (const QString &name : Names(Server(folder))) {
            const QFileInfo server(Server(folder) + '/' + name);
            const QFileInfo mine(local + '/' + name);
            QVERIFY2(FileBytes(mine.filePath()) == FileBytes(server.filePath()), qPrintable(name));
            QVERIFY2(qAbs(mine.lastModified().toUTC().secsTo(server.lastModified().toUTC())) <= 1,
                     qPrintable(name));
        }
    }
    // The tiles were drawn before their pictures came; they show them now.
    QVERIFY(WaitUntil([&] {
        TFoodImageControl *tile = ShownTile(serverPictures);
        return tile && tile->HasPicture();
    }));
    QVERIFY(!QFile::exists(Local("pictures/stale.jpg")));
    QVERIFY(!QFile::exists(Local("advert/gone.png")));
    QCOMPARE(FileBytes(Local("pictures/keep/own.jpg")), QByteArray("own"));
    QCOMPARE(FileBytes(Local("advert/keep/own.png")), QByteArray("own"));
    // No half-written file is left over.
    QDirIterator it(FKiosk.Folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(!it.next().contains(QLatin1String(".part-")), qPrintable(it.filePath()));
}

void tst_BackgroundServices::changedPictureIsFetchedAloneOnNextTick()
{
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    QVERIFY2(WaitUntil([this] { return MirrorsSettled(); }, 30000), qPrintable(FWhy));
    const QStringList names = Names(Server("items/pictures"));
    // The harness's copies are newer than the server's files: the mirror keeps them.
    QHash<QString, QDateTime> before;
    for (const QString &name : names)
        before.insert(name, QFileInfo(Local("pictures/") + name).lastModified());

    // A dish whose picture the canteen replaces; its tile is on the screen.
    TFoodImageControl *tile = nullptr;
    QVERIFY2(WaitUntil([&] {
                 tile = ShownTile(names);
                 return tile && tile->HasPicture();
             }),
             "no dish with a mirrored picture on the screen");
    const QString name = QFileInfo(tile->ImageFileName()).fileName();
    QImage red(320, 240, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString serverFile = Server("items/pictures/") + name;
    FChangedPicture = Local("pictures/") + name;
    QVERIFY(red.save(serverFile, QFileInfo(name).suffix().toLatin1().constData()));
    QVERIFY(SetModified(serverFile, QDateTime::currentDateTimeUtc().addSecs(60)));

    FKiosk.Main()->PictureSyncingTimer->setInterval(50);
    FKiosk.Main()->PictureSyncingTimer->start();
    QVERIFY(WaitUntil([&] { return FileBytes(Local("pictures/") + name) == FileBytes(serverFile); },
                      20000));
    FKiosk.Main()->PictureSyncingTimer->stop();
    QVERIFY(WaitUntil([] { return PictureSyncing->DownloadCount() == 0; }));
    for (const QString &other : names) {
        if (other != name)
            QCOMPARE(QFileInfo(Local("pictures/") + other).lastModified(), before.value(other));
    }

    // The next customer's menu draws the tile again: it shows the new picture.
    FKiosk.Main()->StartFoodBrowsing();
    QVERIFY(WaitUntil(
        [&] {
            TFoodImageControl *again = ShownTile({name});
            if (!again || !again->HasPicture())
                return false;
            const QImage shown = again->Image->Picture();
            const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            return middle.red() > 200 && middle.green() < 60 && middle.blue() < 60;
        },
        10000));
}

void tst_BackgroundServices::pingReachesServerAndStatusPageShowsIt()
{
    TKioskHarness::Options options;
    options.PingSeconds = 1;
    QVERIFY2(FKiosk.Start(options), qPrintable(FKiosk.Error()));
    QCOMPARE(FKiosk.Main()->RestPingTimer->interval(), 1000);
    QVERIFY(FKiosk.Main()->RestPingTimer->isActive());
    const QString code = FKiosk.Server().terminalCode();
    const auto pings = [this] {
        return FKiosk.Server().log().count(QLatin1String("/velmora/ping"));
    };
    QVERIFY(WaitUntil([&] { return pings() >= 3; }, 15000));
    const QString version = FKiosk.Cfg()->AppVerStr();
    QCOMPARE(
        FKiosk.Sql(QStringLiteral("SELECT last_version FROM terminal WHERE code = '%1'").arg(code)),
        version);
    QVERIFY(
        !FKiosk.Sql(QStringLiteral("SELECT last_seen FROM terminal WHERE code = '%1'").arg(code))
             .isEmpty());

    const QString page = QString::fromUtf8(Get(QStringLiteral("/status")));
    const QString row = QStringLiteral("<tr><td>%1</td><td>%2</td><td>").arg(code, version);
    QVERIFY2(page.contains(row), qPrintable(page));
    QVERIFY(!page.contains(QLatin1String("password"), Qt::CaseInsensitive));

    if (!SnapshotDir().isEmpty()) {
        QTextDocument document;
        document.setHtml(page);
        document.setTextWidth(560);
        QImage picture(document.size().toSize() + QSize(0, 8), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        document.drawContents(&painter);
        painter.end();
        picture.save(SnapshotDir() + QStringLiteral("/status-page.png"));
    }
}

void tst_BackgroundServices::StartIdleKiosk()
{
    TKioskHarness::Options options;
    options.AdvertSeconds = 2; // longer than the fade-in
    QVERIFY2(FKiosk.Start(options), qPrintable(FKiosk.Error()));
    QCOMPARE(FKiosk.Main()->ScreenSaverTimer->interval(), options.ScreenSaverSeconds * 1000);
    QVERIFY(FKiosk.Main()->ScreenSaverTimer->isActive());
    QVERIFY2(WaitUntil([this] { return MirrorsSettled(); }, 30000), qPrintable(FWhy));
    QVERIFY(Names(Local("advert")).size() >= 2);
    // The adverts are in: the screen saver comes after a second of nobody at the kiosk.
    FKiosk.Main()->ScreenSaverTimer->setInterval(1000);
    FKiosk.Main()->StartScreenSaverTimer();
}

void tst_BackgroundServices::OnSlideshow(const std::function<void()> &AStep)
{
    // The slideshow runs modally: the test acts from a timer inside its event loop.
    FProbe.disconnect();
    connect(&FProbe, &QTimer::timeout, this, [AStep] {
        if (SlideshowShown())
            AStep();
    });
    FProbe.start(20);
}

void tst_BackgroundServices::slideshowStepsAndTapClosesIt()
{
    StartIdleKiosk();
    if (QTest::currentTestFailed())
        return;
    // The tap lands where a dish tile lies below; it closes the show and reaches nothing else.
    TFoodMenuItem *dish = FirstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    auto *tile = dish ? dynamic_cast<TFoodImageControl *>(dish->ImageControl()) : nullptr;
    QVERIFY(tile && tile->Border);
    const QPoint place = tile->Border->mapTo(FKiosk.Main(), QPoint(20, 20));

    int listed = -1;
    bool tapped = false;
    OnSlideshow([&] {
        listed = frmAdvert->ImagesList().size();
        // It steps on to the second picture first, which then fades in completely.
        if (tapped || frmAdvert->ImageIndex() < 1 ||
            frmAdvert->FadeAnimation->state() == QAbstractAnimation::Running)
            return;
        if (!SnapshotDir().isEmpty())
            frmAdvert->grab().save(SnapshotDir() + QStringLiteral("/slideshow.png"));
        tapped = TapAt(frmAdvert, frmAdvert->mapFrom(FKiosk.Main(), place));
    });
    QVERIFY(WaitUntil([&] { return tapped && !frmAdvert; }, 15000));
    FProbe.stop();
    QCOMPARE(listed, Names(Local("advert")).size());
    QTest::qWait(300);
    QVERIFY(!CardReadDialogVisible());
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    // Nobody is there: the screen saver is armed again.
    QVERIFY(FKiosk.Main()->ScreenSaverTimer->isActive());
}

void tst_BackgroundServices::cardDuringSlideshowLogsIn()
{
    StartIdleKiosk();
    if (QTest::currentTestFailed())
        return;
    const CanteenServerFixture::Card card = CanteenServerFixture::cardOfType(QStringLiteral("D"));
    bool presented = false;
    bool stayedOpen = false;
    QElapsedTimer since;
    OnSlideshow([&] {
        if (!presented) {
            presented = FKiosk.PresentCard(card.card);
            since.start();
        } else if (since.elapsed() > 5000) {
            // The card did not end the show: end it so the test can report that.
            stayedOpen = true;
            frmAdvert->CloseAdvert();
        }
    });
    QVERIFY(WaitUntil([&] { return presented && !frmAdvert; }));
    QVERIFY2(!stayedOpen, "the slideshow stayed open after the card");
    QVERIFY(WaitUntil([&] {
        return presented && !frmAdvert && Customer->Pid() == card.pid &&
               FKiosk.Main()->lblCustomerName->text() == card.name;
    }));
    FProbe.stop();
    // While the customer is there, the slideshow does not come back.
    QTest::qWait(2500);
    QVERIFY(!frmAdvert);
    QVERIFY(FKiosk.Main()->IsAutoCancelRunning());
}

QTEST_MAIN(tst_BackgroundServices)
#include "tst_BackgroundServices.moc"

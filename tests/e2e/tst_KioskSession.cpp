#include "../cardreader/PtyPair.h"
#include "CanteenServerFixture.h"
#include "cardreader/COMPort.h"
#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "screens/OrderForm.h"
#include "server/RESTSynchroModule.h"
#include "ui/DataModule.h"
#include "ui/MainForm.h"
#include "ui/MsgDlgForm.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// The whole kiosk session in this process: the main screen with its order tab, the card
// reader on a pseudo-terminal and the reference canteen server on loopback.
class tst_KioskSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void timerIntervals_data();
    void timerIntervals();
    void browsingWithoutCard();
    void cardFirstRule();
    void unknownCard();
    void fullOrderIsStored();
    void limitEqualPassesOneCentMoreIsRefused();
    void anotherPersonsCardAtConfirmation();
    void refusedOrderIsRetried();
    void inactivityLogsOut();
    void serverLostAndRecovered();
    void styleAndLogoBesideTheExecutable();

private:
    struct Kiosk;
    void startKiosk(int AAutoCloseSeconds = 60);
    void stopKiosk();
    void presentCard(const QString &ACard);
    void loginWith(const CanteenServerFixture::Card &ACard);
    TFoodMenuItem *firstPickable(QChar ACategory) const;
    void pickFirstAndGoToRecap();
    int countOrders(const QString &APid, const QString &AWhere = QString());
    QString sql(const QString &AQuery);
    void snapshot(const QString &AName);

    CanteenServerFixture FServer;
    QTemporaryDir FDir;
    PtyPair FPty;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TData> FData;
    std::unique_ptr<TfrmMain> FMain;
    std::unique_ptr<TRESTSynchro> FSynchro;
    std::unique_ptr<TfrmCardRead> FCardRead;
    QTimer FAnswerer;
    QStringList FDialogTexts;
};

void tst_KioskSession::initTestCase()
{
    QVERIFY2(FServer.start(), qPrintable(FServer.errorString()));
    QVERIFY(FDir.isValid());
    QVERIFY2(FPty.Open(), "a pseudo-terminal stands in for the card reader");
    // The dish pictures the picture sync would mirror from the server.
    QDir pictures(FServer.filesDir() + QStringLiteral("/items/pictures"));
    QVERIFY(QDir().mkpath(FDir.filePath(QStringLiteral("pictures"))));
    const QStringList files = pictures.entryList(QDir::Files);
    for (const QString &file : files)
        QFile::copy(pictures.filePath(file), FDir.filePath(QStringLiteral("pictures/") + file));
    TfrmOrder::SetWaitTimes(20, 50);

    // Message dialogs are answered with their default (or OK) and their texts recorded.
    FAnswerer.setInterval(30);
    connect(&FAnswerer, &QTimer::timeout, this, [this] {
        if (auto *dlg = qobject_cast<TfrmMsgDlg *>(QApplication::activeModalWidget())) {
            QStringList parts{dlg->lblMsgText->text()};
            if (dlg->lblMsgInfo && dlg->lblMsgInfo->isVisible())
                parts << dlg->lblMsgInfo->text();
            FDialogTexts << parts.join(QLatin1Char('|'));
            dlg->SetModalResult(mrOk);
        }
    });
    FAnswerer.start();
}

void tst_KioskSession::cleanupTestCase()
{
    FAnswerer.stop();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    FPty.Close();
}

void tst_KioskSession::startKiosk(int AAutoCloseSeconds)
{
    const QString exe = FDir.filePath(QStringLiteral("PlateWise"));
    QFile ini(FDir.filePath(QStringLiteral("PlateWise.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[config]\r\nServerIP=127.0.0.1\r\nServerPort=%1\r\n"
                             "CardReaderPort=%2\r\nTerminalCode=%3\r\nAutoCloseTimeout=%4\r\n"
                             "ScreenSaverTime=600\r\nDebugLog=1\r\n")
                  .arg(FServer.port())
                  .arg(FPty.SlavePath, FServer.terminalCode())
                  .arg(AAutoCloseSeconds)
                  .toUtf8());
    ini.close();
    FConfig = std::make_unique<TConfig>(exe);
    QVERIFY(FConfig->LoadFromFile());
    FConfig->SetTerminalPsw(FServer.terminalPassword());
    Config = FConfig.get();

    FData = std::make_unique<TData>();
    FMain = std::make_unique<TfrmMain>();
    FSynchro = std::make_unique<TRESTSynchro>();
    RESTSynchro = FSynchro.get();
    FCardRead = std::make_unique<TfrmCardRead>(FMain.get());
    frmCardRead = FCardRead.get();
    FMain->setGeometry(0, 0, 1024, 768);
    FMain->show();
    QTRY_VERIFY_WITH_TIMEOUT(FoodMenu && FoodMenu->Count() > 0, 15000);
    QTRY_VERIFY(FMain->lblNotice->text().isEmpty());
    FDialogTexts.clear();
}

void tst_KioskSession::stopKiosk()
{
    FCardRead.reset();
    FMain.reset();
    FSynchro.reset();
    RESTSynchro = nullptr;
    FData.reset();
    Config = nullptr;
    FConfig.reset();
}

void tst_KioskSession::init()
{
    // Each test starts with a guest who has no open order, so the server never refuses a
    // test's order as a second one for the same meal period.
    sql(QStringLiteral("UPDATE orders SET storno=1 WHERE pid='%1'")
            .arg(CanteenServerFixture::cardOfType(QStringLiteral("H")).pid));
    startKiosk();
}

void tst_KioskSession::cleanup()
{
    stopKiosk();
    if (!FServer.isRunning())
        QVERIFY2(FServer.restart(), qPrintable(FServer.errorString()));
}

void tst_KioskSession::presentCard(const QString &ACard)
{
    QVERIFY(FPty.Write(ACard.toLatin1() + "\r\n"));
}

void tst_KioskSession::loginWith(const CanteenServerFixture::Card &ACard)
{
    presentCard(ACard.card);
    QTRY_COMPARE_WITH_TIMEOUT(Customer->Pid(), ACard.pid, 10000);
    QCOMPARE(FMain->lblCustomerPid->text(), ACard.pid);
    QCOMPARE(FMain->lblCustomerName->text(), ACard.name);
    QTRY_VERIFY(!FMain->frmOrder()->InfoPanel->isVisible());
}

TFoodMenuItem *tst_KioskSession::firstPickable(QChar ACategory) const
{
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        TFoodMenuItem *item = FoodMenu->Items(i);
        if (item->FoodCategory() == ACategory && item->Remains() != 0 &&
            item->Price() >= Currency())
            return item;
    }
    return nullptr;
}

// Picks the first dish of the first category, then skips to the recapitulation.
void tst_KioskSession::pickFirstAndGoToRecap()
{
    TFoodCategories *categories = FoodMenu->FoodCategories();
    QTRY_COMPARE(categories->ActiveIndex(), 0);
    TFoodMenuItem *item = firstPickable(categories->ActiveCategoryCode());
    QVERIFY2(item, "the demo menu has a dish with portions in its first category");
    item->FoodClick();
    QVERIFY(FoodMenu->OrderedCount(QChar()) == 1);
    for (int guard = 0; guard < 10 && categories->ActiveIndex() != -2; ++guard) {
        QTest::qWait(30);
        if (categories->ActiveIndex() >= 0)
            FMain->frmOrder()->btnNextCategoryClick();
    }
    QCOMPARE(categories->ActiveIndex(), -2);
    QVERIFY(FMain->frmOrder()->OrderSaving());
    QTRY_VERIFY(CardReadDialogVisible());
    QCOMPARE(FCardRead->lblInfo->text(),
             QStringLiteral("Na potvrdenie objednávky priložte kartu."));
}

QString tst_KioskSession::sql(const QString &AQuery)
{
    QSqlDatabase db =
        QSqlDatabase::contains(QStringLiteral("check"))
            ? QSqlDatabase::database(QStringLiteral("check"))
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(FServer.dbPath());
    if (!db.isOpen())
        db.open();
    QSqlQuery query(db);
    if (!query.exec(AQuery))
        return QStringLiteral("!error");
    return query.next() ? query.value(0).toString() : QString();
}

int tst_KioskSession::countOrders(const QString &APid, const QString &AWhere)
{
    return sql(QStringLiteral("SELECT count(*) FROM orders WHERE pid='%1' AND storno=0 %2")
                   .arg(APid, AWhere))
        .toInt();
}

// With PLATEWISE_SNAPSHOT_DIR set, saves what the customer sees (the main window with the card
// prompt over it) for the documentation.
void tst_KioskSession::snapshot(const QString &AName)
{
    const QString dir = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(400); // delayed picture loads
    QPixmap shot = FMain->grab();
    if (FCardRead->isVisible()) {
        QPainter painter(&shot);
        painter.drawPixmap(FCardRead->geometry().topLeft() - FMain->geometry().topLeft(),
                           FCardRead->grab());
    }
    shot.save(dir + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

void tst_KioskSession::timerIntervals_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("ms");
    QTest::newRow("zero never fires") << qint64(0) << 0;
    QTest::newRow("negative never fires") << qint64(-5) << 0;
    QTest::newRow("twenty seconds") << qint64(20) << 20000;
    QTest::newRow("upper bound excluded") << qint64(2147483647) << 0;
}

void tst_KioskSession::timerIntervals()
{
    QFETCH(qint64, seconds);
    QFETCH(int, ms);
    QCOMPARE(TfrmMain::TimerIntervalMs(seconds), ms);
}

void tst_KioskSession::browsingWithoutCard()
{
    TfrmOrder *order = FMain->frmOrder();
    QCOMPARE(FMain->TabControl->currentWidget(), FMain->tabOrder);
    QVERIFY(order->InfoPanel->isVisible());
    QCOMPARE(order->InfoLabel->text(),
             QStringLiteral("Najprv priložte kartu až potom vyberte jedlo!"));
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(FMain->lblTerminalCode->text(), FServer.terminalCode());
    QVERIFY(!FMain->btnOrder->isEnabled());
    QVERIFY2(!order->GridWidgets().isEmpty(), "the first category's tiles are shown");
    QVERIFY(!FMain->ProgressBar->isVisible());
    QVERIFY2(FMain->ScreenSaverTimer->isActive(), "idle browsing arms the screen saver");
    snapshot(QStringLiteral("order-browse"));
}

void tst_KioskSession::cardFirstRule()
{
    TFoodMenuItem *item = firstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    QVERIFY(item);
    item->FoodClick();
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QVERIFY(CardReadDialogVisible());
    QCOMPARE(FCardRead->lblInfo->text(), QStringLiteral("Priložte kartu a potom vyberte jedlo."));
}

void tst_KioskSession::unknownCard()
{
    presentCard(CanteenServerFixture::unknownCard());
    QTRY_COMPARE_WITH_TIMEOUT(FDialogTexts.size(), 1, 10000);
    QCOMPARE(FDialogTexts.first(),
             QStringLiteral("Neznáma karta (%1).").arg(CanteenServerFixture::unknownCard()));
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(FMain->lblCustomerPid->text().isEmpty());
}

void tst_KioskSession::fullOrderIsStored()
{
    // A guest without home canteen and without limits orders on the shown meal period.
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    const int before = countOrders(guest.pid);
    loginWith(guest);
    QVERIFY(FMain->ProgressBar->isVisible());
    QVERIFY(!FMain->lblTerminalCode->isVisible());
    const QString mealCode = Meals->Items(Meals->ActiveIndex())->Code();
    pickFirstAndGoToRecap();
    snapshot(QStringLiteral("order-recap"));
    QString dish;
    Currency total = FoodMenu->OrderTotalPrice();
    for (int i = 0; i < FoodMenu->Count(); ++i)
        if (FoodMenu->Items(i)->Ordered())
            dish = QString::number(FoodMenu->Items(i)->FoodNumber());

    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(countOrders(guest.pid), before + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(Customer->Pid().isEmpty(), 10000);
    QTRY_VERIFY(FMain->lblCustomerPid->text().isEmpty());
    QVERIFY(!FMain->frmOrder()->OrderSaving());

    const QString last =
        sql(QStringLiteral("SELECT max(id) FROM orders WHERE pid='%1'").arg(guest.pid));
    QCOMPARE(sql(QStringLiteral("SELECT price FROM orders WHERE id=%1").arg(last)).toLongLong(),
             total.Raw() / 100);
    QCOMPARE(sql(QStringLiteral("SELECT m.code FROM orders o JOIN meal m ON m.id=o.meal_id "
                                "WHERE o.id=%1")
                     .arg(last)),
             mealCode);
    QCOMPARE(sql(QStringLiteral("SELECT group_concat(number) FROM order_row WHERE order_id=%1")
                     .arg(last)),
             dish);
    QVERIFY(FDialogTexts.isEmpty());
}

void tst_KioskSession::limitEqualPassesOneCentMoreIsRefused()
{
    // Account type "K" at a canteen with mandatory orders: the day limit is enforced.
    const auto customer = CanteenServerFixture::cardOfPid(QStringLiteral("1002"));
    loginWith(customer);
    snapshot(QStringLiteral("order-login"));
    if (Canteens->ActiveMandatory() == false) {
        // Her home canteen does not enforce limits; use the one that does.
        Canteens->SetActiveCode(QStringLiteral("J01"));
        FMain->frmOrder()->LoadMeals(QStringLiteral("J01"), true);
        FMain->frmOrder()->LoadMenu(Meals->ActiveIndex());
    }
    QVERIFY(Canteens->ActiveMandatory());
    // Only the remaining day amount changes; the category entitlements stay as served.
    const auto setDayLimit = [](Currency ALimit) {
        QStringList categories;
        for (QChar c : QStringLiteral("ABCDEF"))
            categories << QString::number(FoodMenu->CategoryLimit(c));
        FoodMenu->SetLimits(FormatPriceREST(ALimit), QStringLiteral("1000.00"), categories[0],
                            categories[1], categories[2], categories[3], categories[4],
                            categories[5], QString());
    };
    TFoodMenuItem *item = firstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    QVERIFY(item);
    const Currency price = item->Price();

    // The remaining day amount equal to the total passes.
    setDayLimit(price);
    QCOMPARE(item->Price(), price);
    item->FoodClick();
    QVERIFY(item->Ordered());
    QVERIFY(FDialogTexts.isEmpty());

    // One cent less remaining is refused with the day limit dialog.
    QTRY_COMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 1);
    FMain->frmOrder()->btnPrevCategoryClick();
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 0);
    item = firstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    item->FoodClick(); // unpick
    QVERIFY(!item->Ordered());
    setDayLimit(price - Currency::FromRaw(100));
    item->FoodClick();
    QTRY_COMPARE(FDialogTexts.size(), 1);
    QVERIFY2(FDialogTexts.first().contains(QStringLiteral("Prekročený denný limit!")),
             qPrintable(FDialogTexts.first()));
    QVERIFY(!item->Ordered());
}

void tst_KioskSession::anotherPersonsCardAtConfirmation()
{
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    const auto other = CanteenServerFixture::cardOfPid(QStringLiteral("1001"));
    const int guestBefore = countOrders(guest.pid);
    const int otherBefore = countOrders(other.pid);
    loginWith(guest);
    pickFirstAndGoToRecap();
    presentCard(other.card);
    QTRY_COMPARE_WITH_TIMEOUT(FDialogTexts.size(), 1, 10000);
    QCOMPARE(FDialogTexts.first(),
             QStringLiteral("Objednávka bola vytvorená pre iného zákazníka."));
    QTRY_VERIFY(Customer->Pid().isEmpty());
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QCOMPARE(countOrders(guest.pid), guestBefore);
    QCOMPARE(countOrders(other.pid), otherBefore);
}

void tst_KioskSession::refusedOrderIsRetried()
{
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    loginWith(guest);
    pickFirstAndGoToRecap();
    // Someone else took the last portions meanwhile: the server refuses the order.
    QString dishNumber;
    for (int i = 0; i < FoodMenu->Count(); ++i)
        if (FoodMenu->Items(i)->Ordered())
            dishNumber = QString::number(FoodMenu->Items(i)->FoodNumber());
    const QString meal =
        sql(QStringLiteral("SELECT id FROM meal WHERE code='%1' AND date='%2' "
                           "AND canteen='%3'")
                .arg(Meals->Items(Meals->ActiveIndex())->Code(),
                     Meals->Items(Meals->ActiveIndex())->DateAsRequest(), Canteens->ActiveCode()));
    const QString portions =
        sql(QStringLiteral("SELECT portions FROM menu_item WHERE meal_id=%1 AND number=%2")
                .arg(meal, dishNumber));
    QVERIFY2(!meal.isEmpty() && !portions.isEmpty(), "the shown meal period is in the database");
    sql(QStringLiteral("UPDATE menu_item SET portions=0 WHERE meal_id=%1 AND number=%2")
            .arg(meal, dishNumber));
    const int before = countOrders(guest.pid);

    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(FMain->frmOrder()->lblCategoryName->text(),
                              QStringLiteral("Objednávku nie je možné dokončiť!"), 10000);
    QVERIFY(FMain->frmOrder()->OrderSaving());
    QCOMPARE(countOrders(guest.pid), before);
    QVERIFY2(!FDialogTexts.isEmpty(), "the server's refusal text is shown");

    // Portions are back; "Opakovať načítanie karty" and the same card send the order again.
    sql(QStringLiteral("UPDATE menu_item SET portions=%3 WHERE meal_id=%1 AND number=%2")
            .arg(meal, dishNumber, portions));
    QCOMPARE(FMain->frmOrder()->btnNextCategory->text(),
             QStringLiteral("Opakovať načítanie karty"));
    FMain->frmOrder()->btnNextCategoryClick();
    QTRY_VERIFY(CardReadDialogVisible());
    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(countOrders(guest.pid), before + 1, 10000);
    QTRY_VERIFY(Customer->Pid().isEmpty());
    QTest::qWait(300);
    QCOMPARE(countOrders(guest.pid), before + 1);
}

void tst_KioskSession::inactivityLogsOut()
{
    stopKiosk();
    startKiosk(2);
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    loginWith(guest);
    QVERIFY(FMain->IsAutoCancelRunning());
    QCOMPARE(FMain->ProgressBar->value(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(Customer->Pid().isEmpty(), 6000);
    QVERIFY(FMain->lblCustomerPid->text().isEmpty());
    QVERIFY(!FMain->ProgressBar->isVisible());
    QVERIFY(FMain->frmOrder()->InfoPanel->isVisible());
}

void tst_KioskSession::serverLostAndRecovered()
{
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    const int before = countOrders(guest.pid);
    loginWith(guest);
    pickFirstAndGoToRecap();
    FServer.stop();

    // The confirming card cannot reach the server: the kiosk covers itself and waits.
    presentCard(guest.card);
    QTRY_VERIFY_WITH_TIMEOUT(FMain->Overlay->isVisible(), 15000);
    QVERIFY(FMain->lblNotice->text() == QStringLiteral("CHYBA PRIPOJENIA...") ||
            FMain->lblNotice->text() == QStringLiteral("ČAKÁ SA NA OBNOVENIE PRIPOJENIA..."));
    QVERIFY(FSynchro->ConnectError());
    // Cards are ignored meanwhile.
    presentCard(guest.card);
    QTest::qWait(300);
    QVERIFY(Customer->Pid().isEmpty());

    QVERIFY2(FServer.restart(), qPrintable(FServer.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!FMain->Overlay->isVisible(), 15000);
    QVERIFY(!FSynchro->ConnectError());
    QTRY_VERIFY(FMain->lblNotice->text().isEmpty());
    QTRY_VERIFY(FoodMenu->Count() > 0);
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(countOrders(guest.pid), before);

    // The same customer orders again after the recovery; the order is stored once.
    loginWith(guest);
    pickFirstAndGoToRecap();
    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(countOrders(guest.pid), before + 1, 10000);
    QTRY_VERIFY(Customer->Pid().isEmpty());
    QTest::qWait(300);
    QCOMPARE(countOrders(guest.pid), before + 1);
}

void tst_KioskSession::styleAndLogoBesideTheExecutable()
{
    QVERIFY2(qApp->styleSheet().contains(QStringLiteral("#TopBar")),
             "without a style file the built-in look applies");
    QVERIFY(FMain->Logo->pixmap().isNull());
    stopKiosk();
    QFile style(FDir.filePath(QStringLiteral("PlateWise.style")));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("#lblTerminalCode { color: #123456; }");
    style.close();
    QPixmap logo(120, 50);
    logo.fill(Qt::darkGreen);
    QVERIFY(logo.save(FDir.filePath(QStringLiteral("logo.png"))));
    startKiosk();
    QFile::remove(style.fileName());
    QFile::remove(FDir.filePath(QStringLiteral("logo.png")));
    QCOMPARE(qApp->styleSheet(), QStringLiteral("#lblTerminalCode { color: #123456; }"));
    QVERIFY(!FMain->Logo->pixmap().isNull());
}

QTEST_MAIN(tst_KioskSession)
#include "tst_KioskSession.moc"

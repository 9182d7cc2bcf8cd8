#include "KioskSteps.h"
#include "screens/AdminForm.h"
#include "texts/Texts.h"
#include "ui/TouchKeybdFmx.h"

#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QtTest>

using namespace PlateWiseTest;

// The operator's screen through the main screen against the reference server: opened from the
// logo, its result applied without a restart, and the way out of a wrong server address.
class tst_AdminScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void logoDoubleClickOpensItOnce();
    void savedCodeAndTimeoutApplyAtOnce();
    void wrongServerAddressIsCorrectedFromTheOutage();
    void endProgramClosesTheKiosk();

private:
    // Runs AOperator on the administration screen once it is up (it is modal: the steps run from
    // a timer inside its event loop), after opening it with a double tap on ATarget.
    void Operate(QWidget *ATarget, const std::function<void(TfrmAdmin *)> &AOperator,
                 std::optional<QPoint> AOffset = std::nullopt);
    // Logs in with the default password and opens the configuration page.
    static bool OpenConfig(TfrmAdmin *AAdmin);
    static void Retype(QLineEdit *AField, const QString &AText)
    {
        AField->setFocus();
        AField->selectAll();
        QTest::keyClick(AField, Qt::Key_Backspace);
        QTest::keyClicks(AField, AText);
    }
    // Saves the screen with its keyboard window for people when PLATEWISE_SNAPSHOT_DIR is set.
    static void Snapshot(TfrmAdmin *AAdmin, const QString &AName)
    {
        const QString dir = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
        if (dir.isEmpty())
            return;
        QPixmap picture = AAdmin->grab();
        if (TouchKeybdFmxForm && TouchKeybdFmxForm->isVisible()) {
            QPainter painter(&picture);
            painter.drawPixmap(AAdmin->mapFromGlobal(TouchKeybdFmxForm->mapToGlobal(QPoint())),
                               TouchKeybdFmxForm->grab());
        }
        picture.save(dir + QLatin1Char('/') + AName);
    }
    QString IniText() const
    {
        QFile file(FKiosk.Folder() + QStringLiteral("/PlateWise.ini"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TKioskHarness FKiosk;
    bool FOperated = false;
};

void tst_AdminScreen::initTestCase()
{
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
}

void tst_AdminScreen::init()
{
    QVERIFY2(FKiosk.Server().start(), qPrintable(FKiosk.Server().errorString()));
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    FKiosk.DialogTexts.clear();
    FOperated = false;
}

void tst_AdminScreen::cleanup()
{
    FKiosk.DialogAnswer = nullptr;
    FKiosk.Stop();
}

void tst_AdminScreen::Operate(QWidget *ATarget, const std::function<void(TfrmAdmin *)> &AOperator,
                              std::optional<QPoint> AOffset)
{
    auto *probe = new QTimer(this);
    connect(probe, &QTimer::timeout, this, [this, probe, AOperator] {
        // Message dialogs of the screen are answered by the harness; act on the screen itself.
        if (!frmAdmin || !frmAdmin->isVisible() || QApplication::activeModalWidget() != frmAdmin)
            return;
        probe->stop();
        probe->deleteLater();
        FOperated = true;
        AOperator(frmAdmin);
    });
    probe->start(20);
    QVERIFY(DoubleTapAt(ATarget, AOffset));
    QVERIFY(WaitUntil([this] { return FOperated && !frmAdmin; }, 20000));
    // Nothing queued behind it opens the screen a second time.
    QTest::qWait(300);
    QVERIFY(!frmAdmin);
}

bool tst_AdminScreen::OpenConfig(TfrmAdmin *AAdmin)
{
    QTest::keyClicks(AAdmin->edtPassword, QStringLiteral("plovers"));
    if (!TapAt(AAdmin->btnLogin) || !AAdmin->LoggedIn())
        return false;
    return TapAt(AAdmin->btnConfig) && AAdmin->RightArea->currentWidget() == AAdmin->ConfigLayout;
}

void tst_AdminScreen::logoDoubleClickOpensItOnce()
{
    TfrmMain *main = FKiosk.Main();
    QVERIFY(main->ScreenSaverTimer->isActive());
    const auto card = CanteenServerFixture::cardOfType(QStringLiteral("D"));
    bool saverStopped = false;
    bool cardIgnored = false;
    Operate(main->Logo, [&](TfrmAdmin *AAdmin) {
        saverStopped = !main->ScreenSaverTimer->isActive();
        // The reader is closed while the operator works: a card does nothing.
        FKiosk.PresentCard(card.card);
        QTest::qWait(500);
        cardIgnored = Customer->Pid().isEmpty();
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QVERIFY(saverStopped);
    QVERIFY(cardIgnored);
    // Closed without a change: the session starts anew with the reader open again.
    QVERIFY(LoginWith(FKiosk, card));
}

void tst_AdminScreen::savedCodeAndTimeoutApplyAtOnce()
{
    // A second terminal the server knows, with the same password.
    QCOMPARE(FKiosk.Sql(QStringLiteral("INSERT INTO terminal(code, password, name) SELECT 'T02',"
                                       " password, 'second' FROM terminal WHERE code = '%1'")
                            .arg(FKiosk.Server().terminalCode())),
             QString());
    Operate(FKiosk.Main()->Logo, [&](TfrmAdmin *AAdmin) {
        if (!TouchKeybdFmxForm || !TouchKeybdFmxForm->isVisible())
            QVERIFY(TapAt(AAdmin->btnKeyboard));
        QVERIFY(TouchKeybdFmxForm && TouchKeybdFmxForm->isVisible());
        Snapshot(AAdmin, QStringLiteral("admin-login.png"));
        QVERIFY(OpenConfig(AAdmin));
        HideTouchKeyboard(); // the whole page in the picture
        Snapshot(AAdmin, QStringLiteral("admin-config.png"));
        Retype(AAdmin->edtTerminalCode, QStringLiteral("t02"));
        QCOMPARE(AAdmin->edtTerminalCode->text(), QStringLiteral("T02"));
        Retype(AAdmin->edtAutoCancelTimeout, QStringLiteral("45"));
        QVERIFY(TapAt(AAdmin->btnSave));
        QVERIFY(WaitUntil([AAdmin] { return AAdmin->ConfigChanged(); }));
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QVERIFY(FKiosk.DialogTexts.contains(Texts::AdminConfigSaved));
    TfrmMain *main = FKiosk.Main();
    QCOMPARE(main->lblTerminalCode->text(), QStringLiteral("T02"));
    QCOMPARE(main->AutoCancelTimer->interval(), 45000);
    QVERIFY(IniText().contains(QStringLiteral("TerminalCode=T02")));
    QVERIFY(IniText().contains(QStringLiteral("AutoCloseTimeout=45")));

    // The next customer is served under the new code, with the new countdown.
    const int before = FKiosk.Server().log().count(QStringLiteral("client=T02"));
    QVERIFY(LoginWith(FKiosk, CanteenServerFixture::cardOfType(QStringLiteral("D"))));
    QVERIFY(FKiosk.Server().log().count(QStringLiteral("client=T02")) > before);
    QVERIFY(main->AutoCancelTimer->isActive());
    QCOMPARE(main->AutoCancelTimer->interval(), 45000);
}

void tst_AdminScreen::wrongServerAddressIsCorrectedFromTheOutage()
{
    TfrmMain *main = FKiosk.Main();
    const QString port = QString::number(FKiosk.Server().port());
    // The operator mistypes the port: the kiosk loses the server.
    Operate(main->Logo, [&](TfrmAdmin *AAdmin) {
        QVERIFY(OpenConfig(AAdmin));
        Retype(AAdmin->edtServerPort, QStringLiteral("1"));
        QVERIFY(TapAt(AAdmin->btnSave));
        QVERIFY(WaitUntil([AAdmin] { return AAdmin->ConfigChanged(); }));
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QVERIFY(WaitUntil([main] { return main->lblNotice->text() == Texts::MainConnectError; }));
    QVERIFY(main->Overlay->isVisible());

    // Through the overlay's logo area the operator puts the right port back; the double tap's
    // first tap already opens the screen, the rest of it opens no second one.
    const QPoint logo =
        main->Overlay->mapFrom(main, main->Logo->mapTo(main, main->Logo->rect().center()));
    Operate(
        main->Overlay,
        [&](TfrmAdmin *AAdmin) {
            QVERIFY(OpenConfig(AAdmin));
            Retype(AAdmin->edtServerPort, port);
            QVERIFY(TapAt(AAdmin->btnSave));
            QVERIFY(WaitUntil([AAdmin] { return AAdmin->ConfigChanged(); }));
            QVERIFY(TapAt(AAdmin->btnClose));
        },
        logo);
    QVERIFY(WaitUntil([main] { return main->lblNotice->text().isEmpty(); }, 20000));
    QVERIFY(!main->Overlay->isVisible());
    QVERIFY(LoginWith(FKiosk, CanteenServerFixture::cardOfType(QStringLiteral("D"))));
}

void tst_AdminScreen::endProgramClosesTheKiosk()
{
    TfrmMain *main = FKiosk.Main();
    Operate(main->Logo, [&](TfrmAdmin *AAdmin) {
        QTest::keyClicks(AAdmin->edtPassword, QStringLiteral("plovers"));
        QVERIFY(TapAt(AAdmin->btnLogin));
        QVERIFY(TapAt(AAdmin->btnCloseApp));
    });
    QVERIFY(WaitUntil([main] { return main->IsClosing() && !main->isVisible(); }));
    QVERIFY(!main->ReconnectTimer->isActive());
}

QTEST_MAIN(tst_AdminScreen)
#include "tst_AdminScreen.moc"

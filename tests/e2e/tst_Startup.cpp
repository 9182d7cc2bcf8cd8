/*
 * Runs the kiosk's start-up entry point inside the test process and checks two outcomes: the error
 * box and exit code when the configuration is absent, and the environment setting that keeps Qt's
 * virtual keyboard input method off.
 */
#include "core/ConfigClass.h"
#include "texts/Texts.h"
#include "app/AppEntry.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// The start-up sequence in this process: the test executable's folder holds no
// "PlateWise.ini", so the kiosk must refuse to start.
class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void missingConfigShowsErrorAndFails();
    void virtualKeyboardStaysOff();
};

void tst_Startup::missingConfigShowsErrorAndFails()
{
    // Precondition: with a configuration file beside the executable, start-up would go on and this
    // test would prove nothing.
    QVERIFY2(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/PlateWise.ini"),
             "the test needs a folder without a configuration file");
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    int buttons = 0;
    QTimer closer;
    closer.setInterval(20);
    // RunPlateWise blocks in the message box's modal loop, so this 20 ms poll records the box's
    // text, icon and button count, then accepts it so that start-up can return.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shownText = box->text();
            shownIcon = box->icon();
            buttons = box->buttons().size();
            box->accept();
        }
    });
    closer.start();
    const int code = RunPlateWise(*qApp);
    closer.stop();
    QCOMPARE(shownText, QStringLiteral("Konfiguračný súbor nebol nájdený."));
    QCOMPARE(shownIcon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    QVERIFY2(code != 0, "a missing configuration must end the program with an error code");
    // A failed start must leave the global Config null.
    QVERIFY2(Config == nullptr, "nothing of the configuration may stay behind");
}

void tst_Startup::virtualKeyboardStaysOff()
{
    // The expected value "none" is what turns Qt's input method module off.
    DisableVirtualKeyboard();
    QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("none"));
}

QTEST_MAIN(tst_Startup)
#include "tst_Startup.moc"

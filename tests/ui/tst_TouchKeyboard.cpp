/*
 * Qt Test suite for the touch keyboard form. Each test opens a modal host dialog with a line edit
 * through InModalHost, shows the keyboard over it with ShowTouchKeyboard, taps its buttons with
 * TapAt, then checks the field text, the Shift and Caps latches, key captions, focus, window flags
 * and placement. The global TouchKeybdFmxForm pointer is state shared across tests, so cleanup
 * hides the keyboard and flushes deferred deletes so that the next test starts with no keyboard.
 * TData is built before the first test and destroyed after the last.
 */
#include "../common/TapAt.h"
#include "DialogTestSupport.h"
#include "ui/DataModule.h"
#include "ui/TouchKeybdFmx.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using PlateWiseTest::CheckRendered;
using PlateWiseTest::TapAt;

namespace {

// A modal window with a field, standing for the administration screen.
class THost : public QDialog
{
    Q_OBJECT

public:
    // A fixed 640x300 window at the origin; being modal, exec in InModalHost blocks until the
    // action accepts it.
    THost()
    {
        setObjectName(QStringLiteral("Host"));
        setModal(true);
        setGeometry(0, 0, 640, 300);
        auto *column = new QVBoxLayout(this);
        Field = new QLineEdit(this);
        Field->setObjectName(QStringLiteral("Field"));
        column->addWidget(Field);
    }

    // Owned by the dialog through its parent; tests focus it and read back what the keyboard
    // typed.
    QLineEdit *Field = nullptr;
};

// Records the key presses a widget receives and swallows them, so that Esc or Enter stays
// without effect.
class TKeyRecorder : public QObject
{
public:
    QList<int> Keys;
    QStringList Texts;

protected:
    // Returning true for every KeyPress keeps the field from acting on it, while other events go
    // on to the base filter; Keys and Texts each gain one entry per press, so they stay the same
    // length.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress) {
            const auto *key = static_cast<const QKeyEvent *>(AEvent);
            Keys << key->key();
            Texts << key->text();
            return true;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// The posted key events arrive.
void Settle()
{
    // sendPostedEvents delivers the queued key events, and processEvents then handles whatever
    // those deliveries queued in turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Touches the keys named by AKeys, one after the other.
bool Type(TTouchKeybdFmxForm *AKeyboard, const QStringList &AKeys)
{
    // Settling after each tap lets the next key see the state the last one left, such as a Shift
    // that has just been released; a missing id records a failure with qFail and returns false, so
    // callers wrap this in QVERIFY to stop the test.
    for (const QString &id : AKeys) {
        QPushButton *key = AKeyboard->Key(id);
        if (!key) {
            QTest::qFail(qPrintable(QStringLiteral("no key ") + id), __FILE__, __LINE__);
            return false;
        }
        if (!TapAt(key))
            return false;
        Settle();
    }
    return true;
}

// The shown caption ("&&" shows one "&").
QString Caption(TTouchKeybdFmxForm *AKeyboard, const QString &AId)
{
    // Button text escapes "&" as "&&" to avoid a mnemonic, so a caption of "&&" reads back as "&";
    // the id must name an existing key.
    return AKeyboard->Key(AId)->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace

class tst_TouchKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void typesKeySequences_data();
    void typesKeySequences();
    void namedKeys_data();
    void namedKeys();
    void oneKeyboardAndClosing();
    void floatingWindow();

private:
    // Runs AAction while the host is shown modally with its field focused.
    void InModalHost(const std::function<void(THost *)> &AAction);

    // Created in initTestCase and reset in cleanupTestCase, so it spans every test in the run.
    std::unique_ptr<TData> FData;
};

void tst_TouchKeyboard::initTestCase()
{
    FData = std::make_unique<TData>();
}

void tst_TouchKeyboard::cleanup()
{
    // Hiding schedules the form's deletion, and flushing DeferredDelete destroys it, which clears
    // the global pointer checked next.
    HideTouchKeyboard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!TouchKeybdFmxForm, "no keyboard outlives its test");
}

void tst_TouchKeyboard::cleanupTestCase()
{
    FData.reset();
}

void tst_TouchKeyboard::InModalHost(const std::function<void(THost *)> &AAction)
{
    // The host lives on this stack frame; the WhenShown callback activates it, focuses the field,
    // runs AAction and accepts, which ends exec; ran shows whether the callback happened at all.
    THost host;
    bool ran = false;
    WhenShown<THost>([&](THost *AHost) {
        AHost->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(AHost));
        AHost->Field->setFocus();
        ran = true;
        AAction(AHost);
        AHost->accept();
    });
    host.exec();
    QVERIFY2(ran, "the host never showed");
}

void tst_TouchKeyboard::typesKeySequences_data()
{
    // Each row lists keys tapped in order, the expected field text, both latches afterwards and
    // four captions; for example, with Caps latched, Shift inverts one key, so "a" then "b" types
    // "aB" and Caps stays on.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("caps");
    // The captions of the keys "a", "5", "/" and "-" afterwards.
    QTest::addColumn<QString>("captions");

    QTest::newRow("letters and digits")
        << QStringList{"q", "w", "e", "1", "2"} << "qwe12" << false << false << "a5/-";
    QTest::newRow("Shift holds for one key")
        << QStringList{"Shift", "a", "b"} << "Ab" << false << false << "a5/-";
    QTest::newRow("Shift then 5") << QStringList{"Shift", "5", "5"} << "%5" << false << false
                                  << "a5/-";
    QTest::newRow("Shift then 7") << QStringList{"Shift", "7"} << "&" << false << false << "a5/-";
    QTest::newRow("Shift latched") << QStringList{"Shift"} << "" << true << false << "A%?_";
    QTest::newRow("Shift touched twice")
        << QStringList{"Shift", "Shift", "a"} << "a" << false << false << "a5/-";
    QTest::newRow("Caps stays") << QStringList{"Caps", "a", "b", "1"} << "AB1" << false << true
                                << "A5/-";
    QTest::newRow("Caps released")
        << QStringList{"Caps", "a", "Caps", "a"} << "Aa" << false << false << "a5/-";
    QTest::newRow("Shift with Caps latched")
        << QStringList{"Caps", "Shift"} << "" << true << true << "a%?_";
    QTest::newRow("Shift with Caps types one small letter")
        << QStringList{"Caps", "Shift", "a", "b"} << "aB" << false << true << "A5/-";
    QTest::newRow("dual keys plain")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ";", ",", ".", "/", "-"}
        << "1234567890;,./-" << false << false << "a5/-";
    // Shift releases after one key, so pairing it with each of the 15 dual keys types every upper
    // symbol in turn, from "1" to "!" through "-" to "_".
    QStringList shifted;
    for (const char *key :
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ";", ",", ".", "/", "-"})
        shifted << QStringLiteral("Shift") << QString::fromLatin1(key);
    QTest::newRow("dual keys shifted") << shifted << "!@#$%^&*():<>?_" << false << false << "a5/-";
    QTest::newRow("backspace") << QStringList{"a", "b", "{BACKSPACE}", "c"} << "ac" << false
                               << false << "a5/-";
    QTest::newRow("space") << QStringList{"a", " ", "b"} << "a b" << false << false << "a5/-";
    QTest::newRow("Shift then space")
        << QStringList{"Shift", " ", "a"} << " a" << false << false << "a5/-";
    QTest::newRow("left and right") << QStringList{"a", "b", "{LEFT}", "c", "{RIGHT}", "d"}
                                    << "acbd" << false << false << "a5/-";
}

void tst_TouchKeyboard::typesKeySequences()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, typed);
    QFETCH(bool, shift);
    QFETCH(bool, caps);
    QFETCH(QString, captions);
    // Besides text and latches, the test checks that focus stays on the field, since the keyboard
    // must type into it without taking focus.
    InModalHost([&](THost *AHost) {
        TTouchKeybdFmxForm *keyboard = ShowTouchKeyboard(AHost);
        QVERIFY(QTest::qWaitForWindowExposed(keyboard));
        QVERIFY(Type(keyboard, keys));
        QCOMPARE(AHost->Field->text(), typed);
        QCOMPARE(keyboard->ShiftLatched(), shift);
        QCOMPARE(keyboard->CapsLatched(), caps);
        QCOMPARE(Caption(keyboard, "a") + Caption(keyboard, "5") + Caption(keyboard, "/") +
                     Caption(keyboard, "-"),
                 captions);
        QVERIFY2(QApplication::focusWidget() == AHost->Field, "the keyboard never takes the focus");
    });
}

void tst_TouchKeyboard::namedKeys_data()
{
    // Maps each named key id to its expected caption and to the Qt key code it must send.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("key");
    QTest::newRow("backspace") << "{BACKSPACE}"
                               << "\u2190" << int(Qt::Key_Backspace);
    QTest::newRow("enter") << "{ENTER}"
                           << "Enter" << int(Qt::Key_Return);
    QTest::newRow("esc") << "{ESC}"
                         << "Esc" << int(Qt::Key_Escape);
    QTest::newRow("tab") << "{TAB}"
                         << "Tab" << int(Qt::Key_Tab);
    QTest::newRow("up") << "{UP}"
                        << "\u25B2" << int(Qt::Key_Up);
    QTest::newRow("down") << "{DOWN}"
                          << "\u25BC" << int(Qt::Key_Down);
    QTest::newRow("left") << "{LEFT}"
                          << "\u25C0" << int(Qt::Key_Left);
    QTest::newRow("right") << "{RIGHT}"
                           << "\u25B6" << int(Qt::Key_Right);
}

void tst_TouchKeyboard::namedKeys()
{
    QFETCH(QString, id);
    QFETCH(QString, caption);
    QFETCH(int, key);
    InModalHost([&](THost *AHost) {
        TTouchKeybdFmxForm *keyboard = ShowTouchKeyboard(AHost);
        QVERIFY(keyboard->Key(id));
        QCOMPARE(keyboard->Key(id)->text(), caption);
        // The recorder swallows the press so that Esc or Enter does not act on the host; it is
        // removed before leaving scope, and exactly one key code must have arrived.
        TKeyRecorder recorder;
        AHost->Field->installEventFilter(&recorder);
        QVERIFY(Type(keyboard, {id}));
        AHost->Field->removeEventFilter(&recorder);
        QCOMPARE(recorder.Keys, QList<int>{key});
    });
}

void tst_TouchKeyboard::oneKeyboardAndClosing()
{
    InModalHost([](THost *AHost) {
        // Showing again returns the same form, and the host has only that one keyboard child.
        const QPointer<TTouchKeybdFmxForm> first = ShowTouchKeyboard(AHost);
        QCOMPARE(TouchKeybdFmxForm.data(), first.data());
        QCOMPARE(ShowTouchKeyboard(AHost), first.data());
        QCOMPARE(AHost->findChildren<TTouchKeybdFmxForm *>(),
                 QList<TTouchKeybdFmxForm *>{first.data()});

        // Only the close square and the hide operation close it.
        first->close();
        // A plain close() is refused: the form stays visible and is still the global keyboard.
        QVERIFY(first && first->isVisible());
        QCOMPARE(TouchKeybdFmxForm.data(), first.data());

        // The close button clears the global pointer at once, but the object is only freed when
        // DeferredDelete events are flushed.
        QVERIFY(TapAt(first->btnClose));
        QVERIFY(!TouchKeybdFmxForm);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(first.isNull(), "the keyboard frees itself on closing");

        // A new keyboard can be shown after the first is freed, and HideTouchKeyboard clears and
        // frees it in the same way.
        const QPointer<TTouchKeybdFmxForm> second = ShowTouchKeyboard(AHost);
        QVERIFY(second && second->isVisible());
        HideTouchKeyboard();
        QVERIFY(!TouchKeybdFmxForm);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second.isNull());
    });
}

void tst_TouchKeyboard::floatingWindow()
{
    InModalHost([](THost *AHost) {
        // The keyboard is a child of the host, yet it is a frameless top-level window that does
        // not take focus, 756x305, centred horizontally and 50 px above the bottom of the screen;
        // on a 1920x1080 screen at the origin that places it at (582, 725).
        TTouchKeybdFmxForm *keyboard = ShowTouchKeyboard(AHost);
        QVERIFY(QTest::qWaitForWindowExposed(keyboard));
        QCOMPARE(keyboard->parentWidget(), AHost);
        QVERIFY(keyboard->isWindow());
        const Qt::WindowFlags flags = keyboard->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(keyboard->size(), QSize(756, 305));
        const QRect screen = AHost->screen()->geometry();
        QCOMPARE(keyboard->pos(), QPoint(screen.x() + (screen.width() - 756) / 2,
                                         screen.y() + screen.height() - 305 - 50));
        QVERIFY(CheckRendered(keyboard, QStringLiteral("touchkeyboard")));

        // Dragged by its bar; the finger is lifted where it rests, which is the press point of
        // the moved window.
        const QPoint start = keyboard->pos();
        QWindow *window = keyboard->windowHandle();
        // Press and move are in window coordinates, so the window shifts by (160-100, 40-10),
        // which is (60, 30).
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 10));
        QTest::mouseMove(window, QPoint(160, 40));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(100, 10));
        QCOMPARE(keyboard->pos(), start + QPoint(60, 30));

        // After the drag, typing still reaches the field and the host stays the active window.
        QVERIFY(Type(keyboard, {"x"}));
        QCOMPARE(AHost->Field->text(), QStringLiteral("x"));
        QCOMPARE(QApplication::activeWindow(), AHost);
    });
}

// QTEST_MAIN creates the QApplication and runs the slots; the moc include is needed because the
// Q_OBJECT classes are declared in this file.
QTEST_MAIN(tst_TouchKeyboard)
#include "tst_TouchKeyboard.moc"

/*
 * Qt Test cases for the advert slideshow dialog TfrmAdvert: each case gets its own advert folder
 * under a temporary directory, fills it with generated pictures or text files, builds the form
 * over a shown main window and checks listing, stepping, timing, fading, closing and decoding
 * through the form's timers, viewer and captured log. initTestCase creates the TConfig and points
 * the global Config at it. Before each case, init assigns a fresh folder and a one-second advert
 * time and shows the main window. cleanup destroys that window, which also deletes any slideshow
 * parented to it, and then requires the global frmAdvert to be cleared. The helpers draw cards
 * with a flat background so that one corner pixel tells which card is held.
 */
#include "../common/TapAt.h"
#include "../server/LogCapture.h"
#include "DialogTestSupport.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "screens/AdvertForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using PlateWiseTest::CheckRendered;
using PlateWiseTest::PressAt;
using PlateWiseTest::ReleaseAt;

namespace {

// Each pair of these colours differs by far more than 6 in at least one channel, so Near with its
// default tolerance tells the three cards apart.
const QColor Red(0xD0, 0x20, 0x20);
const QColor Green(0x20, 0xA0, 0x40);
const QColor Blue(0x20, 0x40, 0xC0);

// An advert card: a flat background (so its edges show the colour), a lighter disc and text.
QImage MakeAdvert(const QSize &ASize, const QColor &AColor, const QString &ATitle = QString())
{
    // The flat fill stays visible at the corners: for 64 x 48 the outer disc is centred at (48,
    // 24) with radius 16, spanning x 32..64 and y 8..40, and any title starts at (6, 12), so pixel
    // (2, 2) keeps AColor.
    QImage image(ASize, QImage::Format_RGB32);
    image.fill(AColor);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AColor.lighter(130));
    const int h = ASize.height();
    painter.drawEllipse(QPoint(ASize.width() * 3 / 4, h / 2), h / 3, h / 3);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(ASize.width() * 3 / 4, h / 2), h / 5, h / 5);
    if (!ATitle.isEmpty()) {
        QFont font;
        font.setBold(true);
        // The pixel size follows the card height, so a 360 pixel high card gets 40 pixel text.
        font.setPixelSize(h / 9);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRect text(ASize.width() / 10, h / 4, ASize.width() / 2, h / 2);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, ATitle);
    }
    return image;
}

bool WriteText(const QString &AFileName, const QByteArray &AText)
{
    QFile file(AFileName);
    // This fails both when the file cannot be opened and when fewer bytes are written than given.
    return file.open(QIODevice::WriteOnly) && file.write(AText) == AText.size();
}

bool SavePicture(const QImage &APicture, const QString &AFileName, const char *AFormat = nullptr,
                 int AQuality = -1)
{
    // Parent folders are created first, so a file can be named in a subfolder or in an advert
    // folder that does not exist yet.
    return QDir().mkpath(QFileInfo(AFileName).absolutePath()) &&
           APicture.save(AFileName, AFormat, AQuality);
}

// A picture in the format its suffix names (a one-pixel GIF: Qt writes none), or text for
// "broken*" and other suffixes.
bool CreateFile(const QString &AFileName, const QColor &AColor = Red)
{
    const QFileInfo info(AFileName);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // The suffix is lower-cased, so "one.PNG" and "three.JPEG" still take the picture branch, and
    // it is passed on as the format name, e.g. "jpeg".
    const QByteArray suffix = info.suffix().toLower().toLatin1();
    // A "broken" file keeps its picture suffix, so it is still listed, but its text content cannot
    // be decoded.
    if (info.fileName().startsWith(QLatin1String("broken")) ||
        !QList<QByteArray>{"png", "jpg", "jpeg", "gif"}.contains(suffix))
        return WriteText(AFileName, "not a picture\n");
    // The written bytes must also read back as a non-null QImage, so a missing GIF reader fails
    // here rather than inside the slideshow.
    if (suffix == "gif")
        return WriteText(AFileName, QByteArray::fromHex("47494638396101000100800000ff000000000021"
                                                        "f90401000000002c000000000100010000020244"
                                                        "01003b")) &&
               !QImage(AFileName).isNull();
    // PNG and JPEG cards are small, 64 x 48, in the requested colour.
    return SavePicture(MakeAdvert(QSize(64, 48), AColor), AFileName, suffix.constData());
}

// The comparison is per channel, so scaling or compression may move each channel by up to
// ATolerance before a match fails.
bool Near(QRgb APixel, const QColor &AColor, int ATolerance = 6)
{
    return qAbs(qRed(APixel) - AColor.red()) <= ATolerance &&
           qAbs(qGreen(APixel) - AColor.green()) <= ATolerance &&
           qAbs(qBlue(APixel) - AColor.blue()) <= ATolerance;
}

// The colour at the top-left corner of the picture the viewer holds (the card's flat part).
QString HeldColour(const TfrmAdvert *AForm)
{
    const QImage picture = AForm->ImageViewer->Picture();
    // "none" is returned for an empty viewer, so a failed comparison prints something readable
    // instead of a colour name.
    return picture.isNull() ? QStringLiteral("none") : QColor(picture.pixel(2, 2)).name();
}

// Counts the mouse presses and releases a widget receives.
class TMouseRecorder : public QObject
{
public:
    // This is read by the test after the events; press, release and double click each add one.
    int Count = 0;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::MouseButtonPress ||
            AEvent->type() == QEvent::MouseButtonRelease ||
            AEvent->type() == QEvent::MouseButtonDblClick)
            ++Count;
        // The base filter is called and its result returned, so events are only counted and still
        // delivered.
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

class tst_AdvertForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void getImagesList_data();
    void getImagesList();
    void stepsThroughPictures();
    void onePictureStays();
    void advertTimeZeroDoesNotAdvance();
    void brokenPictureSkipped();
    void tapClosesAndIsConsumed();
    void closeAdvert();
    void largeJpegDecodedAtScreenSize();

private:
    QString Folder() const { return Config->AdvertDir(); }
    // A slideshow over the main window, freed with it at the latest.
    TfrmAdvert *NewAdvert() { return new TfrmAdvert(FMain.get()); }

    // This holds every per-case advert folder and the executable path, and it is removed when the
    // test object is destroyed.
    QTemporaryDir FDir;
    // The global Config points into this object from initTestCase until cleanupTestCase.
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<QWidget> FMain;
    // This is incremented once per case and per data row, so folders are named advert1, advert2
    // and so on.
    int FCase = 0;
};

void tst_AdvertForm::initTestCase()
{
    QVERIFY(FDir.isValid());
    // The executable path is only a name inside the temporary directory, and both the
    // configuration and the log are given it.
    const QString exe = FDir.filePath(QStringLiteral("PlateWise"));
    FConfig = std::make_unique<TConfig>(exe);
    FConfig->SetDebugLog(true);
    Config = FConfig.get();
    LogSetExePath(exe);
    LogDebug(QStringLiteral("tst_AdvertForm start"));
    // All four formats must be readable, because CreateFile and the slideshow rely on them.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char *format : {"png", "jpg", "jpeg", "gif"})
        QVERIFY2(formats.contains(format), format);
}

void tst_AdvertForm::init()
{
    // A folder of its own for every test (and data row); not created yet.
    Config->SetAdvertDir(FDir.filePath(QStringLiteral("advert%1").arg(++FCase)));
    // One second here gives the 1000 ms AdvertTimer interval checked in stepsThroughPictures.
    Config->SetAdvertTime(1);
    FMain = ShowMainWindow();
    // Waiting for exposure settles the main window's geometry, which the slideshow copies.
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
}

void tst_AdvertForm::cleanup()
{
    // Deleting the main window deletes any slideshow a case left behind, so the check below also
    // covers forms that were never closed.
    FMain.reset();
    QVERIFY2(!frmAdvert, "a freed slideshow is no longer registered");
}

void tst_AdvertForm::cleanupTestCase()
{
    LogReset();
    LogSetExePath(QString());
    // Config is cleared before the object it points to is destroyed.
    Config = nullptr;
    FConfig.reset();
}

void tst_AdvertForm::getImagesList_data()
{
    // The rows cover a missing folder, suffix filtering in any letter case, subfolders (including
    // a folder named "folder.png"), hidden files, case-insensitive sorting, and a broken file that
    // is still listed because listing does not decode.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("folder missing") << false << QStringList() << QStringList();
    QTest::newRow("empty folder") << true << QStringList() << QStringList();
    QTest::newRow("only a text file") << true << QStringList{"readme.txt"} << QStringList();
    QTest::newRow("text and two PNGs")
        << true << QStringList{"b.png", "notes.txt", "a.png"} << QStringList{"a.png", "b.png"};
    QTest::newRow("subfolders ignored")
        << true << QStringList{"sub/inner.png", "top.png", "folder.png/x.png"}
        << QStringList{"top.png"};
    QTest::newRow("names sorted ignoring case")
        << true << QStringList{"b.png", "C.png", "A.png", "a2.png"}
        << QStringList{"A.png", "a2.png", "b.png", "C.png"};
    QTest::newRow("png, jpeg and gif in any letter case")
        << true << QStringList{"one.PNG", "two.jpg", "three.JPEG", "four.gif", "five.doc", "six"}
        << QStringList{"four.gif", "one.PNG", "three.JPEG", "two.jpg"};
    QTest::newRow("hidden files ignored")
        << true << QStringList{".a.png.part-x1Yz", ".b.png", "c.png"} << QStringList{"c.png"};
    QTest::newRow("a broken picture is listed")
        << true << QStringList{"broken.png", "ok.gif"} << QStringList{"broken.png", "ok.gif"};
}

void tst_AdvertForm::getImagesList()
{
    QFETCH(bool, exists);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    if (exists)
        QVERIFY(QDir().mkpath(Folder()));
    for (const QString &file : std::as_const(files))
        QVERIFY2(CreateFile(Folder() + file), qPrintable(file));
    QStringList paths;
    for (const QString &name : std::as_const(expected))
        paths << QFileInfo(Folder() + name).absoluteFilePath();

    const TLogCapture log;
    auto form = std::make_unique<TfrmAdvert>(FMain.get());
    // The case never enters the event loop, so the 50 ms load timer started here cannot fire and
    // the index stays -1.
    QCOMPARE(form->GetImagesList(), int(expected.size()));
    QCOMPARE(form->ImagesList(), paths);
    QCOMPARE(form->ImageIndex(), -1);
    // Log lines end in CR LF, and the count is logged with the listing.
    QVERIFY(log.Contains(
        QStringLiteral("frmAdvert.GetImagesList (count=%1)\r\n").arg(expected.size())));
}

void tst_AdvertForm::stepsThroughPictures()
{
    QVERIFY(CreateFile(Folder() + QStringLiteral("B.png"), Green));
    QVERIFY(CreateFile(Folder() + QStringLiteral("a.png"), Red));
    QVERIFY(CreateFile(Folder() + QStringLiteral("c.png"), Blue));
    const TLogCapture log;
    TfrmAdvert *form = NewAdvert();
    // Listing registers the form in frmAdvert, arms a 50 ms single-shot load and leaves the
    // picture interval, AdvertTime times 1000 ms, stopped until a picture is shown.
    QCOMPARE(form->GetImagesList(), 3);
    QCOMPARE(frmAdvert.data(), form);
    QCOMPARE(form->ImageIndex(), -1);
    QVERIFY(form->LoadTimer->isActive());
    QVERIFY(form->LoadTimer->isSingleShot());
    QCOMPARE(form->LoadTimer->interval(), 50);
    QVERIFY(!form->AdvertTimer->isActive());
    QCOMPARE(form->AdvertTimer->interval(), 1000);
    form->show();

    // Connected after the form's own handlers: each records the picture just shown.
    QList<int> indices;
    QStringList colours;
    QList<bool> restarted;
    // Slots run in connection order, so this lambda runs after the form's own handler and records
    // what that handler has just shown and whether it restarted AdvertTimer.
    const auto record = [&] {
        indices << form->ImageIndex();
        colours << HeldColour(form);
        restarted << form->AdvertTimer->isActive();
    };
    connect(form->LoadTimer, &QTimer::timeout, form, record);
    connect(form->AdvertTimer, &QTimer::timeout, form, record);
    // Four entries take the first load at 50 ms plus three 1 s intervals, well within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(indices.size() >= 4, 10000);
    // The case-insensitive order is a, B, c, and after c the slideshow wraps back to a.
    QCOMPARE(indices.mid(0, 4), (QList<int>{0, 1, 2, 0}));
    QCOMPARE(colours.mid(0, 4), (QStringList{Red.name(), Green.name(), Blue.name(), Red.name()}));
    QCOMPARE(restarted.mid(0, 4), (QList<bool>{true, true, true, true}));
    QVERIFY(!form->LoadTimer->isActive());
    // Each load logs the absolute path of the file it opens.
    QVERIFY(log.Contains(QStringLiteral("frmAdvert.LoadNextImage (") +
                         QFileInfo(Folder() + QStringLiteral("B.png")).absoluteFilePath() +
                         QStringLiteral(")\r\n")));

    // Read afresh, it starts over.
    QCOMPARE(form->GetImagesList(), 3);
    QCOMPARE(form->ImageIndex(), -1);
}

void tst_AdvertForm::onePictureStays()
{
    // Smaller than the screen and wider: enlarged to the full width, black bands above and below.
    const QColor colour(0x1E, 0x6F, 0x5C);
    QVERIFY(
        SavePicture(MakeAdvert(QSize(640, 360), colour, QStringLiteral("Týždeň zdravej výživy")),
                    Folder() + QStringLiteral("advert.png")));
    TfrmAdvert *form = NewAdvert();
    QCOMPARE(form->GetImagesList(), 1);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The slideshow is a frameless modal copy of the main window's geometry, with the viewer
    // filling it.
    QCOMPARE(form->geometry(), FMain->geometry());
    QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form->isModal());
    QCOMPARE(form->ImageViewer->geometry(), form->rect());

    QTRY_COMPARE(form->ImageIndex(), 0);
    QCOMPARE(form->ImageViewer->accessibleName(), QStringLiteral("advert"));
    // Each picture fades linearly from 0.01 to full opacity over one second.
    QCOMPARE(form->FadeAnimation->startValue().toDouble(), 0.01);
    QCOMPARE(form->FadeAnimation->endValue().toDouble(), 1.0);
    QCOMPARE(form->FadeAnimation->duration(), 1000);
    QCOMPARE(form->FadeAnimation->easingCurve().type(), QEasingCurve::Linear);
    // With a single picture the interval never starts, even after the fade ends.
    QVERIFY2(!form->AdvertTimer->isActive(), "one picture: no interval runs");
    QTRY_COMPARE_WITH_TIMEOUT(form->ImageOpacity->opacity(), 1.0, 3000);
    QVERIFY(!form->AdvertTimer->isActive());

    QImage shot;
    QVERIFY(CheckRendered(form, QStringLiteral("advert"), &shot));
    // 640 x 360 fitted into 1024 x 768 is 1024 x 576 from y = 96.
    for (const QPoint &band : {QPoint(5, 5), QPoint(1018, 90), QPoint(5, 677), QPoint(512, 760)})
        QVERIFY2(Near(shot.pixel(band), Qt::black), qPrintable(QColor(shot.pixel(band)).name()));
    // At the scale 1024 / 640 = 1.6 these points map to corners of the card's flat background,
    // e.g. (8, 104) maps to about (5, 5).
    for (const QPoint &inside : {QPoint(8, 104), QPoint(1015, 104), QPoint(8, 663)})
        QVERIFY2(Near(shot.pixel(inside), colour), qPrintable(QColor(shot.pixel(inside)).name()));
    // Each picture fades in from black.
    form->ImageOpacity->setOpacity(0.0);
    // With zero opacity the centre of the form shows black.
    QVERIFY(Near(form->grab().toImage().pixel(512, 384), Qt::black));
}

void tst_AdvertForm::advertTimeZeroDoesNotAdvance()
{
    // An advert time of 0 gives a 0 ms interval, which must not be started.
    Config->SetAdvertTime(0);
    QVERIFY(CreateFile(Folder() + QStringLiteral("a.png"), Red));
    QVERIFY(CreateFile(Folder() + QStringLiteral("b.png"), Green));
    const TLogCapture log;
    TfrmAdvert *form = NewAdvert();
    QCOMPARE(form->GetImagesList(), 2);
    QCOMPARE(form->AdvertTimer->interval(), 0);
    form->show();
    QTRY_COMPARE(form->ImageIndex(), 0);
    // A 0 ms timer would have gone through the pictures many times by now.
    QTest::qWait(300);
    QCOMPARE(form->ImageIndex(), 0);
    QVERIFY(!form->AdvertTimer->isActive());
    // Exactly one load is logged, so the slideshow did not step at all.
    QCOMPARE(log.Text().count(QStringLiteral("frmAdvert.LoadNextImage (")), 1);
    QCOMPARE(HeldColour(form), Red.name());
}

void tst_AdvertForm::brokenPictureSkipped()
{
    QVERIFY(CreateFile(Folder() + QStringLiteral("a.png"), Red));
    QVERIFY(CreateFile(Folder() + QStringLiteral("broken.png")));
    QVERIFY(CreateFile(Folder() + QStringLiteral("c.png"), Blue));
    const TLogCapture log;
    TfrmAdvert *form = NewAdvert();
    QCOMPARE(form->GetImagesList(), 3);
    form->show();
    // Index 1 is the broken file, reached after the first one-second interval.
    QTRY_COMPARE_WITH_TIMEOUT(form->ImageIndex(), 1, 5000);
    const QString broken = QFileInfo(Folder() + QStringLiteral("broken.png")).absoluteFilePath();
    // Load failures are logged with a "!!" prefix followed by the absolute path.
    const QRegularExpression logged(QStringLiteral("!!Advert\\.LoadNextImage: [^\r\n]*") +
                                    QRegularExpression::escape(broken));
    QVERIFY2(log.Text().contains(logged), qPrintable(log.Text()));
    QVERIFY2(form->ImageViewer->Picture().isNull(), "the previous picture does not stand in");
    // A failed load leaves full opacity and no fade running, and the interval still runs, so the
    // next picture follows.
    QCOMPARE(form->ImageOpacity->opacity(), 1.0);
    QVERIFY(form->FadeAnimation->state() != QAbstractAnimation::Running);
    QVERIFY(form->AdvertTimer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(form->ImageIndex(), 2, 5000);
    QCOMPARE(HeldColour(form), Blue.name());
}

void tst_AdvertForm::tapClosesAndIsConsumed()
{
    // This widget covers the main window, so a press or release that passed through the slideshow
    // would land on it or on the window itself.
    auto *beneath = new QWidget(FMain.get());
    beneath->setGeometry(FMain->rect());
    beneath->show();
    TMouseRecorder recorder;
    beneath->installEventFilter(&recorder);
    FMain->installEventFilter(&recorder);
    QVERIFY(CreateFile(Folder() + QStringLiteral("a.png"), Red));
    QVERIFY(CreateFile(Folder() + QStringLiteral("b.png"), Green));
    const TLogCapture log;
    TfrmAdvert *form = NewAdvert();
    QCOMPARE(form->GetImagesList(), 2);
    // The guard becomes null once the form is deleted.
    const QPointer<TfrmAdvert> guard(form);
    bool closedByTap = false;
    bool released = false;
    // Where other dialogs leave the countdown strip of the main window uncovered.
    const QPoint point(1000, 760);
    // The callback runs once the form is shown inside exec's event loop, and the press alone may
    // already close it, so the release is sent only if it is still visible.
    WhenShown<TfrmAdvert>([&](TfrmAdvert *AForm) {
        QTRY_COMPARE(AForm->ImageIndex(), 0);
        QVERIFY(PressAt(AForm->ImageViewer, point));
        if (AForm->isVisible()) {
            QVERIFY(ReleaseAt(AForm->ImageViewer, point));
            released = true;
        }
        // A closing tap must both hide the form and clear the global frmAdvert.
        closedByTap = !AForm->isVisible() && !frmAdvert;
    });
    form->exec();
    QVERIFY(closedByTap);
    QVERIFY(log.Contains(QStringLiteral("frmAdvert.FormClose\r\n")));
    // Processing deferred deletions shows whether the form scheduled its own deletion on close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(guard.isNull(), "the slideshow frees itself");
    // A finger lifted only after the slideshow has gone lifts over the screen below.
    if (!released)
        QVERIFY(ReleaseAt(beneath, point));
    // Zero means neither the press nor the release reached the widgets underneath.
    QCOMPARE(recorder.Count, 0);
}

void tst_AdvertForm::closeAdvert()
{
    // Nothing to show: the main screen closes it at once, before its first picture is due.
    TfrmAdvert *empty = NewAdvert();
    QCOMPARE(empty->GetImagesList(), 0);
    QPointer<TfrmAdvert> guard(empty);
    QCOMPARE(frmAdvert.data(), empty);
    // Closing right after listing also stops the pending first load and clears frmAdvert.
    empty->CloseAdvert();
    QVERIFY(!frmAdvert);
    QVERIFY(!empty->LoadTimer->isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());

    // Shown: a card arrives.
    QVERIFY(CreateFile(Folder() + QStringLiteral("a.png"), Red));
    QVERIFY(CreateFile(Folder() + QStringLiteral("b.png"), Green));
    // The guard is reused for the second form.
    guard = NewAdvert();
    QCOMPARE(guard->GetImagesList(), 2);
    bool closed = false;
    WhenShown<TfrmAdvert>([&](TfrmAdvert *AForm) {
        QTRY_COMPARE(AForm->ImageIndex(), 0);
        // The form is closed through the global pointer, as the main screen does, and this must
        // also stop the interval.
        frmAdvert->CloseAdvert();
        closed = !AForm->isVisible() && !frmAdvert && !AForm->AdvertTimer->isActive();
    });
    guard->exec();
    QVERIFY(closed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

void tst_AdvertForm::largeJpegDecodedAtScreenSize()
{
    // 4000 x 3000 has the 4:3 shape of the 1024 x 768 screen, so fitting scales it by 0.256 to
    // exactly the form's size.
    QImage big(4000, 3000, QImage::Format_RGB32);
    {
        QPainter painter(&big);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Red);
        gradient.setColorAt(1, Blue);
        painter.fillRect(big.rect(), gradient);
    }
    QVERIFY(SavePicture(big, Folder() + QStringLiteral("photo.jpg"), "jpg", 85));
    TfrmAdvert *form = NewAdvert();
    QCOMPARE(form->GetImagesList(), 1);
    form->show();
    QTRY_COMPARE_WITH_TIMEOUT(form->ImageIndex(), 0, 5000);
    // The viewer holds a picture at screen size, not the 4000 x 3000 original.
    QCOMPARE(form->ImageViewer->Picture().size(), form->size());
    QCOMPARE(form->size(), QSize(1024, 768));
}

QTEST_MAIN(tst_AdvertForm)
#include "tst_AdvertForm.moc"

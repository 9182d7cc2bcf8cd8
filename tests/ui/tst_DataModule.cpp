/*
 * Tests the image module TData, a table of SVG icons addressed by index or case-insensitive name
 * and rendered to pixmaps and icons. One instance, created in initTestCase, must set the global
 * Data, keep it when a second instance comes and goes, and clear it when deleted. For each listed
 * entry, the tests check its index, name, size and resource path, a rendered pixmap that is
 * substantially drawn, and an icon at one and two times its size. Invalid indexes and names must
 * give empty results. Pixel checks count non-transparent pixels, which makes letterboxing and
 * scaling measurable.
 */
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

namespace {

// Number of pixels that are not fully transparent.
int DrawnPixels(const QImage &AImage)
{
    // Converting first lets qAlpha read the alpha channel whatever format the pixmap had.
    const QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) > 0)
                ++count;
        }
    }
    return count;
}

// True when every pixel in row ARow has alpha 0.
bool RowTransparent(const QImage &AImage, int ARow)
{
    const QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < img.width(); ++x) {
        if (qAlpha(img.pixel(x, ARow)) > 0)
            return false;
    }
    return true;
}

} // namespace

class tst_DataModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void entries_data();
    void entries();
    void count();
    void indexOfIgnoresCase();
    void unknownNameGivesMinusOne();
    void invalidIndex_data();
    void invalidIndex();
    void otherSizeKeepsAspect();
    void renderSvgRejectsBadFiles();
    void dialogIcons_data();
    void dialogIcons();
    void picturesDiffer();
    void globalInstance();
    void contactSheet();

private:
    // The instance shared by all test slots; it is parented to the test object but deleted
    // explicitly in cleanupTestCase.
    TData *FData = nullptr;
};

void tst_DataModule::initTestCase()
{
    // The global must be null here, so the comparison after construction proves that the
    // constructor set it.
    QVERIFY2(!Data, "no image module exists before the test creates one");
    FData = new TData(this);
    QCOMPARE(Data, FData);
}

void tst_DataModule::cleanupTestCase()
{
    delete FData;
    // Deleting the module must reset the global to null.
    QVERIFY2(!Data, "the global is cleared when its module goes");
}

void tst_DataModule::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");

    QTest::newRow("arrow_left") << int(TData::imgArrowLeft) << "arrow_left" << QSize(32, 32);
    QTest::newRow("arror_right") << int(TData::imgArrorRight) << "arror_right" << QSize(32, 32);
    QTest::newRow("prilozit_CARD_reverse")
        << int(TData::imgPrilozitCardReverse) << "prilozit_CARD_reverse" << QSize(74, 55);
    QTest::newRow("exit") << int(TData::imgExit) << "exit" << QSize(55, 47);
    QTest::newRow("menu_jedalne") << int(TData::imgMenuJedalne) << "menu_jedalne" << QSize(32, 29);
    QTest::newRow("order") << int(TData::imgOrder) << "order" << QSize(32, 30);
    QTest::newRow("burza") << int(TData::imgBurza) << "burza" << QSize(31, 32);
    QTest::newRow("prehlad") << int(TData::imgPrehlad) << "prehlad" << QSize(25, 32);
    QTest::newRow("my_acc") << int(TData::imgMyAcc) << "my_acc" << QSize(27, 32);
    QTest::newRow("calendar") << int(TData::imgCalendar) << "calendar" << QSize(30, 32);
    QTest::newRow("finish_order") << int(TData::imgFinishOrder) << "finish_order" << QSize(31, 30);
    QTest::newRow("cancel_order") << int(TData::imgCancelOrder) << "cancel_order" << QSize(32, 31);
    QTest::newRow("insert_burza") << int(TData::imgInsertBurza) << "insert_burza" << QSize(28, 31);
    QTest::newRow("card_refresh") << int(TData::imgCardRefresh) << "card_refresh" << QSize(32, 20);
    QTest::newRow("cancel_card") << int(TData::imgCancelCard) << "cancel_card" << QSize(32, 20);
    QTest::newRow("ok") << int(TData::imgOk) << "ok" << QSize(32, 32);
    QTest::newRow("close") << int(TData::imgClose) << "close" << QSize(32, 32);
    QTest::newRow("nedostatok_penazi")
        << int(TData::imgNedostatokPenazi) << "nedostatok_penazi" << QSize(32, 29);
    QTest::newRow("prekroceny_limit")
        << int(TData::imgPrekrocenyLimit) << "prekroceny_limit" << QSize(32, 32);
    QTest::newRow("question-mark-32")
        << int(TData::imgQuestionMark32) << "question-mark-32" << QSize(32, 32);
    QTest::newRow("keyboard") << int(TData::imgKeyboard) << "keyboard" << QSize(32, 32);
}

void tst_DataModule::entries()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QSize, size);

    // For every listed entry, IndexOf and Name are inverses of each other.
    QCOMPARE(FData->IndexOf(name), index);
    QCOMPARE(FData->Name(index), name);
    QCOMPARE(FData->ImageSize(index), size);
    QCOMPARE(FData->FileName(index), QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));

    const QPixmap pixmap = FData->Image(index);
    QVERIFY2(!pixmap.isNull(), qPrintable(name + " did not render"));
    QCOMPARE(pixmap.size(), size);
    const int drawn = DrawnPixels(pixmap.toImage());
    const int area = size.width() * size.height();
    // More than a quarter of the area must be drawn; a 32 x 32 entry needs over 256 pixels.
    QVERIFY2(drawn > area / 4,
             qPrintable(
                 QStringLiteral("%1 covers only %2 of %3 pixels").arg(name).arg(drawn).arg(area)));

    const QIcon icon = FData->Icon(index);
    QVERIFY(!icon.isNull());
    // Checks that the icon holds the listed size and twice that size.
    QVERIFY2(icon.availableSizes().contains(size), "the icon holds the listed size");
    QVERIFY2(icon.availableSizes().contains(size * 2), "and twice that for large buttons");
}

void tst_DataModule::count()
{
    // The 21 rows of entries_data therefore cover every entry, and the enum's end marker equals
    // the count.
    QCOMPARE(FData->Count(), 21);
    QCOMPARE(int(TData::imgCount), FData->Count());
}

void tst_DataModule::indexOfIgnoresCase()
{
    QCOMPARE(FData->IndexOf(QStringLiteral("OK")), int(TData::imgOk));
    QCOMPARE(FData->IndexOf(QStringLiteral("prilozit_card_REVERSE")),
             int(TData::imgPrilozitCardReverse));
}

void tst_DataModule::unknownNameGivesMinusOne()
{
    QCOMPARE(FData->IndexOf(QString()), -1);
    // Only exact names match, apart from case. A name close to a listed one, a dialog icon name
    // and a path-like name all give -1.
    QCOMPARE(FData->IndexOf(QStringLiteral("arrow_right")), -1);
    QCOMPARE(FData->IndexOf(QStringLiteral("info-64")), -1);
    QCOMPARE(FData->IndexOf(QStringLiteral("../ok")), -1);
}

void tst_DataModule::invalidIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    // 21 is one past the last valid index.
    QTest::newRow("count") << 21;
    QTest::newRow("large") << 1000;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
}

void tst_DataModule::invalidIndex()
{
    QFETCH(int, index);
    // Every accessor gives a null, empty or invalid value instead of failing.
    QVERIFY(FData->Image(index).isNull());
    QVERIFY(FData->Image(index, QSize(32, 32)).isNull());
    QVERIFY(FData->Icon(index).isNull());
    QVERIFY(FData->Name(index).isEmpty());
    QVERIFY(!FData->ImageSize(index).isValid());
    QVERIFY(FData->FileName(index).isEmpty());
}

void tst_DataModule::otherSizeKeepsAspect()
{
    // 74 x 55 drawn into 32 x 32 (as the message dialog does) is letterboxed, not stretched.
    const QPixmap pixmap = FData->Image(TData::imgPrilozitCardReverse, QSize(32, 32));
    QCOMPARE(pixmap.size(), QSize(32, 32));
    const QImage img = pixmap.toImage();
    // Fitting 74 x 55 into 32 x 32 scales by 32/74, which gives a picture about 23.8 px high,
    // centred, so rows 0 and 31 stay empty.
    QVERIFY2(RowTransparent(img, 0) && RowTransparent(img, 31),
             "top and bottom rows stay empty around a wide picture");
    // Scaled, not cropped: about the same share of the picture is drawn as at full size.
    const double scale = 32.0 / 74.0;
    const double expected =
        DrawnPixels(FData->Image(TData::imgPrilozitCardReverse).toImage()) * scale * scale;
    const int drawn = DrawnPixels(img);
    QVERIFY2(drawn > 0.7 * expected && drawn < 1.25 * expected,
             qPrintable(QStringLiteral("%1 drawn, about %2 expected").arg(drawn).arg(expected)));

    // An empty or zero-width size gives a null pixmap; a larger size renders at exactly that size.
    QVERIFY(FData->Image(TData::imgOk, QSize()).isNull());
    QVERIFY(FData->Image(TData::imgOk, QSize(0, 10)).isNull());
    QCOMPARE(FData->Image(TData::imgOk, QSize(64, 64)).size(), QSize(64, 64));
}

void tst_DataModule::renderSvgRejectsBadFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString garbage = dir.filePath(QStringLiteral("garbage.svg"));
    QFile f(garbage);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file content is not a valid SVG document.
    f.write("\x89PNG not an svg <svg");
    f.close();

    // Invalid content, a missing file and a missing resource path must all give a null pixmap.
    QVERIFY(TData::RenderSvg(garbage, QSize(32, 32)).isNull());
    QVERIFY(TData::RenderSvg(dir.filePath(QStringLiteral("missing.svg")), QSize(32, 32)).isNull());
    QVERIFY(TData::RenderSvg(QStringLiteral(":/icons/nothing.svg"), QSize(32, 32)).isNull());
}

void tst_DataModule::dialogIcons_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("info") << 0 << "info-64";
    QTest::newRow("question") << 1 << "question-64";
    QTest::newRow("warning") << 2 << "warning-64";
    QTest::newRow("error") << 3 << "error-64";
}

void tst_DataModule::dialogIcons()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    // The message dialog's pictures are numbered 0 to 3 and use the names listed in
    // dialogIcons_data.
    QCOMPARE(TfrmMsgDlg::DialogImageName(index), name);
    const QPixmap pixmap = TfrmMsgDlg::DialogImage(index);
    QVERIFY2(!pixmap.isNull(), qPrintable(name + " did not load"));
    QCOMPARE(pixmap.size(), QSize(64, 64));
    // More than a third of the 64 x 64 area must be drawn.
    QVERIFY(DrawnPixels(pixmap.toImage()) > 64 * 64 / 3);

    // Both -1 and one past the last index give a null pixmap.
    QVERIFY(TfrmMsgDlg::DialogImage(-1).isNull());
    QVERIFY(TfrmMsgDlg::DialogImage(TfrmMsgDlg::DialogImageCount).isNull());
}

void tst_DataModule::picturesDiffer()
{
    // Each entry is its own picture: a copy-paste slip in the resource list would repeat one.
    QSet<QByteArray> seen;
    for (int i = 0; i < FData->Count(); ++i) {
        // Converting to one format makes the bytes equal only when the pixels are; pictures of
        // different sizes always differ in length.
        const QImage img = FData->Image(i).toImage().convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes(reinterpret_cast<const char *>(img.constBits()),
                               int(img.sizeInBytes()));
        QVERIFY2(!seen.contains(bytes), qPrintable(FData->Name(i) + " repeats another entry"));
        seen.insert(bytes);
    }
}

void tst_DataModule::globalInstance()
{
    // A second module leaves the first one as the global.
    auto *second = new TData;
    QCOMPARE(Data, FData);
    QCOMPARE(second->Count(), FData->Count());
    delete second;
    QCOMPARE(Data, FData);
}

void tst_DataModule::contactSheet()
{
    // A picture of all entries for a person to look at; written only when asked for.
    const QString dir = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set PLATEWISE_SNAPSHOT_DIR to write the contact sheet");
    const int cell = 110;
    const int columns = 6;
    // Rounds up to whole rows; for example, 13 pictures in 6 columns give (13 + 5) / 6 = 3 rows.
    const int rows = (FData->Count() + TfrmMsgDlg::DialogImageCount + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32);
    sheet.fill(QColor(0xF4, 0xF6, 0xF8));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    auto drawCell = [&](int ACell, const QPixmap &APixmap, const QString &ALabel) {
        // A cell's column is ACell % 6 and its row ACell / 6; cell 7, for example, starts at (110,
        // 110).
        const QRect r((ACell % columns) * cell, (ACell / columns) * cell, cell, cell);
        // Left half on white, right half on the dialog's blue.
        p.fillRect(QRect(r.left() + 4, r.top() + 4, 50, 70), Qt::white);
        p.fillRect(QRect(r.left() + 56, r.top() + 4, 50, 70), QColor(0x00, 0x76, 0xA8));
        // Any picture wider than 48 px is shrunk to fit 46 x 46 with its aspect kept, so it fits
        // in a 50-px panel.
        const QPixmap small = APixmap.width() > 48 ? APixmap.scaled(46, 46, Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation)
                                                   : APixmap;
        // 29 and 81 are the horizontal centres of the panels that start at 4 and 56 and are 50
        // wide; 39 is the vertical centre of the 70-high panels that start at 4.
        p.drawPixmap(r.left() + 29 - small.width() / 2, r.top() + 39 - small.height() / 2, small);
        p.drawPixmap(r.left() + 81 - small.width() / 2, r.top() + 39 - small.height() / 2, small);
        p.setPen(Qt::black);
        p.drawText(QRect(r.left(), r.top() + 76, cell, 30), Qt::AlignHCenter | Qt::TextWordWrap,
                   ALabel);
    };
    for (int i = 0; i < FData->Count(); ++i)
        drawCell(i, FData->Image(i), QStringLiteral("%1 %2").arg(i).arg(FData->Name(i)));
    // The dialog pictures take the cells after the TData entries.
    for (int i = 0; i < TfrmMsgDlg::DialogImageCount; ++i)
        drawCell(FData->Count() + i, TfrmMsgDlg::DialogImage(i), TfrmMsgDlg::DialogImageName(i));
    p.end();
    QVERIFY(sheet.save(QDir(dir).filePath(QStringLiteral("icons.png"))));

    // The entries at their real size, side by side, as a screen shows them.
    QImage strip(FData->Count() * 80, 70, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QPainter s(&strip);
    for (int i = 0; i < FData->Count(); ++i)
        s.drawPixmap(i * 80 + 4, 4, FData->Image(i));
    s.end();
    QVERIFY(strip.save(QDir(dir).filePath(QStringLiteral("icons-actual.png"))));
}

QTEST_MAIN(tst_DataModule)
#include "tst_DataModule.moc"

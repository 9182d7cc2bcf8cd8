#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "model/FoodClasses.h"
#include "ui/FoodImageControl.h"
#include "model/PictureCache.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Fills the image and draws a lighter ellipse inset by a sixth of each side, plus an optional
// white label centred at a sixth of the height. The corners keep the pure fill colour, which is
// why tests sample near a corner, such as pixel (2, 2) or the picture's top-left plus (4, 4).
QImage MakePicture(const QSize &ASize, const QColor &AColor, const QString &ALabel = QString())
{
    QImage image(ASize, QImage::Format_RGB32);
    image.fill(AColor);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(AColor.lighter(140));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(QPoint(0, 0), ASize)
                            .adjusted(ASize.width() / 6, ASize.height() / 6, -ASize.width() / 6,
                                      -ASize.height() / 6));
    if (!ALabel.isEmpty()) {
        QFont font;
        font.setPixelSize(ASize.height() / 6);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(0, 0), ASize), Qt::AlignCenter, ALabel);
    }
    return image;
}

Currency Money(double AValue)
{
    return Currency::FromDouble(AValue);
}

// What the diagnostic log received after the capture was made.
class TLogTail
{
public:
    // Logs a marker before measuring the file, so the remembered offset lies after the marker.
    // Text() then returns only what later code writes.
    TLogTail()
    {
        LogDebug(QStringLiteral("tst_FoodImageControl: capture"));
        FFileName = LogFileName();
        FStart = QFileInfo(FFileName).size();
    }
    QString Text() const
    {
        QFile file(FFileName);
        // An unreadable log gives an empty string, so any contains() check on it fails instead of
        // passing by accident.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        file.seek(FStart);
        return QString::fromUtf8(file.readAll());
    }

private:
    QString FFileName;
    qint64 FStart = 0;
};

// Runs the deferred deletions the tiles schedule.
void FlushDeletes()
{
    // Only DeferredDelete events are delivered, so widgets passed to deleteLater are freed without
    // running other posted work.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool IsInk(QRgb APixel)
{
    // Gray below 128 on the 0-255 scale counts as ink, which separates dark text from white or
    // light backgrounds.
    return qGray(APixel) < 128;
}

// Each of red, green and blue may differ by at most ATolerance. At the default 8, (75, 30, 10) is
// near (70, 35, 10), but (80, 35, 10) is not.
bool Near(const QColor &AColor, const QColor &AExpected, int ATolerance = 8)
{
    return qAbs(AColor.red() - AExpected.red()) <= ATolerance &&
           qAbs(AColor.green() - AExpected.green()) <= ATolerance &&
           qAbs(AColor.blue() - AExpected.blue()) <= ATolerance;
}

// First and last column of ARect holding ink, -1 for both without any.
std::pair<int, int> InkColumns(const QImage &AImage, const QRect &ARect)
{
    int first = -1;
    int last = -1;
    for (int x = ARect.left(); x <= ARect.right(); ++x) {
        for (int y = ARect.top(); y <= ARect.bottom(); ++y) {
            if (IsInk(AImage.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Where AWidget lies inside ATile's frame.
QRect RectInBorder(const TFoodImageControl &ATile, const QWidget *AWidget)
{
    // Maps the widget's origin into Border's coordinates, so the rectangle can index a grab of
    // Border directly.
    return QRect(AWidget->mapTo(ATile.Border, QPoint(0, 0)), AWidget->size());
}

} // namespace

class tst_FoodImageControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void componentName();
    void cellMargins_data();
    void cellMargins();
    void priceRule_data();
    void priceRule();
    void hidePrice();
    void descriptionPlacement_data();
    void descriptionPlacement();
    void priceChangeRealignsDescription();
    void numberColumnFitsItsText_data();
    void numberColumnFitsItsText();
    void descriptionEndsWithEllipsis_data();
    void descriptionEndsWithEllipsis();
    void descriptionOverPictureKeepsTileBackground();
    void numberAndRefreshInfo();
    void remainsAndBottomBar_data();
    void remainsAndBottomBar();
    void veilAndClick_data();
    void veilAndClick();
    void selection();
    void clear();
    void pictureSearchOrder_data();
    void pictureSearchOrder();
    void foodCodeCannotLeaveFolder_data();
    void foodCodeCannotLeaveFolder();
    void loadImage();
    void brokenAndMissingPictures_data();
    void brokenAndMissingPictures();
    void largePictureIsBounded_data();
    void largePictureIsBounded();
    void delayedLoad();
    void delayedLoadDecodesOnce();
    void replacedFileShowsNewPicture_data();
    void replacedFileShowsNewPicture();
    void lateDecodeIsDroppedWhenNotWanted();
    void shownPictureFollowsTileSize();
    void clickReloadsPicture();
    void menuHooksCreateAndDestroyTiles();
    void menuHooksPlainContainer();
    void menuWithoutContainerMakesNoTile();
    void destroyInsideOwnClick();
    void containerFreedBeforeTile();
    void renderGrid();

private:
    TFoodMenuItem *AddDish(const QString &ACategory, int ANumber, const QString &ACode,
                           const QString &AName, const QString &ADescription = QString(),
                           const QString &AAllergens = QString(), double APriceFull = 2.5,
                           double APriceSubv = -1, int ARemains = 10);
    std::unique_ptr<TFoodImageControl> MakeTile(TFoodMenuItem *AItem, bool AImageVisible,
                                                const QSize &ACell = QSize(300, 250));
    void WritePicture(const QString &AName, const QSize &ASize, const QColor &AColor);

    // FDir holds the config, the log and every picture folder for the whole run. FConfig is also
    // installed as the global Config, which cleanupTestCase clears again.
    QTemporaryDir FDir;
    QString FPictureDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TFoodMenu> FMenu;
    std::unique_ptr<QWidget> FHost;
};

void tst_FoodImageControl::initTestCase()
{
    QVERIFY(FDir.isValid());
    // The config and the log both live inside the temporary folder. Debug logging is on because
    // two tests read what the tile logs.
    FConfig = std::make_unique<TConfig>(FDir.filePath(QStringLiteral("PlateWise")));
    FConfig->SetDebugLog(true);
    Config = FConfig.get();
    LogSetExePath(FDir.filePath(QStringLiteral("PlateWise")));
    // Lets TFoodMenuItem::CreateImageControl and the menu's CreateImageControls build tiles;
    // cleanupTestCase removes the factory again.
    TFoodImageControl::RegisterFactory();
}

void tst_FoodImageControl::init()
{
    // The counter makes each folder unique even across the rows of one data-driven test, so no row
    // sees another row's pictures.
    static int run = 0;
    FPictureDir = FDir.filePath(
        QStringLiteral("pictures_%1_%2/").arg(QTest::currentTestFunction()).arg(++run));
    QDir().mkpath(FPictureDir);
    FConfig->SetPictureDir(FPictureDir);
    // The menu is built after the picture folder is set and uses the same config.
    FMenu = std::make_unique<TFoodMenu>(FConfig.get());
    FHost = std::make_unique<QWidget>();
    FHost->resize(900, 600);
}

void tst_FoodImageControl::cleanup()
{
    // The menu goes before the host and its cells. Deferred deletes are flushed last, so nothing
    // from this test is left for the next.
    FMenu.reset();
    FHost.reset();
    FlushDeletes();
}

void tst_FoodImageControl::cleanupTestCase()
{
    // Undoes initTestCase in reverse: drops the factory, resets logging and clears the global
    // Config.
    TFoodMenu::SetImageControlFactory(nullptr);
    LogReset();
    Config = nullptr;
}

// Prices reach the menu as text with two decimals. A negative value becomes "-1", which the tests
// use for a missing price. For example, 2.5 becomes "2.50" and -1 stays "-1".
TFoodMenuItem *tst_FoodImageControl::AddDish(const QString &ACategory, int ANumber,
                                             const QString &ACode, const QString &AName,
                                             const QString &ADescription, const QString &AAllergens,
                                             double APriceFull, double APriceSubv, int ARemains)
{
    const auto price = [](double AValue) {
        return AValue < 0 ? QStringLiteral("-1") : QString::number(AValue, 'f', 2);
    };
    return FMenu->AddItem(ACategory, QString(), QString::number(ANumber), ACode, AName,
                          ADescription, AAllergens, price(APriceFull), price(APriceSubv),
                          QString::number(ARemains));
}

std::unique_ptr<TFoodImageControl>
tst_FoodImageControl::MakeTile(TFoodMenuItem *AItem, bool AImageVisible, const QSize &ACell)
{
    // Each tile gets its own cell under FHost. The cell stays with the host, while the returned
    // unique_ptr owns the tile.
    auto *cell = new QWidget(FHost.get());
    cell->resize(ACell);
    auto tile = std::make_unique<TFoodImageControl>(AItem, AImageVisible, cell);
    // MainLayout is sized to the cell explicitly, so the tile is laid out before anything is
    // shown.
    tile->MainLayout->resize(ACell);
    return tile;
}

void tst_FoodImageControl::WritePicture(const QString &AName, const QSize &ASize,
                                        const QColor &AColor)
{
    const QString path = FPictureDir + AName;
    const QString suffix = QFileInfo(AName).suffix().toLower();
    // The save format follows the suffix, upper-cased, with "jpeg" mapped to "JPG". A failed save
    // fails the test with the path as the message.
    QVERIFY2(MakePicture(ASize, AColor)
                 .save(path, suffix == QLatin1String("jpeg")
                                 ? "JPG"
                                 : suffix.toUpper().toLatin1().constData()),
             qPrintable(path));
}

// ---------------------------------------------------------------------------------------------

void tst_FoodImageControl::componentName()
{
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 7, QStringLiteral("700"), QStringLiteral("Guláš"));
    // The name is FoodImageControl, the dish number, an underscore, then five characters in the
    // pattern lower, upper, lower, digit, upper.
    const QRegularExpression form(QStringLiteral("^FoodImageControl7_[a-z][A-Z][a-z][0-9][A-Z]$"));
    QSet<QString> names;
    std::vector<std::unique_ptr<TFoodImageControl>> tiles;
    for (int i = 0; i < 12; ++i) {
        tiles.push_back(MakeTile(dish, true));
        const QString name = tiles.back()->objectName();
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
        QCOMPARE(tiles.back()->MainLayout->objectName(), QStringLiteral("MainLayout_") + name);
        names.insert(name);
    }
    // Twelve tiles of the same dish must all get different names. MainLayout's name is built from
    // the tile's own name.
    QCOMPARE(names.size(), 12);
}

void tst_FoodImageControl::cellMargins_data()
{
    // The margins centre a tile of at most 400 x 300 in its cell: half the excess on each side,
    // and zero where the cell is no larger. For example, 800 x 250 has 400 px spare width, so 200
    // on each side and none vertically.
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QMargins>("margins");
    QTest::newRow("600x500") << QSize(600, 500) << QMargins(100, 100, 100, 100);
    QTest::newRow("smaller than a tile") << QSize(300, 200) << QMargins(0, 0, 0, 0);
    QTest::newRow("exactly a tile") << QSize(400, 300) << QMargins(0, 0, 0, 0);
    QTest::newRow("wide only") << QSize(800, 250) << QMargins(200, 0, 200, 0);
    QTest::newRow("high only") << QSize(350, 700) << QMargins(0, 200, 0, 200);
}

void tst_FoodImageControl::cellMargins()
{
    QFETCH(QSize, cell);
    QFETCH(QMargins, margins);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("1"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true, cell);
    QCOMPARE(tile->MainLayout->contentsMargins(), margins);
    // The frame sits 1 px inside the margins, so the tile is at most 400 x 300 and centred.
    const QRect border = tile->Border->geometry();
    QCOMPARE(border, QRect(QPoint(0, 0), cell).marginsRemoved(margins).adjusted(1, 1, -1, -1));
    QVERIFY(border.width() <= 400 && border.height() <= 300);

    // The margins follow the cell (resize events reach shown widgets).
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));
    // After show, resizing MainLayout alone updates the margins, with no further call from the
    // test.
    tile->MainLayout->resize(600, 500);
    QCOMPARE(tile->MainLayout->contentsMargins(), QMargins(100, 100, 100, 100));
}

void tst_FoodImageControl::priceRule_data()
{
    // With limit "1" the subsidised price is shown; with "0" the full price is shown. A full price
    // in a canteen where ordering is mandatory is red, otherwise black. A dish without a
    // subsidised price (-1) falls back to the full price, in red, even with limit 1. Texts start
    // with a space and use a decimal comma.
    QTest::addColumn<double>("full");
    QTest::addColumn<double>("subv");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::newRow("subsidised in mandatory canteen")
        << 3.10 << 1.20 << "1" << true << " 1,20" << QColor(Qt::black);
    QTest::newRow("full price in mandatory canteen")
        << 3.10 << 1.20 << "0" << true << " 3,10" << QColor(Qt::red);
    QTest::newRow("full price, canteen not mandatory")
        << 3.10 << 1.20 << "0" << false << " 3,10" << QColor(Qt::black);
    QTest::newRow("subsidised equal to full price")
        << 2.00 << 2.00 << "1" << true << " 2,00" << QColor(Qt::black);
    QTest::newRow("limit without subsidised price")
        << 2.50 << -1.0 << "1" << true << " 2,50" << QColor(Qt::red);
}

void tst_FoodImageControl::priceRule()
{
    QFETCH(double, full);
    QFETCH(double, subv);
    QFETCH(QString, limit);
    QFETCH(bool, mandatory);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    // Only the third argument, the limit, varies between rows.
    FMenu->SetLimits(QStringLiteral("10"), QStringLiteral("100"), limit, QString(), QString(),
                     QString(), QString(), QString(), QString());
    FMenu->SetCanteenOrderMandatory(mandatory);
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 1, QStringLiteral("1"),
                                  QStringLiteral("Rezeň"), QString(), QString(), full, subv);
    auto tile = MakeTile(dish, true);
    QCOMPARE(tile->LabelPrice->text(), text);
    QCOMPARE(tile->LabelPrice->color(), color);
}

void tst_FoodImageControl::hidePrice()
{
    TFoodMenuItem *missing = AddDish(QStringLiteral("A"), 1, QStringLiteral("1"),
                                     QStringLiteral("Bez ceny"), QString(), QString(), -1, -1);
    auto noPrice = MakeTile(missing, true);
    // A dish with no price at all shows a lone space.
    QCOMPARE(noPrice->LabelPrice->text(), QStringLiteral(" "));

    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 2, QStringLiteral("2"),
                                  QStringLiteral("Rezeň"), QString(), QString(), 4.2);
    auto tile = MakeTile(dish, true);
    QCOMPARE(tile->LabelPrice->text(), QStringLiteral(" 4,20"));
    FMenu->HidePrices();
    // The menu's HidePrices does not reach a tile made with MakeTile; only the tile's own
    // HidePrice blanks it. The bool argument of HidePrice and ShowPrice decides whether the
    // description is realigned.
    QCOMPARE(tile->LabelPrice->text(), QStringLiteral(" 4,20"));
    tile->HidePrice(false);
    QCOMPARE(tile->LabelPrice->text(), QStringLiteral(" "));
    tile->ShowPrice(false);
    QCOMPARE(tile->LabelPrice->text(), QStringLiteral(" 4,20"));
}

void tst_FoodImageControl::descriptionPlacement_data()
{
    // With a picture, the description sits beside the name on TextLayout as long as the name fits,
    // and moves under the top bar on Border when the name needs the room. Without a picture it
    // stays on TextLayout. An empty description hides both labels.
    QTest::addColumn<bool>("imageVisible");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shown");
    QTest::newRow("picture, short name") << true << "Guláš"
                                         << "300 g"
                                         << "LabelInfoOnTextLayout";
    QTest::newRow("picture, long name")
        << true << "Bravčový rezeň so zemiakovou kašou a uhorkovým šalátom"
        << "150 g / 250 g"
        << "LabelInfoOnBorder";
    QTest::newRow("no picture, long name")
        << false << "Bravčový rezeň so zemiakovou kašou a uhorkovým šalátom"
        << "150 g"
        << "LabelInfoOnTextLayout";
    QTest::newRow("no description") << true << "Guláš"
                                    << ""
                                    << "";
}

void tst_FoodImageControl::descriptionPlacement()
{
    QFETCH(bool, imageVisible);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, shown);
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 3, QStringLiteral("3"), name, description);
    auto tile = MakeTile(dish, imageVisible, QSize(400, 300));
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));

    TFoodImageControl::TText *onText = tile->LabelInfoOnTextLayout;
    TFoodImageControl::TText *onBorder = tile->LabelInfoOnBorder;
    QCOMPARE(onText->isVisible(), shown == QLatin1String("LabelInfoOnTextLayout"));
    QCOMPARE(onBorder->isVisible(), shown == QLatin1String("LabelInfoOnBorder"));
    if (shown.isEmpty())
        return;
    TFoodImageControl::TText *label =
        shown == QLatin1String("LabelInfoOnBorder") ? onBorder : onText;
    QCOMPARE(label->text(), description);
    QCOMPARE(label->height(), 15);
    QCOMPARE(label->font().pixelSize(), 12);
    QVERIFY(!label->wordWrap());
    QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    if (label == onBorder) {
        // Just below the top bar, from the number's right edge, 8 px from the right.
        QCOMPARE(label->y(), tile->TopLayout->y() + tile->TopLayout->height());
        QCOMPARE(label->x(), tile->LabelNumber->width() + 5);
        QCOMPARE(tile->Border->width() - label->geometry().right() - 1, 8);
        QVERIFY(tile->LabelName->width() < tile->LabelName->TextWidth());
    } else {
        QCOMPARE(label->parentWidget(), tile->TextLayout);
        // On TextLayout the label sits on its bottom line. Without a picture it keeps 3 px on both
        // sides.
        QCOMPARE(label->geometry().bottom(), tile->TextLayout->height() - 1);
        if (!imageVisible) {
            QCOMPARE(label->x(), 3);
            QCOMPARE(tile->TextLayout->width() - label->geometry().right() - 1, 3);
        }
    }
}

void tst_FoodImageControl::priceChangeRealignsDescription()
{
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 3, QStringLiteral("3"), QStringLiteral("x"),
                                  QStringLiteral("200 g"), QString(), 12.5);
    auto tile = MakeTile(dish, true, QSize(400, 300));
    // Hiding the price gives LabelName the price's room, so it must get wider.
    const int withPrice = tile->LabelName->width();
    tile->HidePrice(true);
    const int withoutPrice = tile->LabelName->width();
    QVERIFY2(withoutPrice > withPrice, "the name gains the price's room");

    // A name that fits only while the price is hidden.
    const QFontMetrics metrics(tile->LabelName->font());
    QString name = QStringLiteral("Knedľa");
    // Appends 'a' until the name is just wider than the room left with the price shown. For
    // example, with 200 px shown and 240 px hidden, it stops at the first length past 200 px,
    // which must still fit 240.
    while (metrics.horizontalAdvance(name) <= withPrice)
        name += QLatin1Char('a');
    QVERIFY(metrics.horizontalAdvance(name) <= withoutPrice);
    tile->ShowFoodName(name);
    QCOMPARE(tile->LabelName->text(), name);

    // With the price hidden the name fits, so the description goes beside it. ShowPrice(false)
    // narrows the name but keeps that placement. ShowPrice(true) realigns and moves the
    // description under the top bar.
    tile->RealignDescription();
    QVERIFY(!tile->LabelInfoOnTextLayout->isHidden());
    QVERIFY(tile->LabelInfoOnBorder->isHidden());
    tile->ShowPrice(false);
    QVERIFY2(!tile->LabelInfoOnTextLayout->isHidden(), "no realign was asked for");
    tile->ShowPrice(true);
    QVERIFY(tile->LabelInfoOnTextLayout->isHidden());
    QVERIFY(!tile->LabelInfoOnBorder->isHidden());
}

void tst_FoodImageControl::numberColumnFitsItsText_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("one digit") << 7;
    QTest::newRow("two digits") << 10;
    QTest::newRow("three digits") << 128;
}

void tst_FoodImageControl::numberColumnFitsItsText()
{
    QFETCH(int, number);
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), number, QStringLiteral("1"),
                                  QStringLiteral("Miešaný šalát"), QStringLiteral("150 g"));
    auto tile = MakeTile(dish, true, QSize(400, 300));
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));

    // Measured on a grab of Border, so the check is against what is painted, not against label
    // geometry.
    const QImage shot = tile->Border->grab().toImage();
    const QRect column = RectInBorder(*tile, tile->LabelNumber);
    const auto [numberFirst, numberLast] = InkColumns(shot, column);
    const auto [nameFirst, nameLast] = InkColumns(shot, RectInBorder(*tile, tile->LabelName));
    QVERIFY(numberFirst >= 0 && nameFirst >= 0);
    // The number's ink must lie strictly inside its column, and more than 4 px must separate it
    // from the name's ink. The column is at least 35 px wide, and exactly 35 for one digit.
    QVERIFY2(numberFirst > column.left() && numberLast < column.right(),
             "the whole number is drawn inside its column");
    QVERIFY2(
        nameFirst - numberLast > 4,
        qPrintable(
            QStringLiteral("only %1 px between number and name").arg(nameFirst - numberLast - 1)));
    QVERIFY(column.width() >= 35);
    if (number < 10)
        QCOMPARE(column.width(), 35);
}

void tst_FoodImageControl::descriptionEndsWithEllipsis_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("beside the name") << "Guláš"
                                     << "LabelInfoOnTextLayout";
    QTest::newRow("under the top bar") << "Bravčový rezeň so zemiakovou kašou a uhorkovým šalátom"
                                       << "LabelInfoOnBorder";
}

void tst_FoodImageControl::descriptionEndsWithEllipsis()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    const QString description =
        QStringLiteral("150 g bravčového mäsa, 250 g zemiakovej kaše, uhorkový šalát s cibuľou, "
                       "koprom a citrónom");
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 3, QStringLiteral("3"), name, description);
    auto tile = MakeTile(dish, true, QSize(400, 300));
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));
    auto *shown = tile->Border->findChild<TFoodImageControl::TText *>(label);
    QVERIFY(shown && shown->isVisible());
    // The long text must not fit either label, whichever placement the row's name leads to.
    QVERIFY2(shown->TextWidth() > shown->width(), "the description must not fit");
    // Nothing is lost: the whole text stays with the label.
    QCOMPARE(shown->text(), description);
    QCOMPARE(shown->accessibleName(), description);

    // Painted: the text cut to the label's width with an ellipsis, not clipped mid-letter.
    const QImage painted = tile->Border->grab().toImage().copy(RectInBorder(*tile, shown));
    const QString elided =
        shown->fontMetrics().elidedText(description, Qt::ElideRight, shown->width());
    // U+2026 is the ellipsis character. Checking for it proves the reference text really was
    // shortened.
    QVERIFY(elided.endsWith(QChar(0x2026)));
    QImage expected(painted.size(), painted.format());
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setFont(shown->font());
    painter.setPen(Qt::black);
    painter.drawText(expected.rect(), static_cast<int>(shown->alignment()) | Qt::TextSingleLine,
                     elided);
    painter.end();
    // The painted area must equal, pixel for pixel, the elided text drawn on white in the label's
    // font and alignment on a single line. Any clipping mid-letter or any other background fails
    // the comparison.
    QCOMPARE(painted, expected);
}

void tst_FoodImageControl::descriptionOverPictureKeepsTileBackground()
{
    const QColor dark(70, 35, 10);
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 3, QStringLiteral("33"),
                                  QStringLiteral("Bravčový rezeň so zemiakovou kašou a uhorkovým "
                                                 "šalátom"),
                                  QStringLiteral("150 g / 250 g"));
    auto tile = MakeTile(dish, true, QSize(400, 300));
    // As large as its place, so the picture reaches up to the top bar.
    WritePicture(QStringLiteral("33.png"), tile->Image->size(), dark);
    // An empty folder argument makes the tile look for the dish code in the configured picture
    // folder.
    tile->LoadImage(QString());
    QVERIFY(tile->HasPicture());
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));

    TFoodImageControl::TText *label = tile->LabelInfoOnBorder;
    QVERIFY(label->isVisible());
    const QRect labelArea = RectInBorder(*tile, label);
    const QRect over = labelArea & tile->Image->PictureRect().translated(
                                       RectInBorder(*tile, tile->Image).topLeft());
    QVERIFY2(!over.isEmpty(), "the description lies over the picture");
    const QImage shot = tile->Border->grab().toImage();
    int picture = 0;
    int ink = 0;
    for (int y = over.top(); y <= over.bottom(); ++y) {
        for (int x = over.left(); x <= over.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (Near(QColor(pixel), dark))
                ++picture;
            else if (IsInk(pixel))
                ++ink;
        }
    }
    // Inside the overlap, no pixel may be near the picture colour and some must be ink. The label
    // paints the tile's own background behind its text.
    QVERIFY2(picture == 0,
             qPrintable(QStringLiteral("%1 picture pixels behind the text").arg(picture)));
    QVERIFY(ink > 0);
    // The picture still shows right below the description.
    QVERIFY(Near(QColor(shot.pixel(over.center().x(), labelArea.bottom() + 3)), dark));
}

void tst_FoodImageControl::numberAndRefreshInfo()
{
    // Created with number 0, the tile shows the number empty and leaves it out of the accessible
    // name.
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 0, QStringLiteral("5"),
                                  QStringLiteral("Polievka"), QString(), QStringLiteral("1, 7"));
    auto tile = MakeTile(dish, true);
    QCOMPARE(tile->LabelNumber->text(), QString());
    QCOMPARE(tile->LabelRemains->text(), QStringLiteral(" 10 ks"));
    // The touch area is named after what a person reads on the tile.
    QCOMPARE(tile->Border->accessibleName(),
             QStringLiteral("Polievka, %1, 10 ks").arg(FormatPrice(dish->Price())));

    dish->SetFoodName(QStringLiteral("Kapustnica"));
    dish->SetFoodAllergens(QString());
    dish->SetRemains(0);
    // After RefreshInfo(true), number 0 shows as "0" and joins the accessible name. With no
    // allergens and 0 portions, the bottom bar hides.
    tile->RefreshInfo(true);
    QCOMPARE(tile->LabelNumber->text(), QStringLiteral("0"));
    QCOMPARE(tile->LabelName->text(), QStringLiteral("Kapustnica"));
    QCOMPARE(tile->LabelAllergens->text(), QStringLiteral(" "));
    QCOMPARE(tile->LabelRemains->text(), QStringLiteral(" "));
    QVERIFY(tile->BottomBar->isHidden());

    dish->SetRemains(3);
    tile->RefreshInfo(false);
    // RefreshInfo(false) leaves the remains blank even with 3 portions left; only
    // RefreshInfo(true) fills them in.
    QCOMPARE(tile->LabelRemains->text(), QStringLiteral(" "));
    tile->RefreshInfo(true);
    QCOMPARE(tile->LabelRemains->text(), QStringLiteral(" 3 ks"));
    QVERIFY(!tile->BottomBar->isHidden());
    QCOMPARE(tile->Border->accessibleName(),
             QStringLiteral("0, Kapustnica, %1, 3 ks").arg(FormatPrice(dish->Price())));
}

void tst_FoodImageControl::remainsAndBottomBar_data()
{
    // The bottom bar is a 20 px child of Image. It shows when there are allergens or a positive
    // count of portions. A count of 0 or -1 shows a lone space. Allergens get the "Alergény: "
    // prefix.
    QTest::addColumn<int>("remains");
    QTest::addColumn<QString>("allergens");
    QTest::addColumn<QString>("allergensText");
    QTest::addColumn<QString>("remainsText");
    QTest::addColumn<bool>("bar");
    QTest::newRow("closed, no allergens") << 0 << ""
                                          << " "
                                          << " " << false;
    QTest::newRow("closed, allergens") << 0 << "1, 3, 7"
                                       << " Alergény: 1, 3, 7"
                                       << " " << true;
    QTest::newRow("portions left") << 12 << ""
                                   << " "
                                   << " 12 ks" << true;
    QTest::newRow("remains unknown") << -1 << ""
                                     << " "
                                     << " " << false;
}

void tst_FoodImageControl::remainsAndBottomBar()
{
    QFETCH(int, remains);
    QFETCH(QString, allergens);
    QFETCH(QString, allergensText);
    QFETCH(QString, remainsText);
    QFETCH(bool, bar);
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 1, QStringLiteral("1"),
                                  QStringLiteral("Rezeň"), QString(), allergens, 2.5, -1, remains);
    auto tile = MakeTile(dish, true);
    QCOMPARE(tile->LabelAllergens->text(), allergensText);
    QCOMPARE(tile->LabelRemains->text(), remainsText);
    QCOMPARE(!tile->BottomBar->isHidden(), bar);
    QCOMPARE(tile->BottomBar->parentWidget(), static_cast<QWidget *>(tile->Image));
    QCOMPARE(tile->BottomBar->height(), 20);
}

void tst_FoodImageControl::veilAndClick_data()
{
    // Only 0 portions veils the tile and ignores touches. -1 means the count is unknown and
    // behaves like portions left.
    QTest::addColumn<int>("remains");
    QTest::addColumn<bool>("veil");
    QTest::addColumn<bool>("reacts");
    QTest::newRow("no portion left") << 0 << true << false;
    QTest::newRow("remains unknown (-1)") << -1 << false << true;
    QTest::newRow("portions left") << 4 << false << true;
}

void tst_FoodImageControl::veilAndClick()
{
    QFETCH(int, remains);
    QFETCH(bool, veil);
    QFETCH(bool, reacts);
    QStringList clicks;
    FMenu->SetItemClickProc([&clicks](const QString &ACode, int AIndex) {
        clicks << QStringLiteral("%1@%2").arg(ACode).arg(AIndex);
    });
    // A first dish is added, so the tapped dish is at index 1. "200@1" then proves the click
    // reports the dish's position in the menu.
    AddDish(QStringLiteral("A"), 1, QStringLiteral("100"), QStringLiteral("Prvé"));
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 2, QStringLiteral("200"),
                                  QStringLiteral("Druhé"), QString(), QString(), 2.5, -1, remains);
    auto tile = MakeTile(dish, true);
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));

    QCOMPARE(tile->Overlay != nullptr, veil);
    if (veil) {
        QCOMPARE(tile->Overlay->FillColor(), QColor(Qt::white));
        QCOMPARE(tile->Overlay->Opacity(), 0.7);
        QVERIFY(tile->Overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The veil is white at 0.7 opacity, inset 5 px inside Border, and lets mouse events
        // through.
        QCOMPARE(tile->Overlay->geometry(), tile->Border->rect().adjusted(5, 5, -5, -5));
    }
    // Touches land on the frame whatever element lies under the finger.
    const QPoint centre = tile->Border->rect().center();
    QCOMPARE(tile->Border->childAt(centre), nullptr);
    QTest::mouseClick(tile->Border, Qt::LeftButton, {}, centre);
    // The click goes to Border's centre, where no child widget lies.
    QCOMPARE(clicks, reacts ? QStringList{QStringLiteral("200@1")} : QStringList());
}

void tst_FoodImageControl::selection()
{
    TFoodMenuItem *ordered =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("1"), QStringLiteral("Rezeň"));
    ordered->SetOrdered(true);
    auto tile = MakeTile(ordered, true);
    QVERIFY(tile->Selected());
    // An ordered dish starts selected, with a 5 px frame in selection blue.
    QCOMPARE(tile->Border->FrameColor(), QColor(0x46, 0x98, 0xCB));
    QCOMPARE(tile->Border->FrameThickness(), 5);

    // What is painted: the frame band in selection blue, white inside.
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));
    QImage shot = tile->Border->grab().toImage();
    // x = 2 and width - 3 both fall inside the 5 px band on the left and right edges.
    QCOMPARE(QColor(shot.pixel(2, shot.height() / 2)), QColor(0x46, 0x98, 0xCB));
    QCOMPARE(QColor(shot.pixel(shot.width() - 3, shot.height() / 2)), QColor(0x46, 0x98, 0xCB));

    tile->SetSelected(false);
    QVERIFY(!tile->Selected());
    // Deselected, the frame colour is fully transparent, so the band shows the white tile behind
    // it.
    QCOMPARE(tile->Border->FrameColor().alpha(), 0);
    shot = tile->Border->grab().toImage();
    QCOMPARE(QColor(shot.pixel(2, shot.height() / 2)), QColor(Qt::white));

    tile->Select();
    QVERIFY(tile->Selected());
    tile->Unselect();
    QVERIFY(!tile->Selected());
}

void tst_FoodImageControl::clear()
{
    WritePicture(QStringLiteral("8.png"), QSize(120, 90), Qt::darkGreen);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 8, QStringLiteral("8"), QStringLiteral("Rezeň"),
                QStringLiteral("150 g"), QStringLiteral("1"));
    auto tile = MakeTile(dish, true);
    tile->LoadImage(QString());
    QVERIFY(tile->HasPicture());
    // Clear blanks every text label to a single space and drops the picture.
    tile->Clear();
    for (TFoodImageControl::TText *label :
         {tile->LabelNumber, tile->LabelName, tile->LabelPrice, tile->LabelInfoOnTextLayout,
          tile->LabelInfoOnBorder, tile->LabelAllergens, tile->LabelRemains})
        QCOMPARE(label->text(), QStringLiteral(" "));
    QVERIFY(!tile->HasPicture());
}

void tst_FoodImageControl::pictureSearchOrder_data()
{
    // For code 12, png and bmp are both tried before jpg, and jpg before jpeg. The suffix may be
    // upper case. gif is not tried, and 120.png does not match code 12.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("png before jpg") << QStringList{"12.jpg", "12.png"} << "12.png";
    QTest::newRow("bmp before jpg") << QStringList{"12.jpg", "12.bmp"} << "12.bmp";
    QTest::newRow("jpg before jpeg") << QStringList{"12.jpeg", "12.jpg"} << "12.jpg";
    QTest::newRow("jpeg alone") << QStringList{"12.jpeg"} << "12.jpeg";
    QTest::newRow("stored in upper case") << QStringList{"12.JPG"} << "12.JPG";
    QTest::newRow("other format ignored") << QStringList{"12.gif", "120.png"} << "";
    QTest::newRow("none") << QStringList{} << "";
}

void tst_FoodImageControl::pictureSearchOrder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    for (const QString &file : std::as_const(files)) {
        if (file.endsWith(QLatin1String(".gif"))) {
            // The gif holds only a header, enough for the file to exist; every other file is a
            // real picture.
            QFile gif(FPictureDir + file);
            QVERIFY(gif.open(QIODevice::WriteOnly));
            gif.write("GIF89a");
        } else {
            WritePicture(file, QSize(40, 30), Qt::blue);
        }
    }
    // A folder named like a candidate is not a picture.
    QDir(FPictureDir).mkdir(QStringLiteral("12.png.d"));

    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("12"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true);
    // An empty argument searches the configured folder.
    tile->SetImageFileName(QString());
    QCOMPARE(tile->ImageFileName(), expected.isEmpty() ? QString() : FPictureDir + expected);

    // An explicit folder wins over the configured one.
    QTemporaryDir other;
    // An explicit folder with no picture gives an empty name rather than falling back to the
    // configured folder.
    tile->SetImageFileName(other.path() + QLatin1Char('/'));
    QCOMPARE(tile->ImageFileName(), QString());
}

void tst_FoodImageControl::foodCodeCannotLeaveFolder_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("parent folder") << "../outside";
    QTest::newRow("absolute") << "/tmp/outside";
    QTest::newRow("backslash") << "..\\outside";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("empty") << "";
}

void tst_FoodImageControl::foodCodeCannotLeaveFolder()
{
    QFETCH(QString, code);
    // A picture the code would reach if it were used as a path.
    QVERIFY(MakePicture(QSize(20, 20), Qt::red).save(FDir.filePath(QStringLiteral("outside.png"))));
    TFoodMenuItem *dish = AddDish(QStringLiteral("A"), 1, code, QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true);
    tile->LoadImage(QString());
    QCOMPARE(tile->ImageFileName(), QString());
    QVERIFY(!tile->HasPicture());
}

void tst_FoodImageControl::loadImage()
{
    WritePicture(QStringLiteral("31.jpg"), QSize(160, 120), QColor(200, 40, 40));
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("31"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true, QSize(400, 300));
    QVERIFY(!tile->HasPicture());
    tile->LoadImage(QString());
    QCOMPARE(tile->ImageFileName(), FPictureDir + QStringLiteral("31.jpg"));
    QVERIFY(tile->HasPicture());
    // A 160 x 120 file is kept at its own size, and only its drawing is scaled.
    QCOMPARE(tile->Image->Picture().size(), QSize(160, 120));

    // Fitted into the picture area with its aspect ratio, centred.
    const QRect drawn = tile->Image->PictureRect();
    const QSize area = tile->Image->size();
    QVERIFY(drawn.width() == area.width() || drawn.height() == area.height());
    // One side fills the area. The ratio holds within one pixel: one pixel of height changes h *
    // 160 by 160. The left and right gaps, and the top and bottom gaps, differ by at most 1.
    QVERIFY(qAbs(drawn.width() * 120 - drawn.height() * 160) <= 160);
    QVERIFY(qAbs(drawn.left() - (area.width() - drawn.right() - 1)) <= 1);
    QVERIFY(qAbs(drawn.top() - (area.height() - drawn.bottom() - 1)) <= 1);

    tile->ClearImage();
    QVERIFY(!tile->HasPicture());
    // ClearImage drops the picture but keeps the file name.
    QCOMPARE(tile->ImageFileName(), FPictureDir + QStringLiteral("31.jpg"));
}

void tst_FoodImageControl::brokenAndMissingPictures_data()
{
    QTest::addColumn<bool>("delayed");
    QTest::newRow("loaded now") << false;
    QTest::newRow("delayed load") << true;
}

// Runs three loads, directly or through the delay: a file that is not a picture, an empty file and
// a missing file. None of them may leave a picture. The log must record each case in its own form,
// and the broken file must never be reported as missing.
void tst_FoodImageControl::brokenAndMissingPictures()
{
    QFETCH(bool, delayed);
    QFile broken(FPictureDir + QStringLiteral("40.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a picture");
    broken.close();
    QFile empty(FPictureDir + QStringLiteral("41.png"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    const TLogTail tail;
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("40"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true);
    const auto load = [&](const QString &AFileName) {
        if (!delayed) {
            tile->LoadImageFromFile(AFileName);
            return true;
        }
        tile->LoadImageDelayed(AFileName);
        // The delayed load is finished only when the tile's timer has stopped and the cache has no
        // decode pending.
        return QTest::qWaitFor([&] {
            return !tile->ImageDelayedLoadTimer->isActive() &&
                   TPictureCache::Instance()->Pending() == 0;
        });
    };
    // 40.png exists even though it is broken, so the search still picks it.
    tile->SetImageFileName(QString());
    QCOMPARE(tile->ImageFileName(), FPictureDir + QStringLiteral("40.png"));
    QVERIFY(load(QString()));
    QVERIFY(!tile->HasPicture());

    QVERIFY(load(FPictureDir + QStringLiteral("41.png")));
    QVERIFY(!tile->HasPicture());
    const QString missing = FPictureDir + QStringLiteral("missing.png");
    QVERIFY(load(missing));
    QVERIFY(!tile->HasPicture());

    const QString log = tail.Text();
    const QString name = tile->objectName();
    QVERIFY2(log.contains(QStringLiteral("  !!") + name + QStringLiteral(".LoadImageFromFile: ")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("  ") + name + QStringLiteral(" bitmap is empty")),
             qPrintable(log));
    QVERIFY2(log.contains(name + QStringLiteral(".LoadImageFromFile: FILE DOES NOT EXISTS \"") +
                          missing + QLatin1Char('"')),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("FILE DOES NOT EXISTS \"") + FPictureDir +
                           QStringLiteral("40.png")),
             "the broken file exists");
}

void tst_FoodImageControl::largePictureIsBounded_data()
{
    // A 3000 x 1500 file is decoded scaled to fit its place with the 2:1 ratio, so 288 px wide
    // gives 144 px high. With an empty cell there is no place to fit yet, and this file is held to
    // 800 x 400.
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QSize>("kept");
    // 288 x 199 px for the picture: decoded at that size, not at the file's.
    QTest::newRow("fitted to its place") << QSize(300, 250) << QSize(288, 144);
    QTest::newRow("no place yet") << QSize(0, 0) << QSize(800, 400);
}

void tst_FoodImageControl::largePictureIsBounded()
{
    QFETCH(QSize, cell);
    QFETCH(QSize, kept);
    WritePicture(QStringLiteral("50.png"), QSize(3000, 1500), Qt::darkYellow);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("50"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true, cell);
    tile->LoadImage(QString());
    QVERIFY(tile->HasPicture());
    QCOMPARE(tile->Image->Picture().size(), kept);
    // The corner keeps the fill colour, so the scaled copy really comes from the file.
    QCOMPARE(QColor(tile->Image->Picture().pixel(2, 2)), QColor(Qt::darkYellow));
}

void tst_FoodImageControl::delayedLoad()
{
    WritePicture(QStringLiteral("60.png"), QSize(80, 60), Qt::darkCyan);
    WritePicture(QStringLiteral("61.png"), QSize(60, 80), Qt::darkMagenta);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("60"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true);
    // The name is resolved without loading, and no timer exists before the first delayed request.
    tile->SetImageFileName(QString());
    QVERIFY(!tile->ImageDelayedLoadTimer);
    tile->RefreshImage();
    // RefreshImage creates the timer and only starts it. The picture arrives after the 10 ms timer
    // fires, and the timer is then inactive.
    QVERIFY2(!tile->HasPicture(), "loaded outside the asking event");
    QVERIFY(tile->ImageDelayedLoadTimer);
    QCOMPARE(tile->ImageDelayedLoadTimer->objectName(),
             tile->objectName() + QStringLiteral("_DelayedLoadTimer"));
    QCOMPARE(tile->ImageDelayedLoadTimer->interval(), 10);
    QTRY_VERIFY(tile->HasPicture());
    QVERIFY(!tile->ImageDelayedLoadTimer->isActive());
    QCOMPARE(tile->Image->Picture().size(), QSize(80, 60));

    // Another file becomes the tile's file.
    tile->LoadImageDelayed(FPictureDir + QStringLiteral("61.png"));
    // LoadImageDelayed switches the tile's file name at once; the new picture follows later.
    QCOMPARE(tile->ImageFileName(), FPictureDir + QStringLiteral("61.png"));
    QTRY_COMPARE(tile->Image->Picture().size(), QSize(60, 80));
}

void tst_FoodImageControl::delayedLoadDecodesOnce()
{
    WritePicture(QStringLiteral("62.png"), QSize(800, 600), Qt::darkCyan);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("62"), QStringLiteral("Rezeň"));
    auto first = MakeTile(dish, true, QSize(400, 300));
    first->SetImageFileName(QString());
    first->RefreshImage();
    // Firing the timer slot by hand starts the decode on a worker thread, so right after the call
    // there is still no picture.
    first->ImageDelayedLoadTimerTimer();
    QVERIFY2(!first->HasPicture(), "decoded on a worker thread");
    QTRY_VERIFY(first->HasPicture());
    // The picture is stored scaled to the Image area, not at the file's 800 x 600.
    QCOMPARE(first->Image->Picture().size(),
             QSize(800, 600).scaled(first->Image->size(), Qt::KeepAspectRatio));

    // The next tile in the same place, as after a return to the category, shows it at once.
    first.reset();
    auto next = MakeTile(dish, true, QSize(400, 300));
    next->SetImageFileName(QString());
    next->RefreshImage();
    next->ImageDelayedLoadTimerTimer();
    // A new tile of the same dish and size gets the picture within the same call, because it was
    // decoded before and is reused.
    QVERIFY2(next->HasPicture(), "decoded before");
    QCOMPARE(QColor(next->Image->Picture().pixel(2, 2)), QColor(Qt::darkCyan));
}

void tst_FoodImageControl::replacedFileShowsNewPicture_data()
{
    QTest::addColumn<bool>("delayed");
    QTest::newRow("loaded now") << false;
    QTest::newRow("delayed load") << true;
}

void tst_FoodImageControl::replacedFileShowsNewPicture()
{
    QFETCH(bool, delayed);
    // Same dimensions as BMP: the same number of bytes, so only the time tells them apart.
    const QString file = FPictureDir + QStringLiteral("63.bmp");
    WritePicture(QStringLiteral("63.bmp"), QSize(120, 90), Qt::darkGreen);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("63"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true, QSize(400, 300));
    const auto seen = [&tile] {
        return tile->HasPicture() ? QColor(tile->Image->Picture().pixel(2, 2)) : QColor();
    };
    tile->LoadImage(QString());
    QCOMPARE(seen(), QColor(Qt::darkGreen));

    // The folder sync replaces the file while the kiosk runs.
    const qint64 bytes = QFileInfo(file).size();
    const QDateTime written = QFileInfo(file).lastModified();
    WritePicture(QStringLiteral("63.bmp"), QSize(120, 90), Qt::darkRed);
    QFile replaced(file);
    QVERIFY(replaced.open(QIODevice::ReadWrite));
    // The modification time is moved 60 s ahead, so the replaced file differs from the first only
    // in time and not in size.
    QVERIFY(replaced.setFileTime(written.addSecs(60), QFileDevice::FileModificationTime));
    replaced.close();
    QCOMPARE(QFileInfo(file).size(), bytes);

    if (delayed)
        tile->RefreshImage();
    else
        tile->LoadImageFromFile(QString());
    // Both the direct and the delayed path must show the new colour instead of the picture decoded
    // before.
    QTRY_COMPARE(seen(), QColor(Qt::darkRed));
}

void tst_FoodImageControl::lateDecodeIsDroppedWhenNotWanted()
{
    WritePicture(QStringLiteral("64.png"), QSize(800, 600), Qt::darkCyan);
    WritePicture(QStringLiteral("65.png"), QSize(80, 60), Qt::darkMagenta);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("64"), QStringLiteral("Rezeň"));
    TPictureCache *cache = TPictureCache::Instance();

    // The tile is freed while its picture is being decoded, as on a category change.
    auto tile = MakeTile(dish, true, QSize(400, 300));
    tile->SetImageFileName(QString());
    tile->RefreshImage();
    tile->ImageDelayedLoadTimerTimer();
    // The tile is destroyed while its decode is pending. Flushing frees its widgets before the
    // decode finishes, and the pending count must still drain to 0.
    QVERIFY(cache->Pending() > 0);
    tile.reset();
    // Exercises TFoodImageControl, the tile that shows one TFoodMenuItem: how it sits in its cell,
    // how price, number, description, allergens and portions are shown, selection and the veil
    // over sold-out dishes, and how its picture is found, decoded now or later through a timer and
    // TPictureCache, and kept current. initTestCase installs a TConfig as the global Config and
    // registers the tile factory. init gives each test its own picture folder, menu and 900 x 600
    // host. Tiles come from MakeTile or from the menu's CreateImageControls after SetParentLayout,
    // and cleanup flushes deferred deletes before the next test.
    FlushDeletes();
    QTRY_COMPARE(cache->Pending(), 0);

    // Another picture is asked for while the first is being decoded: the first one stays out.
    tile = MakeTile(dish, true, QSize(300, 250));
    tile->SetImageFileName(QString());
    tile->RefreshImage();
    tile->ImageDelayedLoadTimerTimer();
    // A direct load of 65.png while 64.png is still decoding. After the cache drains, the pixel
    // must still show 65.png, so the late 64.png result was dropped.
    tile->LoadImageFromFile(FPictureDir + QStringLiteral("65.png"));
    QCOMPARE(QColor(tile->Image->Picture().pixel(2, 2)), QColor(Qt::darkMagenta));
    QTRY_COMPARE(cache->Pending(), 0);
    QCOMPARE(QColor(tile->Image->Picture().pixel(2, 2)), QColor(Qt::darkMagenta));
}

void tst_FoodImageControl::shownPictureFollowsTileSize()
{
    WritePicture(QStringLiteral("66.png"), QSize(800, 600), Qt::darkBlue);
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("66"), QStringLiteral("Rezeň"));
    auto tile = MakeTile(dish, true, QSize(200, 150));
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));
    tile->LoadImage(QString());
    const QSize small = tile->Image->Picture().size();
    // The stored picture follows the Image area. After the cell grows from 200 x 150 to 400 x 300,
    // a larger copy arrives later, hence QTRY.
    QCOMPARE(small, QSize(800, 600).scaled(tile->Image->size(), Qt::KeepAspectRatio));

    tile->MainLayout->resize(400, 300);
    const QSize large = QSize(800, 600).scaled(tile->Image->size(), Qt::KeepAspectRatio);
    QVERIFY(large.width() > small.width());
    QTRY_COMPARE(tile->Image->Picture().size(), large);
}

void tst_FoodImageControl::clickReloadsPicture()
{
    WritePicture(QStringLiteral("70.png"), QSize(80, 60), Qt::darkCyan);
    auto container = std::make_unique<QWidget>();
    container->resize(400, 300);
    FMenu->SetParentLayout(container.get());
    int clicks = 0;
    FMenu->SetItemClickProc([&clicks](const QString &, int) { ++clicks; });
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("70"), QStringLiteral("Rezeň"));
    // Made through the menu into a plain container, so the tile's click goes to the menu's click
    // proc.
    dish->CreateImageControl();
    auto *tile = static_cast<TFoodImageControl *>(dish->ImageControl());
    QVERIFY(tile);
    container->show();
    QVERIFY(QTest::qWaitForWindowExposed(container.get()));
    tile->LoadImageFromFile(QString());
    QCOMPARE(tile->Image->Picture().size(), QSize(80, 60));

    WritePicture(QStringLiteral("70.png"), QSize(50, 50), Qt::darkRed);
    QTest::mouseClick(tile->Border, Qt::LeftButton, {}, tile->Border->rect().center());
    QCOMPARE(clicks, 1);
    // The file is rewritten at 50 x 50 after loading. One click both calls the click proc and
    // reloads the picture from disk.
    QCOMPARE(tile->Image->Picture().size(), QSize(50, 50));
    FMenu->DestroyImageControls();
}

void tst_FoodImageControl::menuHooksCreateAndDestroyTiles()
{
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    for (int column = 0; column < 3; ++column)
        layout->setColumnStretch(column, 1);
    grid.resize(900, 600);
    FMenu->SetParentLayout(layout);
    for (int i = 1; i <= 4; ++i)
        AddDish(QStringLiteral("A"), i, QString::number(i), QStringLiteral("Jedlo %1").arg(i));
    TFoodMenuItem *soup =
        AddDish(QStringLiteral("B"), 9, QStringLiteral("9"), QStringLiteral("Polievka"));

    // Only category A gets tiles. Over three stretched columns they fill the grid row by row:
    // index i goes to row i / 3, column i % 3.
    FMenu->CreateImageControls(QLatin1Char('A'));
    QVERIFY(!soup->ImageControl());
    QList<QPointer<QWidget>> borders;
    for (int i = 0; i < 4; ++i) {
        auto *tile = static_cast<TFoodImageControl *>(FMenu->Items(i)->ImageControl());
        QVERIFY(tile);
        QCOMPARE(tile->FoodItem(), FMenu->Items(i));
        QVERIFY(tile->ImageVisible());
        // Row by row in the grid's cells.
        QCOMPARE(layout->itemAtPosition(i / 3, i % 3)->widget(), tile->MainLayout);
        borders << tile->Border;
    }
    QCOMPARE(layout->count(), 4);

    // The menu's hooks reach the tiles.
    FMenu->Items(1)->SetOrdered(true);
    QVERIFY(static_cast<TFoodImageControl *>(FMenu->Items(1)->ImageControl())->Selected());
    FMenu->Items(2)->SetFoodName(QStringLiteral("Nové meno"));
    QCOMPARE(static_cast<TFoodImageControl *>(FMenu->Items(2)->ImageControl())->LabelName->text(),
             QStringLiteral("Nové meno"));
    // Unlike a MakeTile tile, a tile made by the menu follows HidePrices and ShowPrices.
    FMenu->HidePrices();
    QCOMPARE(static_cast<TFoodImageControl *>(FMenu->Items(0)->ImageControl())->LabelPrice->text(),
             QStringLiteral(" "));
    FMenu->ShowPrices();
    QCOMPARE(static_cast<TFoodImageControl *>(FMenu->Items(0)->ImageControl())->LabelPrice->text(),
             QStringLiteral(" 2,50"));

    // Each item's control is cleared at once, while the widgets are freed only on the next
    // deferred delete. The grid keeps its four layout items.
    FMenu->DestroyImageControls();
    for (int i = 0; i < 4; ++i)
        QVERIFY(!FMenu->Items(i)->ImageControl());
    FlushDeletes();
    for (const QPointer<QWidget> &border : std::as_const(borders))
        QVERIFY2(border.isNull(), "the frame and everything in it are freed");
    // The cells stay with the container, which empties itself.
    QCOMPARE(layout->count(), 4);

    // Pictures off in the configuration.
    FConfig->SetFoodPictureDisabled(true);
    // With pictures disabled in the configuration, the tile has no visible image. The name grows
    // to 22 px, and TextLayout sits directly under Border.
    FMenu->CreateImageControls(QLatin1Char('B'));
    auto *soupTile = static_cast<TFoodImageControl *>(soup->ImageControl());
    QVERIFY(soupTile);
    QVERIFY(!soupTile->ImageVisible());
    QCOMPARE(soupTile->LabelName->font().pixelSize(), 22);
    QCOMPARE(soupTile->TextLayout->parentWidget(), static_cast<QWidget *>(soupTile->Border));
    FConfig->SetFoodPictureDisabled(false);
    FMenu->DestroyImageControls();
}

void tst_FoodImageControl::menuHooksPlainContainer()
{
    // The order screen's grid: a widget without layout that places its children itself.
    QWidget grid;
    grid.resize(600, 400);
    FMenu->SetParentLayout(&grid);
    AddDish(QStringLiteral("A"), 1, QStringLiteral("1"), QStringLiteral("Rezeň"));
    AddDish(QStringLiteral("A"), 2, QStringLiteral("2"), QStringLiteral("Guláš"));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    FMenu->CreateImageControls(QChar());
    QList<QWidget *> cells;
    for (QObject *child : grid.children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            cells << w;
    }
    QCOMPARE(cells.size(), 2);
    auto *first = static_cast<TFoodImageControl *>(FMenu->Items(0)->ImageControl());
    QCOMPARE(cells.at(0), first->MainLayout);
    // Created into a shown container, the whole tile is shown.
    QVERIFY(first->MainLayout->isVisible());
    QVERIFY(first->Border->isVisible());
    QVERIFY(first->LabelName->isVisible());
    QVERIFY(first->Image->isVisible());
    // A 300 x 400 cell: the 400 x 300 limit leaves no spare width and 100 px spare height, so 50
    // px at the top and at the bottom.
    cells.at(0)->setGeometry(0, 0, 300, 400);
    QCOMPARE(first->MainLayout->contentsMargins(), QMargins(0, 50, 0, 50));
    FMenu->DestroyImageControls();
}

void tst_FoodImageControl::menuWithoutContainerMakesNoTile()
{
    const TLogTail tail;
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("1"), QStringLiteral("Rezeň"));
    // Without SetParentLayout the item makes no tile and logs the failure with the "!!" prefix.
    dish->CreateImageControl();
    QVERIFY(!dish->ImageControl());
    QVERIFY2(tail.Text().contains(QStringLiteral("!!TFoodMenuItem.CreateImageControl: ")),
             qPrintable(tail.Text()));

    // A free-standing dish: full price, and a touch calls nobody.
    TFoodMenuItem loose;
    // A dish outside any menu has no limits. It shows the full 3,10 in black despite the
    // subsidised price, and a click has no menu to report to.
    loose.SetFoodNumber(4);
    loose.SetPriceFull(Money(3.10));
    loose.SetPriceSubv(Money(1.20));
    loose.SetRemains(-1);
    auto tile = MakeTile(&loose, true);
    QCOMPARE(tile->LabelPrice->text(), QStringLiteral(" 3,10"));
    QCOMPARE(tile->LabelPrice->color(), QColor(Qt::black));
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost.get()));
    QTest::mouseClick(tile->Border, Qt::LeftButton, {}, tile->Border->rect().center());
    tile.reset();
}

void tst_FoodImageControl::destroyInsideOwnClick()
{
    QWidget grid;
    grid.resize(600, 400);
    FMenu->SetParentLayout(&grid);
    AddDish(QStringLiteral("A"), 1, QStringLiteral("1"), QStringLiteral("Rezeň"));
    AddDish(QStringLiteral("B"), 2, QStringLiteral("2"), QStringLiteral("Polievka"));
    // As the order screen does: a pick moves on to the next category from the click.
    FMenu->SetItemClickProc([this](const QString &, int) {
        // The click proc destroys the clicked tile and builds category B's tiles from inside that
        // tile's own click.
        FMenu->DestroyImageControls();
        FMenu->CreateImageControls(QLatin1Char('B'));
    });
    FMenu->CreateImageControls(QLatin1Char('A'));
    auto *tile = static_cast<TFoodImageControl *>(FMenu->Items(0)->ImageControl());
    QPointer<QWidget> border = tile->Border;
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::mouseClick(border, Qt::LeftButton, {}, border->rect().center());
    QVERIFY(!FMenu->Items(0)->ImageControl());
    QVERIFY(FMenu->Items(1)->ImageControl());
    FlushDeletes();
    // Border survives the click and is freed only once the deferred deletes run.
    QVERIFY(border.isNull());
    FMenu->DestroyImageControls();
}

void tst_FoodImageControl::containerFreedBeforeTile()
{
    auto container = std::make_unique<QWidget>();
    FMenu->SetParentLayout(container.get());
    TFoodMenuItem *dish =
        AddDish(QStringLiteral("A"), 1, QStringLiteral("1"), QStringLiteral("Rezeň"));
    dish->CreateImageControl();
    auto *tile = static_cast<TFoodImageControl *>(dish->ImageControl());
    QVERIFY(tile);
    // Deleting the container takes the tile's widgets with it, and Border and MainLayout then read
    // null. Every hook below must still run on a tile whose widgets are gone.
    container.reset();
    QVERIFY(!tile->Border);
    QVERIFY(!tile->MainLayout);
    // The hooks keep working on a tile whose elements are gone.
    dish->SetOrdered(true);
    dish->SetFoodName(QStringLiteral("Iné"));
    tile->ShowPrice(true);
    tile->RefreshInfo(true);
    tile->Clear();
    tile->LoadImage(QString());
    FMenu->DestroyImageControls();
    QVERIFY(!dish->ImageControl());
}

void tst_FoodImageControl::renderGrid()
{
    struct TDemo
    {
        const char *Code;
        const char *Name;
        const char *Description;
        const char *Allergens;
        double Full;
        double Subv;
        int Remains;
        QColor Color;
        QSize Size;
    };
    // Six dishes covering a long name, no description, 0 portions (veiled), no subsidised price
    // and no price at all, with pictures of different shapes.
    const TDemo demos[] = {
        {"101", "Bravčový rezeň so zemiakovou kašou", "150 g / 250 g", "1, 3, 7", 4.20, 1.90, 12,
         QColor(190, 120, 40), QSize(640, 480)},
        {"102", "Kurací guláš", "300 g", "1", 3.80, 1.60, 5, QColor(170, 60, 40), QSize(480, 640)},
        {"103", "Vyprážaný syr, hranolky, tatárska omáčka", "", "1, 3, 7, 10", 4.50, 2.10, 0,
         QColor(220, 190, 60), QSize(800, 450)},
        {"104", "Zeleninové rizoto", "350 g", "", 3.40, -1, 8, QColor(90, 150, 60),
         QSize(500, 500)},
        {"105", "Sviečková na smotane, knedľa", "150 g", "1, 3, 7, 9", 4.90, 2.30, 3,
         QColor(200, 160, 110), QSize(640, 400)},
        {"106", "Ryža s fazuľou", "", "", -1, -1, 20, QColor(120, 120, 120), QSize(300, 300)},
    };
    for (const TDemo &demo : demos) {
        QVERIFY(MakePicture(demo.Size, demo.Color, QString::fromLatin1(demo.Code))
                    .save(FPictureDir + QString::fromLatin1(demo.Code) + QStringLiteral(".png")));
    }
    FMenu->SetLimits(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1"), QString(),
                     QString(), QString(), QString(), QString(), QString());
    FMenu->SetCanteenOrderMandatory(true);
    for (int i = 0; i < 6; ++i) {
        const TDemo &demo = demos[i];
        // The fourth has only the full price in a mandatory canteen: red.
        AddDish(QStringLiteral("A"), i + 1, QString::fromLatin1(demo.Code),
                QString::fromUtf8(demo.Name), QString::fromUtf8(demo.Description),
                QString::fromLatin1(demo.Allergens), demo.Full, demo.Subv, demo.Remains);
    }
    QWidget grid;
    // A fixed font family and background colour keep the grab from depending on the system's
    // defaults.
    grid.setStyleSheet(QStringLiteral("QWidget { font-family: \"DejaVu Sans\"; }"));
    grid.setAutoFillBackground(true);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Window, QColor(0xF3, 0xF5, 0xF8));
    grid.setPalette(palette);
    auto *layout = new QGridLayout(&grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int column = 0; column < 3; ++column)
        layout->setColumnStretch(column, 1);
    for (int row = 0; row < 2; ++row)
        layout->setRowStretch(row, 1);
    grid.resize(1024, 560);
    FMenu->SetParentLayout(layout);
    FMenu->CreateImageControls(QLatin1Char('A'));
    FMenu->Items(1)->SetOrdered(true);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Pictures start loading after show, so each tile's picture is awaited with QTRY.
    FMenu->RefreshImages(QLatin1Char('A'));
    for (int i = 0; i < 6; ++i) {
        auto *tile = static_cast<TFoodImageControl *>(FMenu->Items(i)->ImageControl());
        QTRY_VERIFY2(tile->HasPicture(), demos[i].Code);
    }
    const QImage shot = grid.grab().toImage();
    // For a person to look at, only when asked for.
    const QString snapshots = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
    if (!snapshots.isEmpty())
        QVERIFY(shot.save(snapshots + QStringLiteral("/tiles.png")));

    // The picture is painted where the tile says, in its colour.
    auto *first = static_cast<TFoodImageControl *>(FMenu->Items(0)->ImageControl());
    const QRect pictureRect = first->Image->PictureRect();
    // Samples 4 px inside the drawn picture's top-left corner, outside the ellipse, where the fill
    // colour is unmixed.
    const QPoint corner = first->Image->mapTo(&grid, pictureRect.topLeft() + QPoint(4, 4));
    QCOMPARE(QColor(shot.pixel(corner)), demos[0].Color);
    // The veiled tile's picture shows through the white veil, lighter.
    auto *closed = static_cast<TFoodImageControl *>(FMenu->Items(2)->ImageControl());
    const QPoint veiled =
        closed->Image->mapTo(&grid, closed->Image->PictureRect().topLeft() + QPoint(4, 4));
    const QColor seen(shot.pixel(veiled));
    // The sold-out third dish sits under the 0.7 white veil, so its pixel must be lighter than the
    // source colour.
    QVERIFY2(seen.lightness() > demos[2].Color.lightness(), "the white veil lies over it");
    QCOMPARE(static_cast<TFoodImageControl *>(FMenu->Items(3)->ImageControl())->LabelPrice->color(),
             QColor(Qt::red));
    FMenu->DestroyImageControls();
}

QTEST_MAIN(tst_FoodImageControl)
#include "tst_FoodImageControl.moc"

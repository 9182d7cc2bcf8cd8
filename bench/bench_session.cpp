// Latencies of the kiosk session as the customer sees them, the whole kiosk in one process
// with a pseudo-terminal as the card reader and the reference canteen server on loopback:
//   1. card line -> customer number and name on the screen (guest without home canteen),
//   2. card line -> menu of the customer's home canteen with the customer's prices, while the
//      screen showed another canteen,
//   3. category change with 12 dishes with pictures -> tiles laid out and pictures painted, for
//      a category shown for the first time and for one seen before.
// Run: QT_QPA_PLATFORM=offscreen ./bench_session [logins [switches [category changes]]]

#include "bench_session_kiosk.h"
#include "ui/FoodImageControl.h"
#include "model/InfoClass.h"
#include "model/PictureCache.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

using namespace BenchSession;

namespace {

// A single function-local static stream serves all printing. PrintRow flushes it after each row,
// so figures appear while later measurements still run.
QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

// Milliseconds with one decimal, for example 12.345 becomes "12.3".
QString Fmt(double AMs)
{
    return QString::number(AMs, 'f', 1);
}

// Prints the label padded to 44 characters, then the median, optionally the nearest-rank 95th
// percentile, then min and max. An empty vector shows -1 from the helpers.
void PrintRow(const QString &ALabel, const std::vector<double> &AValues, bool AWithP95 = true)
{
    Out() << "  " << ALabel.leftJustified(44) << " median "
          << Fmt(Median(AValues)).rightJustified(7) << " ms";
    if (AWithP95)
        Out() << "  p95 " << Fmt(Percentile(AValues, 95)).rightJustified(7) << " ms";
    Out() << "  min " << Fmt(Min(AValues)) << "  max " << Fmt(Max(AValues)) << "\n";
    Out().flush();
}

// Always returns false, so a bool measurement can report and stop with one statement, `return
// Fail(...)`.
bool Fail(const QString &AText)
{
    QTextStream(stderr) << "bench_session: " << AText << "\n";
    return false;
}

// Logs the customer out, then waits until the customer is gone from both the model and the label.
// It also needs a menu to be loaded, the active canteen to be ACanteen (any canteen when ACanteen
// is empty), and the order grid to hold widgets again. The result is WaitUntil's.
bool LoggedOutAndBrowsing(TKiosk &AKiosk, const QString &ACanteen)
{
    AKiosk.Main()->CustomerLogout();
    return WaitUntil([&] {
        return Customer->Pid().isEmpty() && AKiosk.Main()->lblCustomerPid->text().isEmpty() &&
               FoodMenu->Count() > 0 &&
               (ACanteen.isEmpty() || Canteens->ActiveCode() == ACanteen) &&
               !AKiosk.Order()->GridWidgets().isEmpty();
    });
}

// The tiles of the active category exist, sit in the grid and show a price.
bool TilesWithPrices(TKiosk &AKiosk)
{
    // Only items of the active category that have an image control are checked. Such a tile that
    // is not a TFoodImageControl, or has no price label, fails the whole check.
    const QChar category = FoodMenu->FoodCategories()->ActiveCategoryCode();
    int tiles = 0;
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        TFoodMenuItem *item = FoodMenu->Items(i);
        if (item->FoodCategory() != category || !item->ImageControl())
            continue;
        auto *tile = dynamic_cast<TFoodImageControl *>(item->ImageControl());
        if (!tile || !tile->LabelPrice)
            return false;
        // An item priced at least Currency() must show non-blank price text; cheaper items may
        // leave the label empty.
        if (item->Price() >= Currency() && tile->LabelPrice->text().trimmed().isEmpty())
            return false;
        ++tiles;
    }
    // At least one tile must exist, and the grid must hold at least as many widgets as there are
    // tiles.
    return tiles > 0 && AKiosk.Order()->GridWidgets().size() >= tiles;
}

// 1. Card line -> customer number and name.
bool MeasureLogin(TKiosk &AKiosk, int ACount)
{
    // The card of type "H" serves as the guest whose number and name the labels must show.
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QLabel *pid = AKiosk.Main()->lblCustomerPid;
    QLabel *name = AKiosk.Main()->lblCustomerName;
    std::vector<double> handler, labelsSet, shown, requests;
    // The loop runs ACount + 1 logins, and the first one is dropped from the figures.
    for (int i = 0; i <= ACount; ++i) {
        WaitFor(100);
        double tHandler = -1, tSet = -1;
        QElapsedTimer clock;
        // The first call of the probe stamps tHandler. The first call at which both labels already
        // show the guest stamps tSet. A stamp that never happens stays -1 and enters the figures
        // as -1.
        AKiosk.LogProbe = [&] {
            if (tHandler < 0)
                tHandler = Ms(clock);
            if (tSet < 0 && pid->text() == guest.pid && name->text() == guest.name)
                tSet = Ms(clock);
        };
        // The difference in the harness's server request count gives the data requests made by one
        // login.
        const int before = AKiosk.ServerRequestCount();
        clock.start();
        if (!AKiosk.PresentCard(guest.card))
            return Fail(QStringLiteral("cannot write the card line"));
        if (!WaitUntil([&] { return pid->text() == guest.pid && name->text() == guest.name; }))
            return Fail(QStringLiteral("login %1 did not show the customer").arg(i));
        // The labels are painted by the pending update request.
        QCoreApplication::processEvents();
        // Taken after processEvents, so it includes the paint of the labels.
        const double tShown = Ms(clock);
        AKiosk.LogProbe = nullptr;
        if (i > 0) { // the first login warms the caches and is not counted
            handler.push_back(tHandler);
            labelsSet.push_back(tSet);
            shown.push_back(tShown);
            requests.push_back(AKiosk.ServerRequestCount() - before);
        }
        // An empty canteen lets the logout return to whichever canteen the kiosk shows.
        if (!LoggedOutAndBrowsing(AKiosk, QString()))
            return Fail(QStringLiteral("logout %1 did not return to browsing").arg(i));
    }
    Out() << "1. Card line -> customer number and name shown (guest " << guest.pid
          << ", keeps the shown meal; " << ACount << " logins, CustomerLogout between)\n";
    PrintRow(QStringLiteral("card line -> first log line of the handler"), handler);
    PrintRow(QStringLiteral("card line -> labels set (after \"customer\")"), labelsSet);
    PrintRow(QStringLiteral("card line -> labels on screen (handler done)"), shown);
    Out() << "  data requests per login: " << Median(requests)
          << " (\"customer\", then \"menu\" with the customer's prices)\n\n";
    return true;
}

// 2. Card line -> home canteen menu with the customer's prices.
bool MeasureHomeCanteen(TKiosk &AKiosk, int ACount, const QString &AShownCanteen)
{
    // Customer 1001 comes from the fixture. Their home canteen, customer.canteen, must differ from
    // AShownCanteen for the kiosk to switch.
    const auto customer = CanteenServerFixture::cardOfPid(QStringLiteral("1001"));
    std::vector<double> labelsSet, menuShown, requests;
    for (int i = 0; i <= ACount; ++i) {
        // Each repeat must start on the shown canteen. The LoggedOutAndBrowsing at the end of the
        // previous repeat waits for that.
        if (Canteens->ActiveCode() != AShownCanteen)
            return Fail(QStringLiteral("the screen shows %1, not %2")
                            .arg(Canteens->ActiveCode(), AShownCanteen));
        WaitFor(100);
        double tSet = -1;
        QElapsedTimer clock;
        AKiosk.LogProbe = [&] {
            if (tSet < 0 && AKiosk.Main()->lblCustomerPid->text() == customer.pid)
                tSet = Ms(clock);
        };
        const int before = AKiosk.ServerRequestCount();
        clock.start();
        if (!AKiosk.PresentCard(customer.card))
            return Fail(QStringLiteral("cannot write the card line"));
        // The switch is done only when the customer is logged in, the home canteen is active, its
        // menu is loaded and the tiles carry prices. On failure, the message adds the dialog texts
        // the harness has answered.
        if (!WaitUntil([&] {
                return Customer->Pid() == customer.pid &&
                       Canteens->ActiveCode() == customer.canteen && FoodMenu->Count() > 0 &&
                       TilesWithPrices(AKiosk);
            }))
            return Fail(QStringLiteral("switch %1: no home canteen menu with prices (canteen %2, "
                                       "%3 dishes, dialogs: %4)")
                            .arg(i)
                            .arg(Canteens->ActiveCode())
                            .arg(FoodMenu->Count())
                            .arg(AKiosk.DialogTexts.join(QLatin1String(" | "))));
        QCoreApplication::processEvents();
        const double tShown = Ms(clock);
        AKiosk.LogProbe = nullptr;
        if (i > 0) {
            labelsSet.push_back(tSet);
            menuShown.push_back(tShown);
            requests.push_back(AKiosk.ServerRequestCount() - before);
        }
        // Returning to AShownCanteen after logout sets up the next repeat's precondition.
        if (!LoggedOutAndBrowsing(AKiosk, AShownCanteen))
            return Fail(QStringLiteral("logout %1 did not return to %2").arg(i).arg(AShownCanteen));
    }
    Out() << "2. Card line -> home canteen menu with the customer's prices (card " << customer.card
          << ", home " << customer.canteen << ", screen showed " << AShownCanteen << "; " << ACount
          << " repeats)\n";
    PrintRow(QStringLiteral("card line -> number and name set"), labelsSet);
    PrintRow(QStringLiteral("card line -> new menu tiles with prices"), menuShown);
    Out() << "  data requests per switch: " << Median(requests)
          << " (\"customer\", \"meals.menu\", \"menu\")\n\n";
    return true;
}

// 3. Category change with 12 dishes with pictures.
bool MeasureCategoryChange(TKiosk &AKiosk, int ACount)
{
    constexpr int Dishes = 12;
    const QString folder = QDir(AKiosk.Folder()).filePath(QStringLiteral("benchpictures/"));
    QDir().mkpath(folder);
    // Busy pictures, so the files weigh like photographs rather than flat colour.
    QRandomGenerator random(42);
    qint64 bytes = 0;
    // Writes 24 PNGs, 12 per category A and B. Each is 800x600, with a gradient background and 150
    // ellipses at alpha 160.
    for (QChar category : {QLatin1Char('A'), QLatin1Char('B')}) {
        for (int n = 1; n <= Dishes; ++n) {
            QImage image(800, 600, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient background(0, 0, 800, 600);
            background.setColorAt(0, QColor::fromHsv(random.bounded(360), 90, 230));
            background.setColorAt(1, QColor::fromHsv(random.bounded(360), 160, 120));
            painter.fillRect(image.rect(), background);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int e = 0; e < 150; ++e) {
                painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256),
                                                 random.bounded(256), 160));
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(random.bounded(800), random.bounded(600),
                                    10 + random.bounded(120), 10 + random.bounded(120));
            }
            painter.end();
            // A name such as BENCHA7.png matches the picture name BENCHA7 given to AddItem below.
            const QString file = folder + QStringLiteral("BENCH%1%2.png").arg(category).arg(n);
            if (!image.save(file))
                return Fail(QStringLiteral("cannot write %1").arg(file));
            // The summed size is printed later as the average KiB per picture.
            bytes += QFileInfo(file).size();
        }
    }
    AKiosk.Cfg()->SetPictureDir(folder);

    TfrmOrder *order = AKiosk.Order();
    // The existing tiles are destroyed and the menu is reinitialised before the 24 bench dishes
    // are added. Every dish gets the same texts and figures; only the category, the number and the
    // picture name differ.
    FoodMenu->DestroyImageControls();
    FoodMenu->Init();
    for (QChar category : {QLatin1Char('A'), QLatin1Char('B')}) {
        for (int n = 1; n <= Dishes; ++n) {
            FoodMenu->AddItem(category, QString(), QString::number(n),
                              QStringLiteral("BENCH%1%2").arg(category).arg(n),
                              QStringLiteral("Bravčový rezeň so zemiakovou kašou %1").arg(n),
                              QStringLiteral("150 g mäsa, 250 g prílohy"),
                              QStringLiteral("1, 3, 7"), QStringLiteral("4.90"),
                              QStringLiteral("2.40"), QStringLiteral("20"));
        }
    }
    // Collects the TFoodImageControl tiles of the active category, skipping items without such a
    // control.
    const auto activeTiles = [] {
        QList<TFoodImageControl *> tiles;
        const QChar category = FoodMenu->FoodCategories()->ActiveCategoryCode();
        for (int i = 0; i < FoodMenu->Count(); ++i) {
            TFoodMenuItem *item = FoodMenu->Items(i);
            if (item->FoodCategory() == category)
                if (auto *tile = dynamic_cast<TFoodImageControl *>(item->ImageControl()))
                    tiles << tile;
        }
        return tiles;
    };
    // The grid counts as laid out when it has exactly 12 cells and there are exactly 12 tiles,
    // with every cell visible and at least 50x50 pixels.
    const auto laidOut = [&] {
        const QList<QWidget *> cells = order->GridWidgets();
        if (cells.size() != Dishes || activeTiles().size() != Dishes)
            return false;
        for (QWidget *cell : cells)
            if (!cell->isVisible() || cell->width() < 50 || cell->height() < 50)
                return false;
        return true;
    };
    // Pictures count as loaded when all 12 tiles have a picture and a non-empty picture rectangle.
    const auto picturesLoaded = [&] {
        const QList<TFoodImageControl *> tiles = activeTiles();
        if (tiles.size() != Dishes)
            return false;
        for (TFoodImageControl *tile : tiles)
            if (!tile->HasPicture() || tile->Image->PictureRect().isEmpty())
                return false;
        return true;
    };

    const auto anyPicture = [&] {
        const QList<TFoodImageControl *> tiles = activeTiles();
        return std::any_of(tiles.begin(), tiles.end(),
                           [](TFoodImageControl *ATile) { return ATile->HasPicture(); });
    };

    // Times in milliseconds, counted from the click, for each change. The exception is Repaint,
    // which times only the forced window repaint.
    struct TFigures
    {
        std::vector<double> Handler, Layout, FirstPicture, Pictures, Painted, Repaint;
    };
    // AFirstVisit empties the picture cache before each change, so no picture of the category
    // was decoded before.
    const auto changes = [&](bool AFirstVisit, TFigures &AFigures) {
        // ACount + 1 changes, with the first dropped as warm-up.
        for (int i = 0; i <= ACount; ++i) {
            WaitFor(50);
            // The kiosk's event loop frees the tiles left behind by the last change; this wait
            // loop (processEvents) runs no deferred deletion, and the hidden leftovers would
            // slow every later change down.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Emptying the cache forces every picture of the new category to be loaded again.
            if (AFirstVisit)
                TPictureCache::Instance()->Clear();
            QElapsedTimer clock;
            clock.start();
            // From before the first category onto A, then B and A in turn.
            if (FoodMenu->FoodCategories()->ActiveIndex() == 0)
                order->btnNextCategoryClick();
            else if (FoodMenu->FoodCategories()->ActiveIndex() == 1)
                order->btnPrevCategoryClick();
            else
                order->btnNextCategoryClick();
            // The button slot runs synchronously, so this is the time of the handler alone.
            const double tHandler = Ms(clock);
            // Each stage has its own 5000 ms limit, while the figures keep counting from the
            // click: layout, then the first picture, then all 12.
            if (!WaitUntil(laidOut, 5000))
                return Fail(QStringLiteral("change %1: the 12 tiles were not laid out").arg(i));
            const double tLayout = Ms(clock);
            if (!WaitUntil(anyPicture, 5000))
                return Fail(QStringLiteral("change %1: no picture was loaded").arg(i));
            const double tFirst = Ms(clock);
            if (!WaitUntil(picturesLoaded, 5000))
                return Fail(QStringLiteral("change %1: not all pictures were loaded").arg(i));
            const double tPictures = Ms(clock);
            QElapsedTimer paint;
            paint.start();
            // repaint() paints at once rather than scheduling, so tRepaint is one full window
            // paint, and tPainted is the whole time from the click through that paint.
            AKiosk.Main()->repaint();
            const double tRepaint = Ms(paint);
            const double tPainted = Ms(clock);
            if (i > 0) { // the first change warms up and is not counted
                AFigures.Handler.push_back(tHandler);
                AFigures.Layout.push_back(tLayout);
                AFigures.FirstPicture.push_back(tFirst);
                AFigures.Pictures.push_back(tPictures);
                AFigures.Painted.push_back(tPainted);
                AFigures.Repaint.push_back(tRepaint);
            }
        }
        return true;
    };
    TFigures first, seen;
    // The first-visit pass runs first. The second pass leaves the picture cache as it stands, so
    // pictures already decoded are reused.
    if (!changes(true, first) || !changes(false, seen))
        return false;

    const auto print = [](const TFigures &AFigures) {
        PrintRow(QStringLiteral("button handler (tiles built, grid placed)"), AFigures.Handler);
        PrintRow(QStringLiteral("click -> 12 tiles laid out and visible"), AFigures.Layout);
        PrintRow(QStringLiteral("click -> first picture loaded and painted"),
                 AFigures.FirstPicture);
        PrintRow(QStringLiteral("click -> 12 pictures loaded and painted"), AFigures.Pictures);
        PrintRow(QStringLiteral("click -> whole window repainted after that"), AFigures.Painted);
    };
    Out() << "3. Category change, 12 dishes with 800x600 PNG pictures (" << ACount
          << " changes A<->B each, " << bytes / (2 * Dishes) / 1024 << " KiB per picture, "
          << QThread::idealThreadCount() << " cores)\n";
    Out() << " first visit of a category (picture cache emptied before each change):\n";
    print(first);
    Out() << " category seen before:\n";
    print(seen);
    // The repaint figures of both passes are pooled into one row.
    std::vector<double> repaint = first.Repaint;
    repaint.insert(repaint.end(), seen.Repaint.begin(), seen.Repaint.end());
    PrintRow(QStringLiteral("one full window repaint (1024x768)"), repaint);
    Out() << "  (pictures wait for the order screen's 150 ms refresh timer and the tiles' 10 ms "
             "delayed load)\n\n";
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QuietPlatformWarnings();
    // A missing argument gives the default. A given argument is at least 1 through qMax, so "0" or
    // a non-number becomes 1.
    const auto arg = [&](int AIndex, int ADefault) {
        return argc > AIndex ? qMax(1, QString::fromLocal8Bit(argv[AIndex]).toInt()) : ADefault;
    };
    const int logins = arg(1, 30);
    const int switches = arg(2, 20);
    const int changes = arg(3, 30);

    TKiosk kiosk;
    if (!kiosk.StartServer())
        return Fail(kiosk.Error()), 1;
    // The screen browses J02, so the customer of J01 makes the kiosk switch canteens.
    const QString shown = QStringLiteral("J02");
    TKiosk::Options options;
    options.Canteen = shown;
    // The total includes the kiosk's start and all three measurements.
    QElapsedTimer total;
    total.start();
    if (!kiosk.Start(options))
        return Fail(kiosk.Error()), 1;
    Out() << "bench_session: kiosk on " << QGuiApplication::platformName()
          << ", reference server on loopback, DebugLog=1, "
#ifdef NDEBUG
          << "optimised build\n\n";
#else
          << "debug build\n\n";
#endif
    Out().flush();
    // The measurements run in this order, and the first failure stops the run with exit code 1.
    if (!MeasureLogin(kiosk, logins) || !MeasureHomeCanteen(kiosk, switches, shown) ||
        !MeasureCategoryChange(kiosk, changes))
        return 1;
    // Lists any message dialogs the harness answered during the run, since they may have affected
    // the figures.
    if (!kiosk.DialogTexts.isEmpty())
        Out() << "note: message dialogs answered: " << kiosk.DialogTexts.join(QLatin1String(" | "))
              << "\n";
    Out() << "total run " << Fmt(total.elapsed() / 1000.0) << " s\n";
    kiosk.Stop();
    return 0;
}

// Resident memory of the kiosk over many full sessions in one process: card login, first
// dish picked, recapitulation, order confirmed by card and stored by the reference canteen
// server, logout. The guest's orders are cancelled in the server's database between cycles
// so the server accepts the next order for the same meal period.
// Run: QT_QPA_PLATFORM=offscreen ./bench_session_memory [cycles]

#include "bench_session_kiosk.h"
#include "model/InfoClass.h"

#include <malloc.h>

using namespace BenchSession;

namespace {

// One stdout stream for the whole run, kept in a static so every report line shares its buffer;
// main flushes it after each sample row so progress shows while cycles are still running.
QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

// Returns false so callers can write `return Fail(...)`; in main the comma expression `Fail(...),
// 1` discards that false and exits with 1.
bool Fail(const QString &AText)
{
    QTextStream(stderr) << "bench_session_memory: " << AText << "\n";
    return false;
}

// One full session; false with a message on stderr when a step does not happen.
bool OrderCycle(TKiosk &AKiosk, const CanteenServerFixture::Card &AGuest, int ACycle)
{
    // Counts the guest's orders that are not cancelled; it is taken before and after the session,
    // and the session counts as stored only when it rises by exactly one.
    const QString countSql =
        QStringLiteral("SELECT count(*) FROM orders WHERE pid='%1' AND storno=0").arg(AGuest.pid);
    // The cancel runs before the first count, so that count already reflects the cancelled state;
    // an "!error" reply from Sql aborts the cycle.
    if (AKiosk.Sql(QStringLiteral("UPDATE orders SET storno=1 WHERE pid='%1'").arg(AGuest.pid)) ==
        QLatin1String("!error"))
        return Fail(QStringLiteral("cannot cancel the guest's orders"));
    const int before = AKiosk.Sql(countSql).toInt();

    // First card presentation is the login: the wait needs both the guest's pid on the customer
    // and the info panel hidden.
    if (!AKiosk.PresentCard(AGuest.card))
        return Fail(QStringLiteral("cannot write the card line"));
    if (!WaitUntil([&] {
            return Customer->Pid() == AGuest.pid && !AKiosk.Order()->InfoPanel->isVisible();
        }))
        return Fail(QStringLiteral("cycle %1: no login").arg(ACycle));

    TFoodCategories *categories = FoodMenu->FoodCategories();
    if (!WaitUntil([&] { return categories->ActiveIndex() == 0; }))
        return Fail(QStringLiteral("cycle %1: not on the first category").arg(ACycle));
    // FirstPickable returns null when the active category offers nothing, and the cycle then fails
    // instead of clicking.
    TFoodMenuItem *item = PlateWiseTest::FirstPickable(categories->ActiveCategoryCode());
    if (!item)
        return Fail(QStringLiteral("cycle %1: no dish with portions").arg(ACycle));
    item->FoodClick();
    // At most 20 rounds of a 10 ms wait; while the index is still a real category (>= 0) it
    // presses next-category, and it stops once the index is -2, which the check below treats as
    // the recapitulation. Other negative values only wait.
    for (int guard = 0; guard < 20 && categories->ActiveIndex() != -2; ++guard) {
        WaitFor(10);
        if (categories->ActiveIndex() >= 0)
            AKiosk.Order()->btnNextCategoryClick();
    }
    if (categories->ActiveIndex() != -2 || !AKiosk.Order()->OrderSaving())
        return Fail(QStringLiteral("cycle %1: no recapitulation").arg(ACycle));
    if (!WaitUntil([] { return CardReadDialogVisible(); }))
        return Fail(QStringLiteral("cycle %1: no confirmation prompt").arg(ACycle));

    // Second presentation of the same card confirms the order; success is a logout with the menu
    // filled again.
    if (!AKiosk.PresentCard(AGuest.card))
        return Fail(QStringLiteral("cannot write the card line"));
    if (!WaitUntil([&] { return Customer->Pid().isEmpty() && FoodMenu->Count() > 0; }))
        return Fail(QStringLiteral("cycle %1: no logout after the order").arg(ACycle));
    // The answered dialog texts go into the message so a refused order shows the server's reason.
    if (AKiosk.Sql(countSql).toInt() != before + 1)
        return Fail(QStringLiteral("cycle %1: the order was not stored (dialogs: %2)")
                        .arg(ACycle)
                        .arg(AKiosk.DialogTexts.join(QLatin1String(" | "))));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QuietPlatformWarnings();
    // Clamped to at least 2 so the divisions by cycles - 1 below never divide by zero; a
    // non-numeric argument gives 0 and so 2 cycles. Default is 200.
    const int cycles = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    TfrmOrder::SetWaitTimes(20, 50);

    TKiosk kiosk;
    if (!kiosk.StartServer())
        return Fail(kiosk.Error()), 1;
    if (!kiosk.Start(TKiosk::Options()))
        return Fail(kiosk.Error()), 1;
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));

    QElapsedTimer clock;
    clock.start();
    long first = -1, firstTrimmed = -1, last = -1, lastTrimmed = -1, settled = -1;
    // With 100 or more cycles growth is also measured from cycle 50, which is always sampled
    // because 50 % 50 == 0; with fewer it is 1 and the extra line at the end is skipped.
    const int settledCycle = cycles >= 100 ? 50 : 1;
    Out() << "Resident memory over " << cycles << " login/order/logout cycles (guest " << guest.pid
          << ", order confirmed and stored each cycle, DebugLog=1)\n";
    Out() << "  cycle    VmRSS KiB   after malloc_trim KiB\n";
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (!OrderCycle(kiosk, guest, cycle))
            return 1;
        // Samples cycle 1, every 50th and the last one: for 120 cycles that is 1, 50, 100 and 120.
        if (cycle == 1 || cycle % 50 == 0 || cycle == cycles) {
            WaitFor(200);
            // Read before and after malloc_trim(0), which hands free heap memory back to the
            // system; the gap between the columns is memory the allocator keeps but the program no
            // longer uses.
            last = ResidentKiB();
            malloc_trim(0);
            lastTrimmed = ResidentKiB();
            if (cycle == 1) {
                first = last;
                firstTrimmed = lastTrimmed;
            }
            if (cycle == settledCycle)
                settled = last;
            Out() << "  " << QString::number(cycle).rightJustified(5) << "  "
                  << QString::number(last).rightJustified(11) << "  "
                  << QString::number(lastTrimmed).rightJustified(22) << "\n";
            Out().flush();
        }
    }
    Out() << QStringLiteral("  after 1 cycle: %1 KiB; after %2 cycles: %3 KiB\n")
                 .arg(first)
                 .arg(cycles)
                 .arg(last);
    // Example: 50000 KiB after cycle 1 and 54000 KiB after 200 cycles gives 4000 / 199 = 20.10 KiB
    // per cycle.
    Out() << QStringLiteral("  growth per cycle: %1 KiB (after malloc_trim: %2 KiB)\n")
                 .arg(double(last - first) / (cycles - 1), 0, 'f', 2)
                 .arg(double(lastTrimmed - firstTrimmed) / (cycles - 1), 0, 'f', 2);
    if (settledCycle > 1 && cycles > settledCycle)
        Out() << QStringLiteral("  growth per cycle from cycle %1 on: %2 KiB\n")
                     .arg(settledCycle)
                     .arg(double(last - settled) / (cycles - settledCycle), 0, 'f', 2);
    // The elapsed time also includes the 200 ms pauses and the output of the sample rows.
    Out() << QStringLiteral("  %1 cycles in %2 s (%3 ms per cycle)\n")
                 .arg(cycles)
                 .arg(clock.elapsed() / 1000.0, 0, 'f', 1)
                 .arg(double(clock.elapsed()) / cycles, 0, 'f', 0);
    if (!kiosk.DialogTexts.isEmpty())
        Out() << "note: message dialogs answered: " << kiosk.DialogTexts.join(QLatin1String(" | "))
              << "\n";
    kiosk.Stop();
    return 0;
}

// Orders through the whole kiosk flow while the server is told to misbehave at random on
// "order.new": never answer (before or after storing), reset the connection (before or after
// storing), answer only after the kiosk has given up, store only after that, or answer slowly. For
// every attempt it compares what the customer was shown with what the server's database holds.
//
//   bench_order_faults [orders=100] [seed=1]
//
// Last line: orders=N stored=S lost=L duplicated=D unknown=U, where lost counts orders stored
// on the server but shown to the customer as failed, duplicated attempts stored more than once,
// and unknown attempts where the customer was shown no outcome.

#include "bench_session_kiosk.h"
#include "model/CustomerClass.h"
#include "texts/Texts.h"

#include <QMap>
#include <QRandomGenerator>

#include <cstdio>

using namespace BenchSession;

namespace {

enum class TShown { Nothing, Stored, Failed, Unknown };

struct TTally
{
    int Attempts = 0;
    int Stored = 0;
    int ShownStored = 0;
    int ShownFailed = 0;
    int Lost = 0;
    int Duplicated = 0;
    int Unknown = 0;
    int Phantom = 0; // shown as stored, not on the server

    void Add(TShown AShown, int AStoredCount)
    {
        ++Attempts;
        Stored += AStoredCount > 0 ? 1 : 0;
        Duplicated += AStoredCount > 1 ? 1 : 0;
        ShownStored += AShown == TShown::Stored ? 1 : 0;
        ShownFailed += AShown == TShown::Failed ? 1 : 0;
        Lost += AShown == TShown::Failed && AStoredCount > 0 ? 1 : 0;
        Unknown += AShown == TShown::Nothing || AShown == TShown::Unknown ? 1 : 0;
        Phantom += AShown == TShown::Stored && AStoredCount == 0 ? 1 : 0;
    }
};

// The customer is idle on the order screen again, nobody logged in, no outage.
bool Idle(TKiosk &AKiosk)
{
    return !AKiosk.Synchro()->ConnectError() && Customer->Pid().isEmpty() &&
           !AKiosk.Main()->lblNotice->isVisible() && FoodMenu->Count() > 0 &&
           !QApplication::activeModalWidget() && !CardReadDialogVisible();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QuietPlatformWarnings();
    const int orders = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const quint32 seed = argc > 2 ? QByteArray(argv[2]).toUInt() : 1;
    QRandomGenerator random(seed);

    TKiosk kiosk;
    if (!kiosk.StartServer() || !kiosk.Start({})) {
        std::fprintf(stderr, "cannot start: %s\n", qPrintable(kiosk.Error()));
        return 1;
    }
    TfrmOrder::SetWaitTimes(20, 50);
    // A short answer time-out keeps the late answers quick to provoke.
    kiosk.Synchro()->RESTRequest.Timeout = 1000;
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));

    bool sawThankYou = false;
    kiosk.LogProbe = [&] {
        if (kiosk.Order() && kiosk.Order()->lblCategoryName->text() == Texts::OrderThankYou)
            sawThankYou = true;
    };
    struct TFault
    {
        QString Name;
        QString Kind;
        int DelayMs;
    };
    // The kiosk waits 1000 ms for an answer: the late answers come after it gave up, the slow
    // one just in time.
    const QList<TFault> faults = {
        {QStringLiteral("none"), QString(), 0},
        {QStringLiteral("close-before"), QStringLiteral("close-before"), 0},
        {QStringLiteral("close-after"), QStringLiteral("close-after"), 0},
        {QStringLiteral("reset-before"), QStringLiteral("reset-before"), 0},
        {QStringLiteral("reset-after"), QStringLiteral("reset-after"), 0},
        {QStringLiteral("late-answer"), QStringLiteral("delay"), 1500},
        {QStringLiteral("stored-late"), QStringLiteral("delay-before"), 1500},
        {QStringLiteral("slow-answer"), QStringLiteral("delay"), 500},
    };
    QMap<QString, TTally> byKind;
    TTally total;

    for (int attempt = 0; attempt < orders; ++attempt) {
        const TFault &fault = faults.at(int(random.bounded(faults.size())));
        const QString &kind = fault.Name;
        kiosk.Sql(QStringLiteral("UPDATE orders SET storno=1 WHERE pid='%1'").arg(guest.pid));
        const int before =
            kiosk.Sql(QStringLiteral("SELECT count(*) FROM orders WHERE pid='%1'").arg(guest.pid))
                .toInt();
        kiosk.Server().resetFaults();
        kiosk.DialogTexts.clear();
        sawThankYou = false;

        TShown shown = TShown::Nothing;
        kiosk.PresentCard(guest.card);
        bool ready = WaitUntil([&] { return Customer->Pid() == guest.pid; });
        ready = ready && WaitUntil([] { return FoodMenu->FoodCategories()->ActiveIndex() == 0; });
        if (TFoodMenuItem *item = ready ? PlateWiseTest::FirstPickable(
                                              FoodMenu->FoodCategories()->ActiveCategoryCode())
                                        : nullptr) {
            item->FoodClick();
            for (int guard = 0; guard < 10 && FoodMenu->FoodCategories()->ActiveIndex() != -2;
                 ++guard) {
                WaitFor(30);
                if (FoodMenu->FoodCategories()->ActiveIndex() >= 0)
                    kiosk.Order()->btnNextCategoryClick();
            }
            if (!fault.Kind.isEmpty())
                kiosk.Server().setFault(QStringLiteral("order.new"), fault.Kind, 1, fault.DelayMs);
            WaitUntil([] { return CardReadDialogVisible(); });
            kiosk.PresentCard(guest.card);
            WaitUntil(
                [&] {
                    if (sawThankYou || kiosk.DialogTexts.contains(Texts::OrderPlacedAfterOutage))
                        shown = TShown::Stored;
                    // Under the outage notice the category line is not seen.
                    else if ((kiosk.Order()->lblCategoryName->text() ==
                                  Texts::OrderCannotComplete &&
                              kiosk.Order()->lblCategoryName->isVisible()) ||
                             kiosk.DialogTexts.contains(Texts::OrderNotPlaced))
                        shown = TShown::Failed;
                    else if (kiosk.DialogTexts.contains(Texts::OrderOutcomeUnknown))
                        shown = TShown::Unknown;
                    return shown != TShown::Nothing;
                },
                30000);
        } else {
            std::fprintf(stderr, "attempt %d: no dish to pick\n", attempt);
        }
        // A customer told of a failure walks away; the kiosk must come back to rest.
        if (!Customer->Pid().isEmpty() && !kiosk.Synchro()->ConnectError())
            kiosk.Main()->CustomerLogout();
        WaitUntil([&] { return Idle(kiosk); }, 30000);

        // Every order of the guest made during this attempt, however the kiosk ended.
        const int stored =
            kiosk.Sql(QStringLiteral("SELECT count(*) FROM orders WHERE pid='%1'").arg(guest.pid))
                .toInt() -
            before;
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::fprintf(stderr, "attempt %d fault=%s shown=%d stored=%d\n", attempt,
                         qPrintable(kind), int(shown), stored);
        byKind[kind].Add(shown, stored);
        total.Add(shown, stored);
    }

    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        const TTally &t = it.value();
        std::printf("fault=%s attempts=%d stored=%d shown-stored=%d shown-failed=%d lost=%d "
                    "duplicated=%d unknown=%d phantom=%d\n",
                    qPrintable(it.key()), t.Attempts, t.Stored, t.ShownStored, t.ShownFailed,
                    t.Lost, t.Duplicated, t.Unknown, t.Phantom);
    }
    std::printf("orders=%d stored=%d lost=%d duplicated=%d unknown=%d\n", total.Attempts,
                total.Stored, total.Lost, total.Duplicated, total.Unknown);
    std::fflush(stdout);
    kiosk.Stop();
    return 0;
}

#pragma once

// Fixture helpers for the tests of a screen on its own against the reference canteen server:
// the kiosk's process-wide objects the screen works on, the screen hosted as the main screen
// hosts it, a customer logged in by card, answers to message dialogs, and the server's orders
// put back after a test. Link platewise_ui and Qt6::Sql and call canteen_server_fixture().

#include "CanteenServerFixture.h"
#include "DialogTestSupport.h"
#include "ServerConfig.h"
#include "TapAt.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "server/RESTSynchroModule.h"
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"

#include <QApplication>
#include <QDebug>
#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace PlateWiseTest {

// What a screen finds in the kiosk, set up in initTestCase and taken down in cleanupTestCase:
// the configuration for the terminal of the test's canteen server (Config), Customer and the
// other domain objects the screen works on, the shared image list (Data), the request module
// (RESTSynchro) and a connection to the server's database.
class TScreenTestEnv
{
public:
    // The domain objects made besides Customer.
    enum TDomain : unsigned {
        dmInfo = 0x01,
        dmCanteens = 0x02,
        dmMeals = 0x04,
        dmFoodMenu = 0x08,
        dmOrders = 0x10,
        dmTransactions = 0x20,
        dmSurvey = 0x40,
        // What the order screen and its meal and canteen selection work on.
        dmMenu = dmInfo | dmCanteens | dmMeals | dmFoodMenu,
    };

    TScreenTestEnv() = default;
    TScreenTestEnv(const TScreenTestEnv &) = delete;
    TScreenTestEnv &operator=(const TScreenTestEnv &) = delete;
    ~TScreenTestEnv() { Stop(); }

    // Starts AServer and sets everything up, the database connection under the name
    // AConnection. False, with Error(), when a step failed.
    bool Start(CanteenServerFixture &AServer, const QString &AConnection, unsigned ADomain)
    {
        FStarted = true;
        if (!AServer.start())
            return Fail(AServer.errorString());
        if (!FDir.isValid())
            return Fail(QStringLiteral("no temporary folder"));
        FServer = &AServer;
        FConfig = NewServerConfig(AServer, FDir.filePath(QStringLiteral("PlateWise")));
        Config = FConfig.get();

        FDomain = ADomain | dmCustomer;
        Customer = new TCustomer;
        if (FDomain & dmInfo)
            Info = new TInfo;
        if (FDomain & dmCanteens)
            Canteens = new TCanteens;
        if (FDomain & dmMeals)
            Meals = new TMeals;
        if (FDomain & dmFoodMenu)
            FoodMenu = new TFoodMenu(Config);
        if (FDomain & dmOrders)
            Orders = new TOrders;
        if (FDomain & dmTransactions)
            Transactions = new TTransactions;
        if (FDomain & dmSurvey)
            Survey = new TSurvey;
        // It makes itself the shared image list (Data).
        FData = std::make_unique<TData>();
        RenewSynchro();

        FConnection = AConnection;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        db.setDatabaseName(AServer.dbPath());
        if (!db.open())
            return Fail(db.lastError().text());
        return true;
    }

    // Takes down in reverse what Start set up, and the route of the server's messages.
    void Stop()
    {
        if (!std::exchange(FStarted, false))
            return;
        if (!FConnection.isEmpty()) {
            QSqlDatabase::database(FConnection).close();
            QSqlDatabase::removeDatabase(FConnection);
            FConnection.clear();
        }
        TRESTBase::SetShowMessageProc(nullptr);
        RESTSynchro = nullptr;
        FSynchro.reset();
        if (FDomain & dmSurvey)
            Free(Survey);
        if (FDomain & dmTransactions)
            Free(Transactions);
        if (FDomain & dmOrders)
            Free(Orders);
        if (FDomain & dmFoodMenu)
            Free(FoodMenu);
        if (FDomain & dmMeals)
            Free(Meals);
        if (FDomain & dmCanteens)
            Free(Canteens);
        if (FDomain & dmInfo)
            Free(Info);
        if (FDomain & dmCustomer)
            Free(Customer);
        FDomain = 0;
        FData.reset();
        Config = nullptr;
        LogReset();
        LogSetExePath(QString());
    }

    QString Error() const { return FError; }
    // AName in the kiosk's temporary folder, where its log goes.
    QString FilePath(const QString &AName) const { return FDir.filePath(AName); }

    // The terminal's home canteen J01.
    void SetHomeCanteen() { FConfig->SetCanteen(QStringLiteral("J01")); }
    // The dish pictures from the server's own folder.
    void UseServerPictures()
    {
        FConfig->SetPictureDir(FServer->filesDir() + QStringLiteral("/items/pictures/"));
    }

    // Replaces the request module with a fresh one for the configured server.
    void RenewSynchro()
    {
        RESTSynchro = nullptr;
        FSynchro = std::make_unique<TRESTSynchro>();
        FSynchro->SetBaseURL();
        RESTSynchro = FSynchro.get();
    }
    // Points the configuration and the request module at APort on the loopback host.
    void PointAtPort(quint16 APort)
    {
        FConfig->SetServerPort(QString::number(APort));
        FSynchro->SetBaseURL();
    }

private:
    // Customer, which Start always makes.
    static constexpr unsigned dmCustomer = 0x80;

    template<typename T>
    static void Free(T *&AObject)
    {
        delete AObject;
        AObject = nullptr;
    }

    bool Fail(const QString &AError)
    {
        FError = AError;
        return false;
    }

    bool FStarted = false;
    CanteenServerFixture *FServer = nullptr;
    QTemporaryDir FDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TData> FData;
    std::unique_ptr<TRESTSynchro> FSynchro;
    unsigned FDomain = 0;
    QString FConnection;
    QString FError;
};

// The server's refusals appear as the main screen shows them: a warning dialog.
inline void ShowServerMessagesAsDialogs()
{
    TRESTBase::SetShowMessageProc([](const QString &AText, TRESTMessageKind AKind) {
        ShowMsgDlg(AText, AKind == TRESTMessageKind::Warning ? mdkWarning : mdkInformation, {mbOK},
                   mbOK);
    });
}

// The server's messages are collected in AShown instead of being shown.
inline void CollectServerMessages(QStringList &AShown)
{
    TRESTBase::SetShowMessageProc(
        [&AShown](const QString &AText, TRESTMessageKind) { AShown.append(AText); });
}

// Asks the server who holds ACard ("customer"), as the main screen does on a card; Customer is
// cleared first. The answer's HTTP status.
inline int RequestCustomer(const QString &ACard)
{
    Customer->Clear();
    TRESTParams params;
    params.Add(QStringLiteral("card"), ACard);
    return RESTSynchro->Request(QStringLiteral("customer"), params, true);
}

// Logs in the holder of ACard: true when the server knew the card, Customer then holding it.
[[nodiscard]] inline bool LoginCustomer(const QString &ACard)
{
    if (RequestCustomer(ACard) != 200 || Customer->Pid().isEmpty())
        return false;
    Customer->SetCard(ACard);
    return true;
}

// A new screen TScreen hosted as the main screen hosts it: its content (MainLayout) moves into
// a 1024 x 768 window, put in AHost and named AHostName, which owns the screen. Show the window
// and wait for its exposure.
template<typename TScreen>
TScreen *HostScreen(QPointer<QWidget> &AHost, const QString &AHostName = QString())
{
    AHost = new QWidget;
    AHost->setObjectName(AHostName);
    AHost->setGeometry(0, 0, 1024, 768);
    auto *hostLayout = new QVBoxLayout(AHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    auto *screen = new TScreen(AHost);
    screen->hide();
    hostLayout->addWidget(screen->MainLayout());
    return screen;
}

// Deletes the host window with its screen, and what the screen left to deferred deletion.
inline void DropHost(QPointer<QWidget> &AHost)
{
    delete AHost;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stands in for the main screen's inactivity countdown on AScreen: AStarts counts its starts
// and ARunning tells whether it runs.
template<typename TScreen>
void StandInCountdown(TScreen *AScreen, int &AStarts, bool &ARunning)
{
    AScreen->FAutoCancelStartProc = [&AStarts, &ARunning] {
        ++AStarts;
        ARunning = true;
    };
    AScreen->FAutoCancelStopProc = [&ARunning] {
        ARunning = false;
    };
}

// What a message dialog showed when it came up.
struct TSeenDialog
{
    QString Text;
    QString Info;
    QString Text2;
    QString Text4;
    int Icon = -1;
    TMsgDlgKind Kind = mdkInformation;
    int DefaultResult = mrNone;
};

inline TSeenDialog SeenDialog(const TfrmMsgDlg *ADialog)
{
    TSeenDialog seen;
    seen.Text = ADialog->lblMsgText->text();
    seen.Info = ADialog->lblMsgInfo->text();
    seen.Text2 = ADialog->lblMsgText2->text();
    seen.Text4 = ADialog->lblMsgText4->text();
    seen.Icon = ADialog->IconIndex();
    seen.Kind = ADialog->Kind();
    seen.DefaultResult = ADialog->DefaultModalResult();
    return seen;
}

// Taps the button named AButton on ADialog, OK where it has no such button; a dialog with
// neither, or whose button could not be tapped, is cancelled.
inline void TapAnswer(TfrmMsgDlg *ADialog, const QString &AButton)
{
    auto *button = ADialog->findChild<QPushButton *>(AButton);
    if (!button)
        button = ADialog->findChild<QPushButton *>(QStringLiteral("btnOK"));
    if (!button || !TapAt(button))
        ADialog->SetModalResult(mrCancel);
}

// Answers the kiosk's message dialogs while armed: a 10 ms poll hands each dialog that comes up
// to the answer once.
class TMsgDlgAnswerer
{
public:
    TMsgDlgAnswerer()
    {
        FPoll.setInterval(10);
        QObject::connect(&FPoll, &QTimer::timeout, &FPoll, [this] { Poll(); });
    }

    // AAnswer records the dialog and closes it (taps a button or sets a modal result).
    void Arm(std::function<void(TfrmMsgDlg *)> AAnswer)
    {
        FAnswer = std::move(AAnswer);
        FPoll.start();
    }
    void Disarm()
    {
        FPoll.stop();
        FAnswer = nullptr;
    }

private:
    void Poll()
    {
        auto *dialog = qobject_cast<TfrmMsgDlg *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == FLastDialog)
            return;
        FLastDialog = dialog;
        if (FAnswer)
            FAnswer(dialog);
    }

    QTimer FPoll;
    std::function<void(TfrmMsgDlg *)> FAnswer;
    QPointer<TfrmMsgDlg> FLastDialog;
};

// The server's orders (owner, card, storno and exchange flags) and payments (storno flag) as a
// test found them, put back after it; payments added meanwhile are deleted. Both steps return
// false, with the failed statement in the log, when the database does not answer.
class TServerOrdersSnapshot
{
public:
    bool Take(const QString &AConnection)
    {
        FConnection = AConnection;
        FOrders.clear();
        FMovements.clear();
        QSqlQuery query(QSqlDatabase::database(FConnection));
        if (!Exec(query, QStringLiteral("SELECT id, pid, card, storno, exchange FROM orders")))
            return false;
        while (query.next())
            FOrders.append({query.value(0).toString(), query.value(1).toString(),
                            query.value(2).toString(), query.value(3).toString(),
                            query.value(4).toString()});
        if (!Exec(query, QStringLiteral("SELECT id, storno FROM movement")))
            return false;
        while (query.next())
            FMovements.append({query.value(0).toString(), query.value(1).toString()});
        if (!Exec(query, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM movement")) ||
            !query.next())
            return false;
        FLastMovement = query.value(0).toString();
        return true;
    }

    bool Restore() const
    {
        QSqlQuery query(QSqlDatabase::database(FConnection));
        for (const QStringList &order : FOrders) {
            query.prepare(QStringLiteral(
                "UPDATE orders SET pid = ?, card = ?, storno = ?, exchange = ? WHERE id = ?"));
            for (const QString &value : {order[1], order[2], order[3], order[4], order[0]})
                query.addBindValue(value);
            if (!Exec(query))
                return false;
        }
        for (const QStringList &movement : FMovements) {
            query.prepare(QStringLiteral("UPDATE movement SET storno = ? WHERE id = ?"));
            query.addBindValue(movement[1]);
            query.addBindValue(movement[0]);
            if (!Exec(query))
                return false;
        }
        query.prepare(QStringLiteral("DELETE FROM movement WHERE id > ?"));
        query.addBindValue(FLastMovement);
        return Exec(query);
    }

private:
    // Runs ASql, or the prepared statement when ASql is empty.
    static bool Exec(QSqlQuery &AQuery, const QString &ASql = QString())
    {
        const bool ok = ASql.isEmpty() ? AQuery.exec() : AQuery.exec(ASql);
        if (!ok)
            qWarning().noquote() << "SQL failed:" << AQuery.lastQuery()
                                 << AQuery.lastError().text();
        return ok;
    }

    QString FConnection;
    QList<QStringList> FOrders;
    QList<QStringList> FMovements;
    QString FLastMovement;
};

// A loopback port nobody listens on; 0 when none could be had.
inline quint16 ClosedPort()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = closed.serverPort();
    closed.close();
    return port;
}

} // namespace PlateWiseTest

// libFuzzer target: any bytes as the body of a data answer, parsed and applied to the
// domain objects the way TRESTSynchro applies a status-200 XML answer.

#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "server/RESTSynchroModule.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

TRESTSynchro *Module = nullptr;
int Runs = 0;

void ResetDomain()
{
    Customer->Clear();
    Canteens->Init();
    Meals->Init();
    FoodMenu->Init();
    Orders->Init();
    Transactions->Clear();
    Survey->Init();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Customer = new TCustomer;
    Info = new TInfo;
    Canteens = new TCanteens;
    Meals = new TMeals;
    FoodMenu = new TFoodMenu(nullptr);
    Orders = new TOrders;
    Transactions = new TTransactions;
    Survey = new TSurvey;
    Module = new TRESTSynchro;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Alternate the price-update mode of the menu, which takes another path.
    FoodMenu->SetUpdatePrices((++Runs & 1) == 0);
    Module->RESTResponse.RawBytes =
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Module->RESTResponse.ContentCharset = QStringLiteral("UTF-8");
    Module->ProcessXMLResponse();
    // Answers only append; empty the collections now and then so memory stays flat.
    if (Runs % 64 == 0)
        ResetDomain();
    return 0;
}

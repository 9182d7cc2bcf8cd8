#pragma once

// The customer's steps through the in-process kiosk of KioskHarness.h, as QtTest helpers:
// call them inside a test function; a failed step records the failure and returns false, so
// wrap it in QVERIFY.

#include "KioskHarness.h"
#include "TapAt.h"
#include "cardreader/CardReadForm.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "ui/FoodImageControl.h"
#include "model/InfoClass.h"
#include "screens/OrderForm.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace PlateWiseTest {

// A touch on the dish's tile (its frame takes it) through the window.
[[nodiscard]] inline bool TapDish(TFoodMenuItem *AItem)
{
    auto *tile = AItem ? dynamic_cast<TFoodImageControl *>(AItem->ImageControl()) : nullptr;
    if (!tile || !tile->Border) {
        QTest::qFail("the dish has no tile on screen", __FILE__, __LINE__);
        return false;
    }
    return TapAt(tile->Border);
}

// Presents ACard and waits until its holder shows as logged in.
[[nodiscard]] inline bool LoginWith(TKioskHarness &AKiosk, const CanteenServerFixture::Card &ACard)
{
    if (!AKiosk.PresentCard(ACard.card))
        return false;
    return WaitUntil([&] {
        return Customer->Pid() == ACard.pid &&
               AKiosk.Main()->lblCustomerName->text() == ACard.name &&
               !AKiosk.Order()->InfoPanel->isVisible();
    });
}

// Picks the first dish of the first category and moves on to the recapitulation, which asks
// for the confirming card.
[[nodiscard]] inline bool PickFirstAndGoToRecap(TKioskHarness &AKiosk)
{
    TFoodCategories *categories = FoodMenu->FoodCategories();
    if (!WaitUntil([&] { return categories->ActiveIndex() == 0; }))
        return false;
    if (!TapDish(FirstPickable(categories->ActiveCategoryCode())))
        return false;
    for (int guard = 0; guard < 10 && categories->ActiveIndex() != -2; ++guard) {
        QTest::qWait(30);
        if (categories->ActiveIndex() >= 0 && !TapAt(AKiosk.Order()->btnNextCategory))
            return false;
    }
    return FoodMenu->OrderedCount(QChar()) == 1 && categories->ActiveIndex() == -2 &&
           AKiosk.Order()->OrderSaving() && WaitUntil([] { return CardReadDialogVisible(); }) &&
           AKiosk.CardRead()->lblInfo->text() ==
               QStringLiteral("Na potvrdenie objednávky priložte kartu.");
}

} // namespace PlateWiseTest

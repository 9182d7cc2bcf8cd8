#pragma once

// The meal period and canteen selections as a screen opens them: over the screen's window,
// driving the screen's inactivity countdown while in front. Each dialog is made for one
// question and frees itself.

#include "screens/CanteenSelectForm.h"
#include "screens/MealSelectForm.h"
#include "ui/ScreenParts.h"

namespace SelectDialogs {

// As TfrmMealSelect::SelectMeal: true with the chosen period in AMealIndex.
template<typename TScreen>
bool AskMealPeriod(TScreen *AScreen, int &AMealIndex)
{
    auto *dialog = new TfrmMealSelect(AScreen->window());
    ScreenParts::LendCountdown(dialog, AScreen);
    return dialog->SelectMeal(AMealIndex);
}

// As TfrmCanteenSelect::SelectCanteen: true with the chosen canteen in ACanteenIndex. The
// dialog dims the main screen through the screen's overlay callbacks.
template<typename TScreen>
bool AskCanteen(TScreen *AScreen, int &ACanteenIndex)
{
    auto *dialog = new TfrmCanteenSelect(AScreen->window());
    ScreenParts::LendCountdown(dialog, AScreen);
    dialog->FShowOverlayProc = AScreen->FShowOverlayProc;
    dialog->FHideOverlayProc = AScreen->FHideOverlayProc;
    return dialog->SelectCanteen(ACanteenIndex);
}

} // namespace SelectDialogs

#pragma once

#include <QString>

// Every customer-facing text of the terminal, in one place.
namespace Texts {

// Start-up
extern const QString ConfigNotFound;

// Domain model: calendar names (Monday first, months January first) and category names
extern const QString DayNamesShort[7];
extern const QString DayNamesLong[7];
extern const QString MonthNames[12];
extern const QString FoodCategoryNameA;
extern const QString FoodCategoryNameB;
extern const QString FoodCategoryNameC;
extern const QString FoodCategoryNameD;
extern const QString FoodCategoryNameE;
extern const QString FoodCategoryNameF;

// Message dialog: captions by kind and button captions
extern const QString MsgDlgCaptionInformation;
extern const QString MsgDlgCaptionQuestion;
extern const QString MsgDlgCaptionWarning;
extern const QString MsgDlgCaptionError;
extern const QString MsgDlgButtonYes;
extern const QString MsgDlgButtonNo;
extern const QString MsgDlgButtonOK;
extern const QString MsgDlgButtonCancel;

// Card prompt: default prompt, cancel button, and the prompts the main screen shows
extern const QString CardReadDefaultPrompt;
extern const QString CardReadCancel;
extern const QString CardReadPromptLogin;
extern const QString CardReadPromptConfirmOrder;

// Main screen
extern const QString MainBtnOrder;
extern const QString MainBtnExchange;
extern const QString MainBtnCustOrders;
extern const QString MainBtnCustTransactions;
extern const QString MainConnecting;
extern const QString MainConnectError;
extern const QString MainWaitingForConnection;
extern const QString UnknownCard; // %1 = the card number
extern const QString HelpCaption;

// Order screen: captions, notices, category buttons and the messages of picking and confirming
extern const QString OrderCardFirst;
extern const QString OrderCaptionDay;
extern const QString OrderCaptionMonth;
extern const QString OrderCaptionTransfer;
extern const QString OrderCaptionPrice;
extern const QString OrderAllergens;
extern const QString OrderNoFood;
extern const QString OrderBtnBack; // followed by the previous category's name
extern const QString OrderBtnNext; // followed by the next category's name
extern const QString OrderBtnFinish;
extern const QString OrderBtnCancelOrder;
extern const QString OrderBtnRetryCard;
extern const QString OrderCancelQuestion;
extern const QString OrderUnknownPrice;
extern const QString OrderTotalCaption;
extern const QString OrderRemainingLimitCaption;
extern const QString OrderDayLimitExceeded;
extern const QString OrderNoFunds;
extern const QString OrderMonthLimitExceeded;
extern const QString OrderEmpty;
extern const QString OrderOtherCustomer;
extern const QString OrderNotAllowed;
extern const QString OrderThankYou;
extern const QString OrderCannotComplete;
// Told after a lost connection, once the server answers again
extern const QString OrderNotPlaced;
extern const QString OrderPlacedAfterOutage;
extern const QString OrderOutcomeUnknown;

// The detail strip of an order (customer orders and exchange screens)
extern const QString DetailMainDish;
extern const QString DetailFurtherDishes;

// Dish tile, meal and canteen selection, document viewer
extern const QString TileAllergens;   // followed by the allergen list
extern const QString TileRemainsUnit; // after the number of portions left
extern const QString BtnClose;
extern const QString MealSelectCaption;
extern const QString CanteenSelectCaption;
extern const QString FileNotFound; // %1 = the file name without its folder

} // namespace Texts

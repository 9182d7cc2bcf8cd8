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

} // namespace Texts

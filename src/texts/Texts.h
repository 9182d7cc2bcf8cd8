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

// Customer orders screen: caption, buttons, grid columns, questions and notices
extern const QString CustOrdersCaption;
extern const QString CustOrdersBtnStorno;
extern const QString CustOrdersBtnExchangeOn;
extern const QString CustOrdersBtnExchangeOff;
extern const QString CustOrdersColDate;
extern const QString CustOrdersColDay;
extern const QString CustOrdersColCanteen;
extern const QString CustOrdersColMeal;
extern const QString CustOrdersColDelivered;
extern const QString CustOrdersColStorno;
extern const QString CustOrdersColExchange;
extern const QString CustOrdersColPrice;
extern const QString CustOrdersYes; // a set flag in the grid
extern const QString CustOrdersStornoQuestion;
extern const QString CustOrdersStornoDone;
extern const QString CustOrdersExchangeOnQuestion;
extern const QString CustOrdersExchangeOffQuestion;

// Exchange screen: caption, button, grid columns, questions and notices
extern const QString ExchangeCaption;
extern const QString ExchangeBtnOrder;
extern const QString ExchangeColMainDish;
extern const QString ExchangeColOtherDishes;
extern const QString ExchangeColCustomer;
extern const QString ExchangeColPriceOrig;
extern const QString ExchangeColPriceNew;
extern const QString ExchangeNoOffers;
extern const QString ExchangeOrderQuestion;
extern const QString ExchangeThankYou;

// Dish tile, meal and canteen selection, document viewer
extern const QString TileAllergens;   // followed by the allergen list
extern const QString TileRemainsUnit; // after the number of portions left
extern const QString BtnClose;
extern const QString MealSelectCaption;
extern const QString CanteenSelectCaption;
extern const QString FileNotFound; // %1 = the file name without its folder

// Survey
extern const QString SurveyCaption;
extern const QString SurveyBtnVote;
extern const QString SurveyNoQuestions;
extern const QString SurveyAnsweredCount; // %1 = answered questions, %2 = all questions
extern const QString SurveyNoAnswer;
extern const QString SurveyNotAllAnswered;
extern const QString SurveySent;
extern const QString SurveySendError;
extern const QString SurveyNotSent;

// Transactions screen: caption, balances, month buttons and grid columns
extern const QString TransCaption; // %1 = the month's name, %2 = the year
extern const QString TransOpeningBalance;
extern const QString TransCredits;
extern const QString TransPayments;
extern const QString TransClosingBalance;
extern const QString TransBtnPrevInterval;
extern const QString TransBtnNextInterval;
extern const QString TransColDate;
extern const QString TransColDay;
extern const QString TransColTime;
extern const QString TransColKind;
extern const QString TransColCanteen;
extern const QString TransColPrice;
extern const QString TransColStorno;
extern const QString TransStornoYes;

// Administration screen: top bar, login page, terminal information panel, function buttons
extern const QString AdminCaption;
extern const QString AdminBtnSave;
extern const QString AdminBtnCancel;
extern const QString AdminBtnKeyboard; // the name of the keyboard button, which shows no text
extern const QString AdminBtnLogin;    // the name of the login button, which shows no text
extern const QString AdminPasswordPrompt;
extern const QString AdminInfoCaption;
extern const QString AdminInfoPCName;
extern const QString AdminInfoIPAddress;
extern const QString AdminInfoTerminalCode;
extern const QString AdminInfoCanteen;
extern const QString AdminInfoAppVersion;
extern const QString AdminInfoApiVersion;
extern const QString AdminBtnConfig;
extern const QString AdminBtnChangePsw;
extern const QString AdminBtnCloseApp;
// Administration screen: configuration page
extern const QString AdminServerIP;
extern const QString AdminServerPort;
extern const QString AdminServerHTTPS;
extern const QString AdminCardReaderType;
extern const QString AdminReaderVXEM;
extern const QString AdminReaderVXEM4;
extern const QString AdminReaderVXEM3;
extern const QString AdminReaderARVO;
extern const QString AdminReaderXEP;
extern const QString AdminReaderOther;
extern const QString AdminCardReaderPort;
extern const QString AdminTerminalCode;
extern const QString AdminTerminalPsw;
extern const QString AdminCanteen;
extern const QString AdminAutoCancelTimeout;
extern const QString AdminScreenSaverTime;
extern const QString AdminAdvertTime;
extern const QString AdminFoodPictures;
extern const QString AdminFieldEmpty; // %1 = the field's label
extern const QString AdminFieldRange; // %1 = the field's label, %2 and %3 = the limits
extern const QString AdminConfigSaved;
extern const QString AdminConfigNotSaved;
// Administration screen: password page
extern const QString AdminNewPswPrompt;
extern const QString AdminNewPswRepeatPrompt;
extern const QString AdminPswRequired;
extern const QString AdminPswMismatch;
extern const QString AdminPswChanged;
extern const QString AdminPswNotChanged;

// On-screen keyboard: the name of the space bar, which shows no text
extern const QString KeybdSpace;

} // namespace Texts
